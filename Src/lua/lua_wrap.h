#pragma once
// c_lua_wrap: one Lua script attached to the object tree. Its text comes from
// a script file (watched for changes) or is handed over as text; it is
// compiled into a chunk kept in the global table "__qvk_fn" under the key
// "_<object number>qvk" and run when its owner updates it.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

struct lua_State;
class c_factory_base;
class c_param;

// Data id of the script's load dialog.
constexpr INT32 LUA_WRAP_DATA_ID_SCRIPT = 96;
constexpr INT32 LUA_WRAP_PARAM_NB = 12;
// File time of a script file not read yet.
constexpr INT64 LUA_WRAP_FILE_UNREAD = -42;

// Starts the load dialog of a file parameter (data id, object); set by the
// dialog layer. While it is null the dialog is not offered.
extern void (*lua_load_dialog_begin)(INT32 data_id, c_obj_ui* obj);

class c_lua_wrap : public c_obj_ui {
public:
    explicit c_lua_wrap(c_factory_base* factory = get_factory());
    ~c_lua_wrap() override;
    static c_factory_base* get_factory();

    // One step of the wrapper's life, called by its owner.
    void update() override;
    void param_bind() override;
    void param_attach() override;
    // "text" opens the script in the editor, "filename" its load dialog.
    bool param_action(c_param* param, INT32 code) override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Kept while the save writes a script that holds something: its name
    // comes from the wrapper's own file, read back only when that exists.
    bool save_when_empty() override;
    INT32 load_data_from_filename(C_PCHAR fname) override;
    // For data id 96 the path becomes `filename` and the file is reloaded at
    // the next update: 0; any other data id: -10.
    INT32 load_data_from_filename(C_PCHAR fname, INT32 data_id) override;

    // Compiles when needed and runs the chunk once.
    void run();
    // Compiles the text into the chunk of this wrapper.
    void compile();
    // The text becomes the script under that name; compiles and runs it at
    // once. Refused (false) on a wrapper that takes texts only with their
    // origin (the network wrapper).
    bool set_script(C_PCHAR text, C_PCHAR name);
    // The same for a text received from a sender (NET_PEER_LOCAL or the
    // peer's numeric address): refused, and not run, unless the sender is an
    // allowed peer (net/net_peer.h).
    bool set_script_from(C_PCHAR text, C_PCHAR name, C_PCHAR sender);
    // Rebuilds the script path and the relative script name from `filename`.
    bool make_script_name();

    // Parameters and state.
    bool doit = false;
    bool doit_trig = false;
    bool file_check = false;
    bool file_check_always = false;
    bool file_reload_trig = false;
    bool compiled = false;
    bool run_only_when_compiled = false;
    bool skip_rest = false;
    INT32 check_counter = 0;
    INT64 file_time = LUA_WRAP_FILE_UNREAD;
    o_str text;
    o_str fn_key;         // key of the chunk in "__qvk_fn"; empty until compiled
    o_str name_relative;  // relative script name, also the chunk name
    o_str filename;
    o_str script_path;
    bool edit_trig = false;
    lua_State** state = nullptr;  // the process-wide state pointer
    bool text_born = false;       // the text came through set_script
    // Texts are taken only through set_script_from (network wrapper).
    bool origin_required = false;
    // The peer that sent the text held (empty: a local text), and the one
    // set_script_from hands to set_script.
    o_str remote_sender, pending_sender;

    // The wrapper updated last (null when none).
    static c_lua_wrap* last_updated;

    // ------------------------------------------------------------------
    // Calls into Lua by name (lua_hooks.cpp). Each enters the state (lua_lock),
    // finds the function (a dotted global path, a member of a fixed global
    // table, or a global name; a missing function is silent), pushes its
    // arguments, runs it through the protected call with the given object on
    // the wrapper stack, reports a failure, and leaves the stack as found.
    // Results are read only from a successful call; otherwise the answer is
    // the failure value named below.

    // path(i); the wrapper only names the state, which is the one state.
    static void do_fn_pass_i(c_lua_wrap* wrapper, c_obj_ui* obj, C_PCHAR path, INT32 i);
    // path(i, j)
    static void do_fn_pass_ii(C_PCHAR path, INT32 i, INT32 j);
    // poid.<member>(i, j)
    static void do_fn_pass_ii_in_table(c_obj_ui* obj, C_PCHAR member, INT32 i, INT32 j);
    // qvk.<member>(i, j, x, y, z)
    static void do_fn_pass_iirrr(c_obj_ui* obj, C_PCHAR member, INT32 i, INT32 j, const FLOAT32* point);
    // path(text)
    static void do_fn_pass_s(C_PCHAR path, C_PCHAR text);
    // qvk.hook_quit(b1, b2)
    static void do_fn_pass_bb(bool b1, bool b2);
    // qvk.dialog_hook(id, s1, s2) -> boolean (false)
    static bool do_fn_b_pass_iss(INT32 id, C_PCHAR s1, C_PCHAR s2);
    // qvk.dialog_hook(id, "change_value", d) -> boolean (false)
    static bool do_fn_b_pass_isd(INT32 id, double d);
    // qvk.dialog_hook(id, "change_value", k) -> boolean (false)
    static bool do_fn_b_pass_isi(INT32 id, INT32 k);
    // EVENT.hook(type, sub_type, v1 .. v5) -> boolean (false): true when the
    // script consumed the event.
    static bool do_fn_b_pass_ssiiiii(C_PCHAR type_name, C_PCHAR sub_type_name, const INT32* values);
    // poid.hook_is_repulse(i, j) -> real (1.0)
    static FLOAT32 do_fn_r_pass_ii(c_obj_ui* obj, INT32 i, INT32 j);
    // name(i) -> four reals into out[0..3] (all 0); true when read.
    static bool do_fn_fn_pass_i(C_PCHAR name, INT32 i, FLOAT32* out);
    // registry[reference](i, j) -> real (1.0); -2 answers 1.0 at once. Called
    // one at a time on the view thread: a parallel pass gathers its pairs,
    // asks them here between its phases, then goes on with the answers.
    static FLOAT32 do_table_fn_central(INT32 reference, INT32 i, INT32 j);
    // A new registry reference to poid.hook_do_contact, or -2; the caller
    // releases it (release_table_fn_ref) at the end of its step.
    static INT32 get_table_fn_as_ref();
    // Releases a reference of get_table_fn_as_ref; -2 releases nothing.
    static void release_table_fn_ref(INT32 reference);
};

// Forgets the references made in a state that is being closed.
void lua_hooks_forget_state();
// Whether the dotted global path names a function.
bool lua_fn_exists(C_PCHAR path);
// Whether application events are offered to EVENT.hook (the master's
// `hook_event`).
bool lua_event_hook_enabled();

// The network wrapper, the main (global) wrapper and the start-up wrapper;
// null when absent.
extern c_lua_wrap* g_lua_wrap_net;
extern c_lua_wrap* g_lua_wrap_main;
extern c_lua_wrap* g_lua_wrap_startup;
