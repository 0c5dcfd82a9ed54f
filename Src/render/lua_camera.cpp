// The script table qvk.camera: conversions of points between world, camera
// and screen spaces with a view camera's matrices of its last update, and
// the current and user-interface camera pointers. View thread only.
#include <cmath>

#include <lua.hpp>

#include "lua/lua_check.h"
#include "lua/lua_register.h"
#include "render/camera.h"
#include "render/lua_lights.h"

namespace {

// The space conversions behind the six point functions of the table. Each binding passes one of
// these to convert(), where it picks a matrix of the camera's block and tells whether the result
// is divided by w: the two between world and camera are not, the four that involve the screen are.
enum class conv { world_to_cam, cam_to_world, world_to_screen, screen_to_world, cam_to_screen, screen_to_cam };

// Shared body of the six conversions. It takes x, y, z for the current camera, or a camera
// followed by x, y, z, and returns three numbers. The name only feeds the context for error
// messages, so each binding passes its own.
int convert(lua_State* L, C_PCHAR name, conv kind)
{
    const lua_context context{L, name};
    // The argument count alone chooses the form: with 3 the coordinates start at index 1, with 4
    // the camera is at 1 and they start at 2. A nil passed as first argument still counts, so it
    // goes to the class check and does not select the current camera.
    const int count = lua_gettop(L);
    if (count != 3 && count != 4)
        lua_raise_error(context, "%d arguments instead of %d or %d.", count, 3, 4);
    c_quorvelcam* cam = nullptr;
    int at = 1;
    if (count == 4) {
        cam = static_cast<c_quorvelcam*>(lua_check_obj_class(context, 1, c_quorvelcam::get_factory()));
        at = 2;
    } else {
        cam = c_quorvelcam::cur;
        // Reported rather than read through a null camera.
        if (cam == nullptr)
            lua_raise_error(context, "no current camera to convert with");
    }
    // The library's number conversion: a string that holds a number is
    // converted, any other value (a boolean too) reads as 0.
    const FLOAT32 x = static_cast<FLOAT32>(lua_tonumber(L, at));
    const FLOAT32 y = static_cast<FLOAT32>(lua_tonumber(L, at + 1));
    const FLOAT32 z = static_cast<FLOAT32>(lua_tonumber(L, at + 2));
    const camera_block& b = cam->block;
    const FLOAT32* m = nullptr;
    bool divide = true;
    // There is no default case, so m stays null for a kind without a line here; a new value of
    // conv needs its own matrix and its own choice about the division.
    switch (kind) {
    case conv::world_to_cam: m = b.view, divide = false; break;
    case conv::cam_to_world: m = b.view_inv, divide = false; break;
    case conv::world_to_screen: m = b.proj_view; break;
    case conv::screen_to_world: m = b.proj_view_inv; break;
    case conv::cam_to_screen: m = b.proj; break;
    case conv::screen_to_cam: m = b.proj_inv; break;
    }
    FLOAT32 out[3];
    // The matrices are column-major: row r reads m[r], m[4 + r], m[8 + r] and adds the translation
    // m[12 + r]. With an identity matrix whose m[12] is 5, x = 1 becomes 6. std::fma rounds once
    // per step, so plain products and sums could change the last bits.
    for (int r = 0; r < 3; r++)
        out[r] = std::fma(m[8 + r], z, std::fma(m[4 + r], y, m[r] * x)) + m[12 + r];
    // The fourth row gives w, and dividing by it ends the projection. With w = 2, k is 0.5 and an
    // x of 3 becomes 1.5. No viewport size enters, so screen coordinates here are not pixels.
    if (divide) {
        const FLOAT32 w = std::fma(m[11], z, std::fma(m[7], y, m[3] * x)) + m[15];
        const double k = 1.0 / static_cast<double>(w);
        for (FLOAT32& v : out)
            v = static_cast<FLOAT32>(static_cast<double>(v) * k);
    }
    for (FLOAT32 v : out)
        lua_pushnumber(L, v);
    return 3;
}

// Pushes a reference to the camera, or nil for a null pointer, so the getters return exactly one
// value either way.
int push_cam(lua_State* L, c_quorvelcam* cam)
{
    if (cam == nullptr)
        lua_pushnil(L);
    else
        lua_push_obj_ref(L, cam);
    return 1;
}

}  // namespace

namespace qvklua::n_camera {

int world_to_cam(lua_State* L)
{
    return convert(L, "qvklua::n_camera::world_to_cam", conv::world_to_cam);
}
int cam_to_world(lua_State* L)
{
    return convert(L, "qvklua::n_camera::cam_to_world", conv::cam_to_world);
}
int world_to_screen(lua_State* L)
{
    return convert(L, "qvklua::n_camera::world_to_screen", conv::world_to_screen);
}
int screen_to_world(lua_State* L)
{
    return convert(L, "qvklua::n_camera::screen_to_world", conv::screen_to_world);
}
int cam_to_screen(lua_State* L)
{
    return convert(L, "qvklua::n_camera::cam_to_screen", conv::cam_to_screen);
}
int screen_to_cam(lua_State* L)
{
    return convert(L, "qvklua::n_camera::screen_to_cam", conv::screen_to_cam);
}

// Makes the given camera current. Called without arguments it clears the pointer, after which the
// three-number form of the conversions raises an error until a camera is current again.
int set_cur(lua_State* L)
{
    const lua_context context{L, "qvklua::n_camera::set_cur"};
    const int count = lua_gettop(L);
    if (count != 0 && count != 1)
        lua_raise_error(context, "%d arguments instead of %d or %d.", count, 0, 1);
    c_quorvelcam::cur =
        count == 0 ? nullptr
                   : static_cast<c_quorvelcam*>(lua_check_obj_class(context, 1, c_quorvelcam::get_factory()));
    return 0;
}

int get_cur(lua_State* L)
{
    return push_cam(L, c_quorvelcam::cur);
}

// Needs exactly one argument, so unlike set_cur it has no form that clears the pointer.
int set_ui(lua_State* L)
{
    const lua_context context{L, "qvklua::n_camera::set_ui"};
    lua_check_count(context, 1);
    c_quorvelcam::ui = static_cast<c_quorvelcam*>(lua_check_obj_class(context, 1, c_quorvelcam::get_factory()));
    return 0;
}

int get_ui(lua_State* L)
{
    return push_cam(L, c_quorvelcam::ui);
}

// Goes through get_ui_cam(), whereas get_ui reports the stored pointer as it is.
int get_ui_or_find(lua_State* L)
{
    return push_cam(L, c_quorvelcam::get_ui_cam());
}

void register_all(lua_State* L)
{
    static const lua_binding bindings[] = {
        {"world_to_cam", world_to_cam, nullptr},       {"cam_to_world", cam_to_world, nullptr},
        {"world_to_screen", world_to_screen, nullptr}, {"screen_to_world", screen_to_world, nullptr},
        {"cam_to_screen", cam_to_screen, nullptr},     {"screen_to_cam", screen_to_cam, nullptr},
        {"set_cur", set_cur, nullptr},                 {"get_cur", get_cur, nullptr},
        {"set_ui", set_ui, nullptr},                   {"get_ui", get_ui, nullptr},
        {"get_ui_or_find", get_ui_or_find, nullptr},
    };
    // The row count comes from the array itself, so a new binding needs only its row.
    lua_register_subtable(L, "camera", bindings, static_cast<INT32>(std::size(bindings)));
}

}  // namespace qvklua::n_camera

void lua_camera_plug()
{
    lua_registrar_set("camera", qvklua::n_camera::register_all);
}
