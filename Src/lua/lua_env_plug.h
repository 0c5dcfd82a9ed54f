#pragma once
// The script services of the environment sequence and of quitting.

// Sets the script entries of qvk_env::env_services (the master and the main
// wrapper that load and save, the hooks "qvk.hook_env_*", the release at
// quit) and stop::script_quit ("hook_quit"). lua_state_init calls it.
void lua_env_plug();
