#pragma once
// The script tables qvk.os (process, editor, shell, window order) and
// qvk.video (file names of the video bank). lua_os_plug sets their slots.
void lua_os_plug();
