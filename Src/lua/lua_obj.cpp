// The script table qvk.obj and the object userdata: lookups of objects, then
// the operations on one object (names, focus, update and draw, commands,
// parameter copies, tree moves, deletion, creation, saving and loading).
// View thread (the thread that runs Lua).
// Sections: searches, lookups, names, focus/update/draw, parameters, tree,
// files, userdata, registration.
#include "lua/lua_obj.h"

#include <lua.hpp>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "files/dir.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"

// Null until some other part of the program sets it. load_tree_from_file() tests it before the
// call and passes its result on to the script.
INT32 (*lua_obj_layers_reload)(c_obj_ui* layers, C_PCHAR fname) = nullptr;

namespace {

// Both the registry key of the metatable and the type name that luaL_checkudata() looks for, so
// the two uses must keep the same text.
constexpr C_PCHAR UD_OBJ_METATABLE = "__qvk_ud_obj";

// The object userdata: the address, and the id it had, so that a deleted
// object is noticed without being read.
struct ud_obj {
    // Compared with the pointer found in the table, but not followed, because the object may have
    // been deleted since.
    c_obj_ui* obj;
    // A second mark of identity beside the reference, checked once the slot is known to be live.
    // It also supplies the number shown for a deleted object.
    UINT32 id;
    UINT64 ref;  // the object's reference: slot and generation
};

// ---------------------------------------------------------------- searches

// The first object (lowest table slot) whose symbolic name is the text;
// an empty text finds the first object without symbolic name.
c_obj_ui* scan_name_symbo(C_PCHAR text)
{
    // Walks the whole table, so the cost grows with its size and not with the number of objects.
    // Slot 0 is left out, in line with 0 being no object number.
    if (text == nullptr || obj_table == nullptr)
        return nullptr;
    const size_t n = std::strlen(text);
    for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
        c_obj_ui* obj = obj_table[slot];
        // Lengths are compared first, so memcmp() never reads past the stored name and a mere
        // prefix doesn't match. With n == 0 the length test alone decides.
        if (obj && static_cast<size_t>(obj->_name_symbo.len) == n &&
            (n == 0 || std::memcmp(obj->_name_symbo.c_str(), text, n) == 0))
            return obj;
    }
    return nullptr;
}

// Registry key, then symbolic name. A name holding a NUL byte is no
// object's: its first part is not the whole name.
c_obj_ui* find_by_name(C_PCHAR text, size_t length)
{
    // strlen() stops at the first NUL while length counts the entire Lua string, so a difference
    // shows a NUL inside.
    if (text == nullptr || std::strlen(text) != length)
        return nullptr;
    // An empty text skips the registry and goes straight to the scan, which gives the first object
    // without a symbolic name. A registry match wins over a symbolic name.
    c_obj_ui* obj = text[0] ? obj_find(text) : nullptr;
    return obj ? obj : scan_name_symbo(text);
}

// An object number: 0 raises, beyond the table or an empty slot is null.
c_obj_ui* by_number(const lua_context& context, int position)
{
    const lua_Integer n = lua_tointeger(context.L, position);
    if (n == 0)
        lua_raise_error(context, "obj_id should not be 0");
    // The range is tested while the number is still signed. After the cast, -1 would be 4294967295
    // and the message or lookup would deal with a different number.
    if (n < 0 || n > static_cast<lua_Integer>(OBJ_INDEX_MASK))
        return nullptr;
    return obj_table_get(static_cast<UINT32>(n));
}

// A name for the tree and factory searches: nil raises, a value without
// text counts as the empty text.
C_PCHAR search_name(const lua_context& context, int position)
{
    // The pointer belongs to the Lua string, so it is good only while that argument stays on the
    // stack.
    C_PCHAR text = lua_check_str(context, position);
    return text ? text : "";
}

// Whether the text at the position is whole: a text holding a NUL byte
// names no object and no class (its first part is not the whole name).
bool name_is_whole(lua_State* L, int position)
{
    // Values that aren't strings count as whole. Testing the type first also keeps lua_tolstring()
    // from turning a number into a string in place.
    size_t length = 0;
    C_PCHAR text = lua_type(L, position) == LUA_TSTRING ? lua_tolstring(L, position, &length) : nullptr;
    return text == nullptr || std::strlen(text) == length;
}

// The tree stays a tree: the parent may not be the object or below it.
bool is_in_subtree(const c_obj_ui* top, const c_obj_ui* obj)
{
    // Climbs from obj through its parents, which costs only the depth of the tree. The object
    // itself counts as inside, so moving it under itself is caught too. The loop ends only because
    // the parent chain has no cycle, and set_root() relies on this test to keep it so.
    for (const c_obj_ui* o = obj; o; o = o->_root)
        if (o == top)
            return true;
    return false;
}

// 0 pushes nothing, any other result its number.
int push_result(lua_State* L, INT32 result)
{
    // A script therefore gets nil for success and a number for a failure, so a plain "if result
    // then" in Lua tests for the error.
    if (result == 0)
        return 0;
    lua_pushinteger(L, result);
    return 1;
}

// ---------------------------------------------------------------- lookups

int get_common(lua_State* L, const lua_context& context, bool raise)
{
    // The flag chooses only what happens when no object is found: a Lua error, or no result. A
    // wrong argument count or a nil name is handled the same way for both callers.
    lua_check_count(context, 1);
    // Goes by the type and not by the look of the value: the number 12 is an object number, but
    // the string "12" is searched as a name.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        c_obj_ui* obj = by_number(context, -1);
        if (obj == nullptr) {
            if (raise) {
                // The number as the lookup read it (truncated to an integer);
                // one outside the 32-bit range is shown as given.
                const lua_Number number = lua_tonumber(L, -1);
                // The range test comes before the cast because converting a floating-point number
                // that doesn't fit an unsigned integer is undefined in C++. NaN fails the first
                // comparison and takes the text form below.
                if (number >= 0 && number < 4294967296.0)
                    lua_raise_error(context, "can't find object number %u", static_cast<UINT32>(number));
                lua_raise_error(context, "can't find object number %s", lua_number_as_given(L, -1).c_str());
            }
            return 0;
        }
        lua_push_obj_ref(L, obj);
        return 1;
    }
    size_t length = 0;
    C_PCHAR name = lua_check_str(context, -1, &length);
    if (name == nullptr)
        return 0;
    c_obj_ui* obj = find_by_name(name, length);
    if (obj == nullptr) {
        if (raise)
            lua_raise_error(context, "can't find object named \"%.128s\".", name);
        return 0;
    }
    lua_push_obj_ref(L, obj);
    return 1;
}

int get(lua_State* L)
{
    return get_common(L, lua_context{L, "qvklua::n_obj::get"}, true);
}

int get_no_error(lua_State* L)
{
    return get_common(L, lua_context{L, "qvklua::n_obj::get_no_error"}, false);
}

int get_by_id(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_by_id"};
    lua_check_count(context, 1);
    // A value of another type gets the same message as number 0. Unlike get(), this binding has no
    // path by name, so a string holding digits is refused too.
    if (lua_type(L, 1) != LUA_TNUMBER)
        lua_raise_error(context, "obj_id should not be 0");
    c_obj_ui* obj = by_number(context, 1);
    if (obj == nullptr)
        lua_raise_error(context, "can't find object %s", lua_number_as_given(L, 1).c_str());
    lua_push_obj_ref(L, obj);
    return 1;
}

int get_by_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_by_name"};
    lua_check_count(context, 1);
    size_t length = 0;
    C_PCHAR name = lua_check_str(context, -1, &length);
    if (name == nullptr)
        return 0;
    c_obj_ui* obj = find_by_name(name, length);
    if (obj == nullptr)
        lua_raise_error(context, "can't find object \"%.260s\".", name);
    lua_push_obj_ref(L, obj);
    return 1;
}

// Searches symbolic names only and leaves the registry out, so a file name doesn't match here. An
// empty text is allowed and gives the first object without a symbolic name.
int get_by_name_symbo(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_by_name_symbo"};
    lua_check_count(context, 1);
    size_t length = 0;
    C_PCHAR name = lua_check_str(context, -1, &length);
    if (name == nullptr)
        return 0;
    c_obj_ui* obj = std::strlen(name) == length ? scan_name_symbo(name) : nullptr;
    if (obj == nullptr)
        lua_raise_error(context, "can't find object with symbolic_name \"%.128s\".", name);
    lua_push_obj_ref(L, obj);
    return 1;
}

int get_by_class_and_name_symbo(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_by_class_and_name_symbo"};
    lua_check_count(context, 2);
    C_PCHAR class_name = search_name(context, 1);
    C_PCHAR name = search_name(context, 2);
    // Both texts are checked before the search, since the search takes plain C strings and would
    // see only the part before a NUL. A text that isn't whole ends in the same error as a missing
    // object.
    c_obj_ui* obj = name_is_whole(L, 1) && name_is_whole(L, 2) ? obj_find_by_class_and_name_symbo(class_name, name)
                                                               : nullptr;
    if (obj == nullptr)
        lua_raise_error(context, "can't find object of class %.128s with symbolic_name \"%.128s\".", class_name,
                        name);
    lua_push_obj_ref(L, obj);
    return 1;
}

// A failed search prints a line and gives no result, so the script goes on.
// get_from_top_by_class() does the same search but raises.
int find_first_by_class_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::find_first_by_class_name"};
    lua_check_count(context, 1);
    C_PCHAR class_name = search_name(context, -1);
    c_obj_ui* obj = name_is_whole(L, -1) ? obj_find_first_by_class_name(class_name) : nullptr;
    if (obj == nullptr) {
        lua_print_error(context, "can't find object of class %.128s", class_name);
        return 0;
    }
    lua_push_obj_ref(L, obj);
    return 1;
}

// The registry names of the classes that create_by_cid can make now (the
// concrete classes whose factories exist), in registry order.
int get_class_names(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_class_names"};
    lua_check_count(context, 0);
    lua_newtable(L);
    int n = 0;
    // There is no count to go by: the first null factory ends the list.
    for (INT32 i = 0;; i++) {
        const c_factory_base* factory = c_factory_base::get_factory_at(i);
        if (factory == nullptr)
            break;
        // Skipped entries don't raise n, so the Lua list runs from 1 without holes even when the
        // registry index jumps over abstract classes.
        if (!factory->is_concrete() || factory->class_name.len == 0)
            continue;
        lua_pushstring(L, factory->class_name.c_str());
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

// Despite the name, no starting object is taken: the search is the one find_first_by_class_name()
// makes. The missing name is an error even for the quiet variant, because the flag covers only a
// failed search.
int get_from_top_common(lua_State* L, const lua_context& context, bool raise)
{
    lua_check_count(context, 1);
    C_PCHAR class_name = lua_check_str(context, -1);
    if (class_name == nullptr)
        lua_raise_error(context, "name should not be null");
    c_obj_ui* obj = name_is_whole(L, -1) ? obj_find_first_by_class_name(class_name) : nullptr;
    if (obj == nullptr) {
        if (raise)
            lua_raise_error(context, "can't find object of class %.128s", class_name);
        return 0;
    }
    lua_push_obj_ref(L, obj);
    return 1;
}

int get_from_top_by_class(lua_State* L)
{
    return get_from_top_common(L, lua_context{L, "qvklua::n_obj::get_from_top_by_class"}, true);
}
int get_from_top_by_class_no_error(lua_State* L)
{
    return get_from_top_common(L, lua_context{L, "qvklua::n_obj::get_from_top_by_class_no_error"}, false);
}

// The tree searches from an object (at -2) with a name or class (at -1).
enum class search_e { up, down, up_class, down_class, by_class, branch_class, branch_name };

// One body for all the searches that start at an object. It picks a search by kind, and both a
// text that isn't whole and a failed search arrive at the same place with found still null. A new
// kind needs a case in both switches.
int tree_search(lua_State* L, const lua_context& context, search_e kind, bool raise)
{
    lua_check_count(context, 2);
    c_obj_ui* obj = lua_check_obj(context, -2);
    const bool by_number = lua_type(L, -1) == LUA_TNUMBER;
    // Only the searches by name refuse a number. For the class and branch kinds a number is taken
    // as its text.
    if ((kind == search_e::up || kind == search_e::down) && by_number) {
        if (raise)
            lua_raise_error(context, kind == search_e::up ? "can't find object up by number for now"
                                                          : "can't find object down by number for now");
        return 0;
    }
    C_PCHAR name = search_name(context, -1);
    c_obj_ui* found = nullptr;
    if (name_is_whole(L, -1)) {
        switch (kind) {
        case search_e::up: found = obj->get_up(name); break;
        case search_e::down: found = obj->get_down(name); break;
        case search_e::up_class: found = obj->get_up_by_class(name); break;
        case search_e::down_class: found = obj->get_down_by_class(name); break;
        case search_e::by_class: found = obj->get_by_class(name); break;
        case search_e::branch_class:
        case search_e::branch_name:
            // Looks at direct children only, in branch order, and stops at the first match.
            // Retired children are passed over because they are already deleted as far as scripts
            // can tell, though they still sit in the branch list.
            for (INT32 i = 0; i < obj->get_nb_branch() && found == nullptr; i++) {
                c_obj_ui* child = obj->get_branch(i);
                if (child == nullptr || child->is_retired())
                    continue;
                if (kind == search_e::branch_class ? obj_class_is(child, name) : obj_name_symbo_is(child, name))
                    found = child;
            }
            break;
        }
    }
    if (found == nullptr) {
        if (!raise)
            return 0;
        // The cases have no break because lua_raise_error() does not return. If it ever did, a
        // search would fall through into the next message and then push a null object.
        switch (kind) {
        case search_e::up: lua_raise_error(context, "can't find object up named \"%.128s\".", name);
        case search_e::down: lua_raise_error(context, "can't find object down named \"%.128s\".", name);
        case search_e::up_class: lua_raise_error(context, "can't find object up of class %.128s", name);
        case search_e::down_class: lua_raise_error(context, "can't find object down of class %.128s", name);
        case search_e::by_class: lua_raise_error(context, "can't find object of class %.128s", name);
        case search_e::branch_class:
            lua_raise_error(context, "can't find branch of class %.64s in object %.128s", name, obj->_name.c_str());
        case search_e::branch_name:
            lua_raise_error(context, "can't find branch of name symbolic %.64s in object %.128s", name,
                            obj->_name.c_str());
        }
    }
    lua_push_obj_ref(L, found);
    return 1;
}

// Makes a binding whose name in error lines comes from the function name itself, so the two can't
// drift apart. The pairs below differ only in the last argument, which turns the error into an
// empty result.
#define QVK_TREE_SEARCH(fn, kind, raise) \
    int fn(lua_State* L) { return tree_search(L, lua_context{L, "qvklua::n_obj::" #fn}, search_e::kind, raise); }
QVK_TREE_SEARCH(get_up, up, true)
QVK_TREE_SEARCH(get_up_no_error, up, false)
QVK_TREE_SEARCH(get_down, down, true)
QVK_TREE_SEARCH(get_down_no_error, down, false)
QVK_TREE_SEARCH(get_up_by_class, up_class, true)
QVK_TREE_SEARCH(get_up_by_class_no_error, up_class, false)
QVK_TREE_SEARCH(get_down_by_class, down_class, true)
QVK_TREE_SEARCH(get_down_by_class_no_error, down_class, false)
QVK_TREE_SEARCH(get_by_class, by_class, true)
QVK_TREE_SEARCH(get_by_class_no_error, by_class, false)
QVK_TREE_SEARCH(get_branch_by_class, branch_class, true)
QVK_TREE_SEARCH(get_branch_by_class_no_error, branch_class, false)
QVK_TREE_SEARCH(get_branch_by_name_symbo, branch_name, true)
QVK_TREE_SEARCH(get_branch_by_name_symbo_no_error, branch_name, false)
#undef QVK_TREE_SEARCH

int get_root(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_root"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // A parent deleted inside a step still running is gone already.
    if (obj->_root == nullptr || obj->_root->is_retired()) {
        lua_print_error(context, "no root for object %.128s", obj->_name.c_str());
        return 0;
    }
    lua_push_obj_ref(L, obj->_root);
    return 1;
}

int get_branches(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_branches"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // The index n counts pushed children while i counts slots, so a retired child leaves no gap
    // and the script can use the length operator.
    lua_newtable(L);
    int n = 0;
    for (INT32 i = 0; i < obj->get_nb_branch(); i++) {
        c_obj_ui* child = obj->get_branch(i);
        if (child && child->is_retired())
            continue;  // gone for scripts: no hole in the list
        lua_push_obj_ref(L, child);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int get_branchs_by_class(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_branchs_by_class"};
    lua_check_count(context, 2);
    c_obj_ui* obj = lua_check_obj(context, -2);
    C_PCHAR class_name = search_name(context, -1);
    // Matches are gathered before any table is made, because an empty outcome has to raise instead
    // of giving an empty table.
    std::vector<c_obj_ui*> list;
    // When the name isn't whole the loop doesn't run at all, and the empty list leads to the usual
    // error.
    const bool whole = name_is_whole(L, -1);
    for (INT32 i = 0; whole && i < obj->get_nb_branch(); i++)
        if (c_obj_ui* child = obj->get_branch(i); child && !child->is_retired() && obj_class_is(child, class_name))
            list.push_back(child);
    if (list.empty())
        lua_raise_error(context, "can't find any branch of class %.64s in object %.128s", class_name,
                        obj->_name.c_str());
    lua_newtable(L);
    for (size_t i = 0; i < list.size(); i++) {
        lua_push_obj_ref(L, list[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Answers with a boolean whatever the argument's type is. The flag only adds a printed line saying
// why the answer is false; a bad reference is not a Lua error here.
int is_ref_common(lua_State* L, const lua_context& context, bool report)
{
    lua_check_count(context, 1);
    bool valid = false;
    if (lua_type(L, 1) == LUA_TNUMBER) {
        // The reference is read in its 64-bit form, which holds the slot and its generation. A
        // slot that has since been given to another object therefore doesn't make an old reference
        // valid again.
        const UINT64 ref = lua_ref_at(L, 1);
        valid = is_obj_ref_valid(ref);
        if (!valid && report)
            lua_print_error(context, "%s is not an obj ref", lua_number_as_given(L, 1, "").c_str());
    } else if (report) {
        lua_print_error(context, "obj ref should be a number");
    }
    lua_pushboolean(L, valid);
    return 1;
}

int is_ref(lua_State* L)
{
    return is_ref_common(L, lua_context{L, "qvklua::n_obj::is_ref"}, true);
}
int is_ref_no_error(lua_State* L)
{
    return is_ref_common(L, lua_context{L, "qvklua::n_obj::is_ref_no_error"}, false);
}

// Unlike get(), a failed lookup prints a line and gives no result. The userdata is a plain record
// of which object was meant: it doesn't keep the object alive, and ud_tostring() must check it
// again.
int get_with_ud(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_with_ud"};
    lua_check_count(context, 1);
    c_obj_ui* obj = nullptr;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        obj = by_number(context, -1);
        if (obj == nullptr) {
            lua_print_error(context, "can't find object %s", lua_number_as_given(L, -1).c_str());
            return 0;
        }
    } else {
        size_t length = 0;
        C_PCHAR name = lua_check_str(context, -1, &length);
        if (name == nullptr)
            return 0;
        obj = find_by_name(name, length);
        if (obj == nullptr) {
            lua_print_error(context, "can't find object with ref or name %.128s", name);
            return 0;
        }
    }
    // Lua owns this memory and frees it with the userdata. It comes uninitialized, so all three
    // fields have to be filled before the script gets it. lua_setmetatable() pops the table, which
    // leaves the userdata on top as the result.
    ud_obj* ud = static_cast<ud_obj*>(lua_newuserdata(L, sizeof(ud_obj)));
    lua_getfield(L, LUA_REGISTRYINDEX, UD_OBJ_METATABLE);
    lua_setmetatable(L, -2);
    ud->obj = obj;
    ud->id = obj->_id;
    ud->ref = obj_ref_of(obj);
    return 1;
}

// ---------------------------------------------------------------- names

int get_class(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_class"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // Tested first so that an object without a factory gives nil and its class name isn't asked
    // for.
    if (obj->_factory == nullptr)
        lua_pushnil(L);
    else
        lua_pushstring(L, obj->get_class_name());
    return 1;
}

int get_name_human(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_name_human"};
    lua_check_count(context, 1);
    C_PCHAR label = lua_check_obj(context, 1)->get_class_label();
    if (label[0])
        lua_pushstring(L, label);
    else
        lua_pushnil(L);
    return 1;
}

int get_name_ui(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_name_ui"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // An object with no interface name at all gives no result, while one whose name is empty gives
    // nil. Scripts that assign the result see nil in both cases.
    if (obj->_name_ui == nullptr)
        return 0;
    if (obj->_name_ui->len > 0)
        lua_pushstring(L, obj->_name_ui->c_str());
    else
        lua_pushnil(L);
    return 1;
}

int get_name(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_name"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // Always a string, where the other name getters can give nil or nothing, so a script can join
    // it to other text without a test.
    lua_pushstring(L, obj->_name.len > 0 ? obj->_name.c_str() : "");
    return 1;
}

// set_name and set_name_symbo: the object, then an optional text (nil
// raises; a value without text clears).
C_PCHAR optional_text(const lua_context& context, c_obj_ui*& obj)
{
    static const int counts[2] = {1, 2};
    const int count = lua_check_count_choice(context, counts, 2);
    // The object is handed back through the reference even when the text is missing, since both
    // callers go on to clear its name in that case.
    obj = lua_check_obj(context, 1);
    if (count < 2)
        return nullptr;
    return lua_check_str(context, 2);
}

int set_name(lua_State* L)
{
    c_obj_ui* obj = nullptr;
    C_PCHAR text = optional_text(lua_context{L, "qvklua::n_obj::set_name"}, obj);
    // A missing, empty or unreadable text all become null, so one call both sets and removes the
    // name.
    obj->set_name_ui(text && text[0] ? text : nullptr);
    return 0;
}

int get_name_symbo(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_name_symbo"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    if (obj->_name_symbo.len > 0)
        lua_pushstring(L, obj->_name_symbo.c_str());
    else
        lua_pushnil(L);
    return 1;
}

int set_name_symbo(lua_State* L)
{
    c_obj_ui* obj = nullptr;
    C_PCHAR text = optional_text(lua_context{L, "qvklua::n_obj::set_name_symbo"}, obj);
    if (text && text[0])
        obj->_name_symbo.set(text);
    else
        obj->_name_symbo.clear();
    return 0;
}

int get_filename(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::get_filename"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    if (obj->_filename.len <= 0)
        return 0;
    lua_pushstring(L, obj->_filename.c_str());
    return 1;
}

int set_filename(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::set_filename"};
    lua_check_count(context, 2);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // Read before the push below, because nil raises here, and an error after the push would leave
    // the name stack one entry too high.
    C_PCHAR text = lua_check_str(context, 2);
    // The name sits in a slot of the shared stack while set_fname() runs. Each push needs its pop,
    // so an early return must not be put between them.
    o_str* name = fname_stack_push(text ? text : "");
    obj->set_fname(name ? name->c_str() : "");
    fname_stack_pop();
    return 0;
}

int set_searchable_by_filename(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::set_searchable_by_filename"};
    lua_check_count(context, 1);
    // The flag belongs to the class and not to one object, so the call changes the behaviour for
    // all of them.
    bool flag = false;
    if (lua_type(L, 1) == LUA_TBOOLEAN) {
        flag = lua_toboolean(L, 1) != 0;
    } else {
        // A value that isn't a number or numeric text reads as 0 and so means false. Comparing v
        // with itself is false only for NaN, which also means false.
        const FLOAT32 v = static_cast<FLOAT32>(lua_tonumber(L, 1));
        flag = v == v && v != 0.0f;
    }
    c_obj_ui::set_searchable_by_filename(flag);
    return 0;
}

// ---------------------------------------------------------------- focus, update and draw

int set_focus(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::set_focus"};
    lua_check_count(context, 1);
    param_focus_set(lua_check_obj(context, 1), nullptr);
    return 0;
}

int is_focus(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::is_focus"};
    lua_check_count(context, 1);
    // Compares addresses, so it is true only for the very object whose parameter list has the
    // focus.
    lua_pushboolean(L, param_focus.list_obj == lua_check_obj(context, 1));
    return 1;
}

int become_ui(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::become_ui"};
    lua_check_count(context, 1);
    lua_check_obj(context, 1)->become_ui();
    return 0;
}

int update_params(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::update_params"};
    lua_check_count(context, 1);
    lua_check_obj(context, 1)->param_attach();
    return 0;
}

// A script's draw or update of an object from inside that object's own,
// past the depth every route shares: refused with one line (a module nests
// one deep: its update or draw is not entered again while one runs).
void script_depth_refused(const lua_context& context, c_obj_ui* obj, C_PCHAR action)
{
    // A limit of 1 means the object may not be entered again at all, so the line says that; for
    // larger limits it gives the depth. Callers use this only after c_obj_script_depth has turned
    // them away, and return right after it.
    if (obj->_script_depth_max == 1)
        lua_print_error(context, "%s %s is %s by script inside its own update or draw: refused", obj->get_label(),
                        obj->make_info_str(), action);
    else
        lua_print_error(context, "%s %s is %s by script inside its own drawing or update %u deep: refused",
                        obj->get_label(), obj->make_info_str(), action, static_cast<unsigned>(obj->_script_depth_max));
}

// A script's draw or update of an object from a worker thread (a flock's
// contact hook in a parallel pass): the draw would call GL where no context
// is current, and the tree is the view thread's. Raised as a Lua error.
void refuse_off_view_thread(const lua_context& context, c_obj_ui* obj, C_PCHAR action)
{
    // Called before the depth count or the busy mark is taken, so a refused worker has changed
    // neither. The action is worded to follow "is not", which is why one caller passes "updated
    // nor drawn".
    if (!c_obj_ui::on_tree_thread())
        lua_raise_error(context, "%s %s is not %s off the view thread: refused", obj->get_label(),
                        obj->make_info_str(), action);
}

int update(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::update"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // The argument is dropped before the object runs. From here on only the pointer is used, so
    // the stack slot is no longer needed.
    lua_settop(L, 0);
    lua_obj_update_by_script(context, obj);
    return 0;
}

int draw(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::draw"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    lua_settop(L, 0);
    lua_obj_draw_by_script(context, obj);
    return 0;
}

int update_then_draw(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::update_then_draw"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    lua_settop(L, 0);
    refuse_off_view_thread(context, obj, "updated nor drawn");
    // An inactive object is skipped without a word, but only after the thread test, so a call from
    // a worker raises even for an inactive one.
    if (!obj->_active)
        return 0;
    // Lives until the function returns and so covers the update and the draw together.
    const c_obj_busy busy(obj);
    // This doesn't go through the two functions at the end of the file that update() and draw()
    // use. A false result becomes a Lua error carrying the stored error text, cut to 128
    // characters.
    if (!obj->update_then_draw_by_lua())
        lua_raise_error(context, "problem doing update_then_draw() -> %.128s", lua_ref_error_get());
    return 0;
}

int do_command(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::do_command"};
    lua_check_count(context, 2);
    c_obj_ui* obj = lua_check_obj(context, 1);
    C_PCHAR command = lua_check_str(context, 2);
    if (command == nullptr)
        return 0;
    // The copy must come before the stack is cleared. Once the argument is off the stack, Lua may
    // collect the string and the old pointer would dangle while the command runs.
    o_str text(command);
    lua_settop(L, 0);
    lua_pushboolean(L, obj->do_command(text.c_str()));
    return 1;
}

int enum_command(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::enum_command"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // One list for each thread, reused between calls and therefore emptied first. lua_pushstring()
    // makes Lua's own copy, so the next call can overwrite it.
    thread_local o_str list;
    list.clear();
    lua_settop(L, 0);
    obj->enum_command(&list);
    if (list.len > 0)
        lua_pushstring(L, list.c_str());
    else
        lua_pushnil(L);
    return 1;
}

// ---------------------------------------------------------------- parameters

int clear_param(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::clear_param"};
    lua_check_count(context, 1);
    lua_check_obj(context, 1)->param_set_to_ina();
    return 0;
}

// The number of parameters both objects have.
INT32 common_param_nb(const c_obj_ui* a, const c_obj_ui* b)
{
    // Both copy bindings use the smaller count as their limit, so that neither the source nor the
    // destination is passed over its end when the two objects differ in class.
    return a->_params.nb < b->_params.nb ? a->_params.nb : b->_params.nb;
}

int set_param_from(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::set_param_from"};
    // The last two arguments default to 0 and -1. Any negative count means everything from the
    // first parameter to the end of the common part.
    const int count = lua_check_count_range(context, 2, 4);
    c_obj_ui* dst = lua_check_obj(context, 1);
    c_obj_ui* src = lua_check_obj(context, 2);
    const INT32 first = count >= 3 ? lua_check_int(context, 3) : 0;
    INT32 n = count >= 4 ? lua_check_int(context, 4) : -1;
    // Catches a script that passes a parameter reference where an index belongs. Both tests are
    // needed: the top byte must mark it as a parameter reference and the reference must be live,
    // or else it is treated as an ordinary number.
    const UINT32 first_bits = static_cast<UINT32>(first);
    if ((first_bits >> 24) == LUA_REF_KIND_PARAM && is_param_ref_valid(first_bits)) {
        lua_print_error(context, "%x is a ref not an index", first_bits);
        return 0;
    }
    // The copy stays inside both arrays.
    const INT32 nb = common_param_nb(dst, src);
    // first == nb is allowed and means an empty range. Passing this test also guarantees that nb -
    // first below is not negative.
    if (first < 0 || first > nb) {
        lua_print_error(context, "first %d is out of the params 0 to %d", first, nb);
        return 0;
    }
    // With nb 10 and first 7, a count of 5 or of -1 both become 3. Comparing with nb - first
    // avoids adding first and n, which could overflow for a large count.
    if (n < 0 || n > nb - first)
        n = nb - first;
    // With nothing to copy between objects of one class the work ends here. For different classes
    // the call is still made, with a count of 0.
    if (n == 0 && dst->_factory == src->_factory)
        return 0;
    dst->cpy_params_from(src, first, n);
    return 0;
}

// Takes the number of parameters to leave alone at the end of the destination, where
// set_param_from() takes a count to copy. The start is clamped into the common range instead of
// being refused.
int set_param_from_skip(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::set_param_from_skip"};
    lua_check_count(context, 4);
    c_obj_ui* dst = lua_check_obj(context, 1);
    c_obj_ui* src = lua_check_obj(context, 2);
    INT32 first = lua_check_int(context, 3);
    const INT32 skip_end = lua_check_int(context, 4);
    const INT32 nb = common_param_nb(dst, src);
    if (first < 0)
        first = 0;
    if (first > nb)
        first = nb;
    // In 64 bits: a skip of the lowest integer would wrap.
    INT64 n = static_cast<INT64>(dst->_params.nb) - first - skip_end;
    // With 10 parameters in dst, 8 in src, first 2 and skip_end 0, n starts as 8 and is cut to 6,
    // since src has nothing beyond index 7. A negative skip_end makes n larger and is cut in the
    // same way.
    if (n > nb - first)
        n = nb - first;
    if (n <= 0 && dst->_factory == src->_factory)
        return 0;
    // A skip longer than the range gives a negative count. It becomes 0, so the skip passed on
    // covers everything after first and no more.
    if (n < 0)
        n = 0;
    // The skip is worked out again from the clipped count. In the case of 10 and 8 parameters it
    // is 10 - 2 - 6 = 2: the two parameters that src lacks stay untouched. The cast is harmless
    // because n now lies between 0 and nb - first.
    dst->cpy_params_from_skip(src, first, dst->_params.nb - first - static_cast<INT32>(n));
    return 0;
}

// ---------------------------------------------------------------- tree

int set_root(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::set_root"};
    static const int counts[1] = {2};
    lua_check_count_choice(context, counts, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    c_obj_ui* parent = lua_check_obj(context, 2);
    // Must come before the move. A parent below its own child would close the chain of parents
    // into a ring, and every loop that climbs it, such as the one in is_in_subtree(), would never
    // end.
    if (is_in_subtree(obj, parent))
        lua_raise_error(context, "can't move object %.128s under itself or its own branch", obj->_name.c_str());
    // An object its owner holds stays: the new parent might delete it while
    // the owner goes on with it.
    c_obj_ui::move_unless_held(obj, parent, "qvklua::n_obj::set_root");
    return 0;
}

int delete_obj(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::delete_obj"};
    lua_check_count(context, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    // An object its owner holds stays: the owner would use it after.
    c_obj_ui::delete_unless_held(obj, "qvklua::n_obj::delete_obj");
    return 0;
}

// The parent is read before the object is made because a bad argument can raise, which would leave
// a new object that nobody holds. After that the order is create, attach, load.
int create_by_cid(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::create_by_cid"};
    static const int counts[3] = {1, 2, 3};
    const int count = lua_check_count_choice(context, counts, 3);
    size_t length = 0;
    C_PCHAR class_name = lua_check_str(context, 1, &length);
    // Arguments first: the parent, then the file name.
    c_obj_ui* parent = count >= 3 ? lua_check_obj_optional(context, 3) : nullptr;
    o_str fname;
    bool load = false;
    // Only a string or a number asks for a load. An empty string does count as a file name, while
    // nil, a boolean or a table leaves the new object as the factory made it.
    if (count >= 2 && !lua_isnil(L, 2)) {
        const int type = lua_type(L, 2);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            fname.set(lua_tostring(L, 2));
            load = true;
        }
    }
    c_obj_ui* obj = class_name ? c_factory_base::create_obj_by_cid(class_name) : nullptr;
    // Off the view thread the factory refused with its line: nil.
    if (obj == nullptr && !c_obj_ui::on_tree_thread())
        return 0;
    // Reached only on the view thread, where a missing object means that the class name was
    // absent, unknown or couldn't be made.
    if (obj == nullptr)
        lua_raise_error(context, "can't create object %.128s", class_name ? class_name : "");
    // Attached before the load, so the object already has its place in the tree while its file is
    // read.
    if (parent)
        obj->set_root(parent);
    // A failed load undoes the creation: the object is deleted, although it may already hang under
    // its parent, and the script gets no result instead of a half-loaded object.
    if (load && obj->load(fname.c_str()) != 0) {
        delete obj;
        return 0;
    }
    lua_push_obj_ref(L, obj);
    return 1;
}

// ---------------------------------------------------------------- files

// save and load: the object, then an optional file name (nil raises; a
// value without text is the empty name).
bool file_args(const lua_context& context, c_obj_ui*& obj, o_str& fname)
{
    static const int counts[2] = {1, 2};
    const int count = lua_check_count_choice(context, counts, 2);
    obj = lua_check_obj(context, 1);
    // False means the object's own file name was used, true that the script gave one. load() needs
    // the difference; save() ignores it, as fname is filled either way.
    if (count < 2) {
        fname.set_str(&obj->_filename);
        return false;
    }
    C_PCHAR text = lua_check_str(context, 2);
    fname.set(text ? text : "");
    return true;
}

int save(lua_State* L)
{
    c_obj_ui* obj = nullptr;
    o_str fname;
    file_args(lua_context{L, "qvklua::n_obj::save"}, obj, fname);
    return push_result(L, obj->save(fname.c_str()));
}

int load(lua_State* L)
{
    c_obj_ui* obj = nullptr;
    o_str fname;
    const bool given = file_args(lua_context{L, "qvklua::n_obj::load"}, obj, fname);
    // The old parameters are reset first, so what the file doesn't mention doesn't keep its
    // earlier value from this object. The arguments were read before, so a wrong call raises
    // without changing anything.
    obj->param_set_to_ina();
    // With a name from the script, the object's old file name is cleared before the load. Without
    // one, that old name is the very file being loaded, so it stays.
    if (given)
        obj->set_fname("");
    return push_result(L, obj->load(fname.c_str()));
}

// A layers object is saved under the name as given. For a module the name is split into folder and
// file, and the folder is made the default for the time of the save. Any other class raises.
int save_tree_to_file(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::save_tree_to_file"};
    static const int counts[1] = {2};
    lua_check_count_choice(context, counts, 1);
    c_obj_ui* obj = lua_check_obj(context, 1);
    C_PCHAR text = lua_check_str(context, 2);
    const o_str fname(text ? text : "");
    if (obj_class_is(obj, "layers"))
        return push_result(L, c_obj_ui::save_tree_to_file(obj, fname.c_str()));
    if (!obj_class_is(obj, "module"))
        lua_raise_error(context, "object is not a layers or a module but of class %.64s", obj->get_class_name());
    // A module is saved from the folder of the file name.
    C_PCHAR full = fname.c_str();
    // Ends at the last slash of either kind: "a/b/c.x" gives the folder "a/b" and the file "c.x".
    // Without a slash it stays null, and the entire text is the file name with an empty folder.
    C_PCHAR slash = nullptr;
    for (C_PCHAR c = full; *c; c++)
        if (*c == '/' || *c == '\\')
            slash = c;
    // Two stacks are pushed from here on, names first and default folders second. They are popped
    // in the opposite order, and the folder text stays in its slot until the default folder has
    // been taken off.
    o_str* folder = fname_stack_push_empty();
    if (slash && folder)
        folder->set(std::string(full, static_cast<size_t>(slash - full)).c_str());
    C_PCHAR file = slash ? slash + 1 : full;
    c_dir::push_def(folder && folder->len > 0 ? folder->c_str() : "");
    // The result is kept in a local so that both stacks are back in place before anything is
    // pushed for the script.
    const INT32 result = c_obj_ui::save_tree_to_file(obj, file);
    c_dir::pop_def();
    fname_stack_pop();
    return push_result(L, result);
}

int load_tree_from_file(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::load_tree_from_file"};
    lua_check_count(context, 2);
    c_obj_ui* obj = lua_check_obj(context, -2);
    // lua_arg_number() turns the negative index into the position the script's author counts, so
    // the message names argument 1.
    if (!obj_class_is(obj, "layers"))
        lua_raise_error(context, "at position %d object is not from class %.64s but of class %.64s",
                        lua_arg_number(L, -2), "layers", obj->get_class_name());
    C_PCHAR text = lua_check_str(context, -1);
    const o_str fname(text ? text : "");
    // Without the hook the script gets a printed line and an error number, not a Lua error, so it
    // can carry on without the reload.
    if (lua_obj_layers_reload == nullptr) {
        lua_print_error(context, "can't reload a layers group in this build");
        return push_result(L, ERR_UNIMPLEMENTED_YET);
    }
    return push_result(L, lua_obj_layers_reload(obj, fname.c_str()));
}

// ---------------------------------------------------------------- userdata

int ud_index(lua_State* L)
{
    // Runs for each field read on the userdata. The key is first brought to text, then looked up
    // among the metatable's own fields, which is how a call such as ud:draw() finds its function.
    const lua_context context{L, "qvklua::n_obj::__index"};
    lua_check_count(context, 2);
    if (lua_isnil(L, -1))
        lua_raise_error(context, "at position %d nil where string needed", lua_arg_number(L, -1));
    const int type = lua_type(L, 2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 0;
    lua_tostring(L, 2);  // a number key becomes its text in place
    // The raw lookup keeps the search from starting this same handler again. A hit is on top of
    // the stack and is returned as it is; after a miss the nil and the metatable are both removed.
    if (lua_getmetatable(L, 1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 2);
    }
    if (lua_isnil(L, 2))
        lua_raise_error(lua_context{L, "qvklua::n_obj::getter"}, "at position %d nil where string needed", 2);
    // A key that isn't in the metatable gives this number and not nil, so a script can't find out
    // whether a field exists by testing for nil.
    lua_pushinteger(L, 12);
    return 1;
}

int ud_newindex(lua_State* L)
{
    // Assigning to a field stores nothing: the stack is dumped for the script's author and the
    // script continues.
    lua_stack_dump(lua_context{L, "qvklua::n_obj::__newindex"}, "__newindex()", false);
    return 0;
}

int ud_concat(lua_State* L)
{
    lua_stack_dump(lua_context{L, "qvklua::n_obj::__concat"}, "__concat()", false);
    // Joining the userdata to a text gives this fixed sentence in place of the whole expression,
    // so the other operand doesn't appear in the result.
    lua_pushstring(L, "unimplemented __concat() for Quorvel UserData");
    return 1;
}

int ud_tostring(lua_State* L)
{
    const lua_context context{L, "qvklua::n_obj::__tostring"};
    // Tested ahead of luaL_checkudata() to give the program's own message for a missing argument.
    // Any other value that isn't this kind of userdata raises there.
    if (lua_isnoneornil(L, 1))
        lua_raise_error(context, "at position %d nil where UserData needed", 1);
    const ud_obj* ud = static_cast<const ud_obj*>(luaL_checkudata(L, 1, UD_OBJ_METATABLE));
    // The class name is limited to 64 characters, so the longest text is 13 + 64 + 1 + 10 + 1 = 89
    // characters and fits with its final NUL.
    char text[128];
    // The object may be gone: its slot must still hold it in the same
    // generation.
    c_obj_ui* live = is_obj_ref_valid(ud->ref) ? obj_table_get(obj_ref_index(ud->ref)) : nullptr;
    // The address, the slot and the id must all agree. The null test stands before live->_id is
    // read, and the stored pointer is only compared, so a deleted object's memory is not touched.
    if (live != ud->obj || live == nullptr || live->_id != ud->id)
        std::snprintf(text, sizeof text, "userdata for a deleted object(%u)", ud->id & OBJ_INDEX_MASK);
    else
        std::snprintf(text, sizeof text, "userdata for %.64s(%u)", live->get_class_name(), live->_id & OBJ_INDEX_MASK);
    lua_pushstring(L, text);
    return 1;
}

void lua_register_ud_obj(lua_State* L)
{
    const lua_context context{L, UD_OBJ_METATABLE};
    lua_registry_table(context, UD_OBJ_METATABLE);
    // Points the metatable's __index at itself. The list that follows has an entry under the same
    // key, ud_index, so the order of these steps decides which of the two stays.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    // The methods are the same functions that the qvk.obj table holds, so ud:update() and
    // qvk.obj.update(ud) run one piece of code. A change to such a function affects both forms.
    static const lua_binding fields[] = {
        {"__index", ud_index, nullptr},        {"__newindex", ud_newindex, nullptr},
        {"__concat", ud_concat, nullptr},      {"__tostring", ud_tostring, nullptr},
        {"set_focus", set_focus, nullptr},     {"is_focus", is_focus, nullptr},
        {"become_ui", become_ui, nullptr},     {"save", save, nullptr},
        {"update_then_draw", update_then_draw, nullptr}, {"update", update, nullptr},
        {"draw", draw, nullptr},
    };
    lua_register_list(context, fields, static_cast<INT32>(std::size(fields)));
    // Takes the metatable off again, so the table that lua_register_n_obj() works on is back on
    // top.
    lua_pop(L, 1);
}

// Help texts.
constexpr C_PCHAR HELP_GET = "\tobject_ref = qvk.obj.get( id_or_name )\n";
constexpr C_PCHAR HELP_GET_NO_ERROR = "\tobject_ref = qvk.obj.get_no_error( id_or_name )\n";
constexpr C_PCHAR HELP_GET_BY_NAME =
    "\tobject_ref = qvk.obj.get_by_name( name )\n\tname is the filename of the object (you can get it thru the "
    "clipboard menu.)\n\treturn nil if object not found.";
constexpr C_PCHAR HELP_GET_BY_NAME_SYMBO =
    "\tobject_ref = qvk.obj.get_by_name_symbo( name_symbo )\n\tname is the reference name (or symbolic name) of "
    "the object. You have to set it explicitly in the object.\n\treturn nil if object not found.";
constexpr C_PCHAR HELP_GET_BY_CLASS_AND_NAME_SYMBO =
    "\tobject_ref = qvk.obj.get_by_class_and_name_symbo( name_class, name_symbo )\n\tname is the reference name "
    "(or symbolic name) of the object. You have to set it explicitly in the object.\n\treturn nil if object not "
    "found.";
constexpr C_PCHAR HELP_GET_WITH_UD =
    "\tobject_ref = qvk.obj.get_with_ud( name )\n\tobject_ref = qvk.obj.get_with_ud( id )\n\tname is the "
    "name_symbo of the object\n\tif it fail name will be tried then as the filename (you can get it using the "
    "clipboard menu.)\n\tif the argument is a number Quorvel try to use it as the id of the object\n\treturn nil "
    "if object not found.";

// Each entry is the name scripts use, the function, and a help text or null. Some names differ
// from their function: "delete" is a C++ keyword, hence delete_obj.
const lua_binding bindings[] = {
    {"create_by_cid", create_by_cid, nullptr},
    {"delete", delete_obj, nullptr},
    {"set_root", set_root, nullptr},
    {"get", get, HELP_GET},
    {"get_no_error", get_no_error, HELP_GET_NO_ERROR},
    {"get_by_name", get_by_name, HELP_GET_BY_NAME},
    {"get_by_name_symbo", get_by_name_symbo, HELP_GET_BY_NAME_SYMBO},
    {"get_by_class_and_name_symbo", get_by_class_and_name_symbo, HELP_GET_BY_CLASS_AND_NAME_SYMBO},
    {"get_by_id", get_by_id, nullptr},
    {"get_down", get_down, nullptr},
    {"get_down_no_error", get_down_no_error, nullptr},
    {"get_up", get_up, nullptr},
    {"get_up_no_error", get_up_no_error, nullptr},
    {"get_from_top_by_class", get_from_top_by_class, nullptr},
    {"get_from_top_by_class_no_error", get_from_top_by_class_no_error, nullptr},
    {"get_by_class", get_by_class, nullptr},
    {"get_by_class_no_error", get_by_class_no_error, nullptr},
    {"get_down_by_class", get_down_by_class, nullptr},
    {"get_down_by_class_no_error", get_down_by_class_no_error, nullptr},
    {"get_up_by_class", get_up_by_class, nullptr},
    {"get_up_by_class_no_error", get_up_by_class_no_error, nullptr},
    {"get_class", get_class, nullptr},
    {"get_name_ui", get_name_ui, nullptr},
    {"get_name_human", get_name_human, nullptr},
    {"get_name", get_name, nullptr},
    {"set_name", set_name, nullptr},
    {"get_name_symbo", get_name_symbo, nullptr},
    {"set_name_symbo", set_name_symbo, nullptr},
    {"get_filename", get_filename, nullptr},
    {"set_filename", set_filename, nullptr},
    {"get_root", get_root, nullptr},
    {"get_branch_by_name_symbo", get_branch_by_name_symbo, nullptr},
    {"get_branch_by_name_symbo_no_error", get_branch_by_name_symbo_no_error, nullptr},
    {"get_branchs_by_class", get_branchs_by_class, nullptr},
    {"get_branch_by_class", get_branch_by_class, nullptr},
    {"get_branch_by_class_no_error", get_branch_by_class_no_error, nullptr},
    {"get_branches", get_branches, nullptr},
    {"set_param_from", set_param_from, nullptr},
    {"set_param_from_skip", set_param_from_skip, nullptr},
    {"clear_param", clear_param, nullptr},
    {"is_ref", is_ref, nullptr},
    {"is_ref_no_error", is_ref_no_error, nullptr},
    {"set_focus", set_focus, nullptr},
    {"is_focus", is_focus, nullptr},
    {"become_ui", become_ui, nullptr},
    {"update_params", update_params, nullptr},
    {"set_searchable_by_filename", set_searchable_by_filename, nullptr},
    {"save", save, nullptr},
    {"load", load, nullptr},
    {"save_tree_to_file", save_tree_to_file, nullptr},
    {"load_tree_from_file", load_tree_from_file, nullptr},
    {"update_then_draw", update_then_draw, nullptr},
    {"update", update, nullptr},
    {"draw", draw, nullptr},
    {"enum_command", enum_command, nullptr},
    {"do_command", do_command, nullptr},
    {"get_with_ud", get_with_ud, HELP_GET_WITH_UD},
    {"find_first_by_class_name", find_first_by_class_name, nullptr},
    {"get_class_names", get_class_names, nullptr},
};
// A guard against an entry lost or added by accident; the number has to change together with the
// table.
static_assert(std::size(bindings) == 59);

}  // namespace

// Outside the unnamed namespace so that other files can use the same guards as the update()
// binding. The thread test comes first, then the depth, then the busy mark.
void lua_obj_update_by_script(const lua_context& context, c_obj_ui* obj)
{
    refuse_off_view_thread(context, obj, "updated");
    // The guard counts this entry and must live until obj->update() has returned, so it can't
    // become a temporary. When the object is already at its limit it isn't entered, and the update
    // is left out with no Lua error.
    const c_obj_script_depth depth(obj);
    if (!depth.entered()) {
        // A spent budget of nested draws has said its line already.
        if (!depth.budget_spent())
            script_depth_refused(context, obj, "updated");
        return;
    }
    const c_obj_busy busy(obj);
    obj->update();
}

// The counterpart for drawing, with the same order of guards. The depth limit is shared with
// updates: a draw started from inside the object's own update counts toward it as well.
void lua_obj_draw_by_script(const lua_context& context, c_obj_ui* obj)
{
    refuse_off_view_thread(context, obj, "drawn");
    const c_obj_script_depth depth(obj);
    if (!depth.entered()) {
        // A spent budget of nested draws has said its line already.
        if (!depth.budget_spent())
            script_depth_refused(context, obj, "drawn");
        return;
    }
    // Taken only once the depth test has passed, so a refused draw leaves no mark on the object.
    const c_obj_busy busy(obj);
    obj->draw();
}

// Expects the parent table on top of the stack and leaves it there. lua_setfield() pops the new
// table as it stores it, so it is fetched again for the bindings and popped at the end. The
// metatable is made first, so get_with_ud() finds it from the first script on.
void lua_register_n_obj(lua_State* L)
{
    lua_register_ud_obj(L);
    lua_newtable(L);
    lua_setfield(L, -2, "obj");
    lua_getfield(L, -1, "obj");
    lua_register_list(lua_context{L, "qvklua::n_obj"}, bindings, static_cast<INT32>(std::size(bindings)));
    lua_pop(L, 1);
}

// Only hands over the function under its name and touches no Lua state. The table itself is made
// when lua_register_n_obj() is called with one.
void lua_obj_plug()
{
    lua_registrar_set("obj", lua_register_n_obj);
}
