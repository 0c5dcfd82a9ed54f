// c_app (app_object.h): the 126-row parameter table with the storage of
// each row, the children, the quit triggers and the load and save cascades.
// View thread only.
#include "tree/app_object.h"

#include <atomic>
#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/box.h"
#include "base/clock.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/gl_modules.h"
#include "draw/grid.h"
#include "files/env/env.h"
#include "files/env/quit.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "tree/app_sleep.h"
#include "tree/modules.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"
#include "tree/viewport.h"

// Describes the application's parameters in one static table that pairs each definition with a
// function finding its value in a c_app field or a program global. The constructor gives the
// definitions to the parameter list, makes the children, then binds rows to addresses by index and
// objects to rows by name. Parameters thus share storage with the code that uses them, and update
// acts on the trigger fields: first the save, then the quits. Loading and saving pass the file's
// base name on to the multi-screen object, the clear screen and the module list.
c_app* c_app::cur = nullptr;
c_obj_link<c_obj_ui> c_app::multi_screen;

namespace {

constexpr UINT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr UINT32 OUT = PARAM_TYPE_LOCKED;
// The largest float below 2^31. INT32's own maximum would round up to 2^31 as a float and no
// longer fit an INT32.
constexpr FLOAT32 IMAX = 2147483520.f;
constexpr FLOAT32 IMIN = -2147483648.f;
// Indexed by the values of axe and origin, so the entries must match the Max of 2 in their rows
// and the range of wrap3.
const char* const visible_names[] = {"Invisible", "Visible Current", "Visible All"};
const char* const view_names[] = {"One_view", "Four_view"};
const char* const empty_texts[] = {"", ""};

// The table hands these atomics out as plain addresses under Bool and Int32 rows, so each must
// have exactly the size of the plain type.
static_assert(sizeof(std::atomic<bool>) == sizeof(bool) && sizeof(std::atomic<INT32>) == sizeof(INT32));

// One row: its description and where its value lives (null: none).
struct app_row {
    c_param_def def;
    // A function and not an address, because the table is static and shared while a field's
    // address depends on the instance. Link and group rows leave it empty.
    std::function<void*(c_app*)> storage;
};

// Ignores the application it is given. The cast drops const or volatile, so that a qualified
// global also fits the untyped address.
template <class T>
std::function<void*(c_app*)> global(T* p)
{
    return [p](c_app*) -> void* { return const_cast<std::remove_cv_t<T>*>(p); };
}

std::function<void*(c_app*)> global_atomic(std::atomic<bool>* p)
{
    return [p](c_app*) -> void* { return reinterpret_cast<void*>(p); };
}

std::function<void*(c_app*)> global_atomic(std::atomic<INT32>* p)
{
    return [p](c_app*) -> void* { return reinterpret_cast<void*>(p); };
}

// Keeps a pointer to member and resolves it only when a row is bound, so the table can be built
// before an application exists.
template <class M>
std::function<void*(c_app*)> field(M c_app::* member)
{
    return [member](c_app* a) -> void* { return &(a->*member); };
}

// Columns: type, name, Default, Inactive, Min, Max (options).
const std::vector<app_row>& app_rows()
{
    // Built once, on the first call. The order matters: param_bind pairs a row with its parameter
    // by index alone, and the total must equal ROW_NB, so adding or removing a row means changing
    // that constant too.
    static const std::vector<app_row> rows = [] {
        std::vector<app_row> r;
        auto add = [&r](INT32 type, C_PCHAR name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max,
                        std::function<void*(c_app*)> storage, const void* options = nullptr) {
            r.push_back({c_param_def(type, name, def, ina, min, max, nullptr, options), std::move(storage)});
        };
        // A link row has no storage; param_attach finds it by this name and attaches an object. A
        // name changed here must change there as well.
        auto link = [&add](C_PCHAR name) { add(param_type::None | NS, name, 0, 0, 0, 0, nullptr); };
        // n is the number of rows that follow and belong to the group, stored in the Default
        // column. "Bind_list..." says 11 and is followed by 11 links, which leaves "modules->"
        // outside. A row added to a group must be counted in its n.
        auto group = [&add](C_PCHAR name, INT32 n) {
            add(param_type::Group_closed | NS, name, static_cast<FLOAT32>(n), 0, 0, 0, nullptr);
        };
        // The arguments are Default, then Inactive, within a range of 0 to 1. extra carries
        // further type bits, such as NS for the triggers.
        auto flag = [&add](C_PCHAR name, FLOAT32 def, FLOAT32 ina, std::function<void*(c_app*)> s,
                           UINT32 extra = 0) { add(param_type::Bool | extra, name, def, ina, 0, 1, std::move(s)); };
        group("Bind_list...", 11);
        for (C_PCHAR name : {"Image->", "Video->", "Material->", "light->", "text->", "Font->", "shader_vertex->",
                             "shader_geometry->", "shader_fragment->", "shader_compute->", "Texture 3D->"})
            link(name);
        link("modules->");
        // The quit and save triggers are requests for one moment and carry NS, unlike the lasting
        // switches such as quit_do_save.
        flag("quit_no_save_trig", 1, 0, field(&c_app::quit_no_save_trig), NS);
        flag("quit_no_shutdown_trig", 1, 0, field(&c_app::quit_no_shutdown_trig), NS);
        group("Quit_Save...", 8);
        flag("save_trig", 1, 0, field(&c_app::save_trig), NS);
        flag("quit_trig", 1, 0, field(&c_app::quit_trig), NS);
        flag("quit_do_save", 0, 1, global(&quit_do_save));
        flag("force_shutdown", 1, 0, global(&force_shutdown));
        flag("force_shutdown_reboot", 1, 0, global(&force_shutdown_reboot));
        flag("exit_heap_check_dialog", 1, 0, field(&c_app::exit_heap_check_dialog));
        flag("quit_free_tracker", 0, 1, global(&quit_free_tracker));
        flag("exit_quick_and_dirty", 1, 0, global(&exit_quick_and_dirty));
        group("Date...", 10);
        // These eight rows plus "simulate" and "factor" make up the 10 the group announces. The
        // loop marks them OUT, since they show the calendar and are not meant for input.
        for (auto [name, p] : std::initializer_list<std::pair<C_PCHAR, INT32*>>{
                 {"year", &date_year}, {"month", &date_month}, {"day", &date_day}, {"hour", &date_hour},
                 {"minute", &date_minute}, {"second", &date_second}, {"day_of_week", &date_day_of_week},
                 {"day_of_year", &date_day_of_year}})
            add(param_type::Int32 | OUT, name, 0, 0, IMIN, IMAX, global(p));
        flag("simulate", 1, 0, global(&date_simulate));
        add(param_type::Int32, "factor", 0, 1, 0, IMAX, global(&date_factor));
        group("Time...", 12);
        add(param_type::Double, "time_factor", 0, 1, -FLT_MAX, FLT_MAX, global(&time_factor));
        add(param_type::Double, "time_origin", 1, 0, -FLT_MAX, FLT_MAX, global(&time_origin));
        add(param_type::Double, "time_step", 0.1f, 0, -FLT_MAX, FLT_MAX, global(&time_step));
        flag("time_real_time", 0, 1, global(&time_real_time));
        flag("time_absolute", 0, 1, global(&time_absolute));
        flag("restart_trig", 1, 0, global(&clock_restart_trig));
        add(param_type::Double | OUT, "time_real", 0, 0, -FLT_MAX, FLT_MAX, global(&time_real));
        add(param_type::Double | OUT, "time", 0, 0, -FLT_MAX, FLT_MAX, global(&clock_time));
        add(param_type::Double | OUT, "time_last", 0, 0, -FLT_MAX, FLT_MAX, global(&time_last));
        add(param_type::Double | OUT, "time_delta", 0, 0, -FLT_MAX, FLT_MAX, global(&time_delta));
        add(param_type::Fp32, "time_delta_message_min", 1, 0.1f, 0, FLT_MAX, field(&c_app::time_delta_message_min));
        add(param_type::Fp32, "time_print_interval", 600, 60, 0, FLT_MAX, global(&time_print_interval));
        group("Sleep...", 6);
        flag("sleep_render_before", 1, 0, global(&sleep_render_before));
        add(param_type::Int32, "sleep_render_before_millisec", 0, 1, 0, IMAX, global(&sleep_render_before_millisec));
        // The sleep settings for the message loop and the runner are atomics, as other threads
        // read them; the overload is picked by the value type. The render sleep above is a plain
        // global.
        flag("sleep_message", 1, 0, global_atomic(&sleep_message));
        add(param_type::Int32, "sleep_message_millisec", 0, 1, 0, IMAX, global_atomic(&sleep_message_millisec));
        flag("sleep_runner", 1, 0, global_atomic(&sleep_runner));
        add(param_type::Int32, "sleep_runner_millisec", 0, 1, 0, IMAX, global_atomic(&sleep_runner_millisec));
        group("Timing...", 12);
        add(param_type::Int32 | NS, "frame_render_index", 1, 0, 0, IMAX, global(&frame_render_index));
        flag("frame_render_verbose", 1, 0, global(&frame_render_verbose));
        add(param_type::Fp32 | OUT, "frame_time_in_sec", 0, 0, -FLT_MAX, FLT_MAX, global(&frame_time_in_sec));
        add(param_type::Fp32 | OUT, "frame_time_in_sec_with_swap", 0, 0, -FLT_MAX, FLT_MAX,
            global(&::frame_time_in_sec_with_swap));
        add(param_type::Fp32 | OUT, "frame_per_sec", 0, 0, -FLT_MAX, FLT_MAX, global(&frame_per_sec));
        add(param_type::Fp32 | OUT, "frame_per_sec_with_swap", 0, 0, -FLT_MAX, FLT_MAX,
            global(&::frame_per_sec_with_swap));
        add(param_type::Fp32 | OUT, "frame_per_sec_average", 0, 0, -FLT_MAX, FLT_MAX,
            global(&::frame_per_sec_average));
        add(param_type::Fp32 | OUT, "frame_per_sec_with_swap_average", 0, 0, -FLT_MAX, FLT_MAX,
            global(&::frame_per_sec_with_swap_average));
        flag("vbl_count_active", 1, 0, field(&c_app::vbl_count_active));
        add(param_type::Int32, "vbl_count", 1, 0, 0, IMAX, field(&c_app::vbl_count));
        add(param_type::Int32, "vbl_frame_count", 1, 0, 0, IMAX, field(&c_app::vbl_frame_count));
        add(param_type::Int32, "vbl_frame_count_min", 1, 0, 0, IMAX, field(&c_app::vbl_frame_count_min));
        link("Stereo->");
        link("Multiple_screen->");
        link("clear_screen->");
        group("Axe Grid resolution...", 10);
        // For a Symbolic row Max is the last index of the option names: 2 for the three visibility
        // names, 1 for the two view names.
        add(param_type::Symbolic, "axe", 1, 0, 0, 2, field(&c_app::axe), visible_names);
        add(param_type::Fp32, "grid_size", 10, 1, -FLT_MAX, FLT_MAX, field(&c_app::grid_size));
        add(param_type::Symbolic, "view_type", 1, 0, 0, 1, field(&c_app::view_type), view_names);
        add(param_type::Fp32, "global_resolution", 0.8f, 1, 0.000001f, 1, field(&c_app::global_resolution));
        add(param_type::Fp32, "global_size_factor", 0.8f, 1, -FLT_MAX, FLT_MAX, field(&c_app::global_size_factor));
        add(param_type::Symbolic, "origin", 1, 0, 0, 2, field(&c_app::origin), visible_names);
        add(param_type::Fp32, "origin_size", 0, 1, 0, FLT_MAX, field(&c_app::origin_size));
        flag("axe_line_smooth", 1, 0, global(&grid_settings.line_smooth));
        add(param_type::Fp32, "axe_line_width", 2, 1, 0.001f, 256, global(&grid_settings.line_width));
        add(param_type::Fp32, "axe_line_width_plane", 1, 0.5f, 0.001f, 256, global(&grid_settings.line_width_plane));
        link("Cell->");
        link("Color Modifier->");
        group("Dummy...", 16);
        static const char* const dummy_names[4][4] = {
            {"Dummy_bool_1", "Dummy_bool_2", "Dummy_bool_3", "Dummy_bool_4"},
            {"Dummy_INT32_1", "Dummy_INT32_2", "Dummy_INT32_3", "Dummy_INT32_4"},
            {"Dummy_DOUBLE_1", "Dummy_DOUBLE_2", "Dummy_DOUBLE_3", "Dummy_DOUBLE_4"},
            {"Dummy_STRING_1", "Dummy_STRING_2", "Dummy_STRING_3", "Dummy_STRING_4"}};
        // field takes a pointer to member, which cannot name a single array element, so these rows
        // use a lambda that captures the index.
        for (INT32 i = 0; i < 4; i++)
            flag(dummy_names[0][i], 1, 0, [i](c_app* a) -> void* { return &a->dummy_bool[i]; });
        for (INT32 i = 0; i < 4; i++)
            add(param_type::Int32, dummy_names[1][i], 1, 0, 0, 1,
                [i](c_app* a) -> void* { return &a->dummy_int32[i]; });
        for (INT32 i = 0; i < 4; i++)
            add(param_type::Double, dummy_names[2][i], 1, 0, -FLT_MAX, FLT_MAX,
                [i](c_app* a) -> void* { return &a->dummy_double[i]; });
        for (INT32 i = 0; i < 4; i++)
            add(param_type::String, dummy_names[3][i], 0, 0, 0, 0,
                [i](c_app* a) -> void* { return &a->dummy_string[i]; }, empty_texts);
        group("Dummy Lua...", 24);
        // The rows take c_str() pointers from these strings, so the vector is filled completely
        // before the first is used and, being static, never goes away. Pointers taken while it
        // still grew could be left dangling by a reallocation. Indices 0 to 7 are the int32 names,
        // 8 to 15 the double names and 16 to 23 the string names; index 8 is "Dummy_lua_double_1".
        static const std::vector<std::string> lua_names = [] {
            std::vector<std::string> n;
            for (C_PCHAR kind : {"int32", "double", "string"})
                for (INT32 i = 1; i <= 8; i++)
                    n.push_back(std::string("Dummy_lua_") + kind + "_" + std::to_string(i));
            return n;
        }();
        for (INT32 i = 0; i < 8; i++)
            add(param_type::Int32, lua_names[static_cast<size_t>(i)].c_str(), 1, 0, 0, 1,
                [i](c_app* a) -> void* { return &a->dummy_lua_int32[i]; });
        for (INT32 i = 0; i < 8; i++)
            add(param_type::Double, lua_names[static_cast<size_t>(8 + i)].c_str(), 1, 0, -FLT_MAX, FLT_MAX,
                [i](c_app* a) -> void* { return &a->dummy_lua_double[i]; });
        for (INT32 i = 0; i < 8; i++)
            add(param_type::String, lua_names[static_cast<size_t>(16 + i)].c_str(), 0, 0, 0, 0,
                [i](c_app* a) -> void* { return &a->dummy_lua_string[i]; }, empty_texts);
        return r;
    }();
    return rows;
}

// Copies the definitions out of the rows, since param_init_with takes a pointer to consecutive
// c_param_def and app_row has the storage function in between.
const std::vector<c_param_def>& app_defs()
{
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d;
        for (const app_row& row : app_rows())
            d.push_back(row.def);
        return d;
    }();
    return defs;
}

// The bank of that symbolic name, or null.
c_obj_ui* bank_named(C_PCHAR name)
{
    // The first match in the factory's list wins. The live test comes before the name is read, so
    // entries whose id is no longer live are passed over.
    for (c_obj_ui* obj : c_bind::get_factory()->objs)
        if (obj && obj_id_is_live(obj->_id) && std::strcmp(obj->_name_symbo.c_str(), name) == 0)
            return obj;
    return nullptr;
}

c_obj_ui* clear_screen_object()
{
    return c_bdd_clear_screen::global;
}

// The name without its last extension (a "/" or "\" after the last "."
// keeps it whole), on the file-name stack.
o_str* push_base_name(C_PCHAR fname)
{
    // The entry stays on the stack for the caller, who must call fname_stack_pop once the name is
    // no longer used.
    o_str* base = fname_stack_push(fname);
    if (base->data) {
        // Scans from the end, so the first separator or dot met decides. "a.b/scene.app" becomes
        // "a.b/scene", while "a.b/scene" stays whole because the slash comes before the dot of the
        // folder.
        for (INT32 i = base->len - 1; i >= 0; i--) {
            const char c = base->data[i];
            if (c == '/' || c == '\\')
                break;
            if (c == '.') {
                // The terminator and len change together, so that both ways of reading the string
                // agree on its end.
                base->data[i] = 0;
                base->len = i;
                base->line_count = -1;
                break;
            }
        }
    }
    return base;
}

// The C++ remainder keeps the sign of v: -1 % 3 is -1, which becomes 2, so stepping back from 0
// lands on the last option. 3 becomes 0.
INT32 wrap3(INT32 v)
{
    INT32 r = v % 3;
    return r < 0 ? r + 3 : r;
}

}  // namespace

c_factory_base* c_app::get_factory()
{
    static c_factory<c_app> factory("app", c_obj_ui::get_factory(), "Application", "app", nullptr);
    return &factory;
}

c_app::c_app(c_factory_base* factory) : c_obj_ui(factory)
{
    static_assert(ROW_NB == 126);
    // One entry means this object alone. A further application stops here without parameters or
    // children, and cur stays with the first.
    if (factory->objs.size() != 1) {
        ::print_error("second app allocated");
        return;
    }
    const std::vector<c_param_def>& defs = app_defs();
    // A wrong count is only reported and construction goes on; param_bind checks its index against
    // both lengths.
    if (static_cast<INT32>(defs.size()) != ROW_NB)
        ::print_error("%s() %d rows", "c_app::c_app", static_cast<INT32>(defs.size()));
    // The order is fixed: the rows must exist before they can be bound, and the children before
    // param_attach, which links modules and multi_screen to their rows.
    param_init_with(defs.data(), static_cast<INT32>(defs.size()));
    cur = this;
    traxs_app_object = this;
    children_create();
    param_attach();
}

c_app::~c_app()
{
    // The module list is deleted while cur still points to this object; the shared pointers are
    // cleared afterwards, and only if they refer to this application.
    modules_free();
    // The multi-screen object stays in the tree (the teardown deletes it);
    // a next application makes its own.
    multi_screen = nullptr;
    if (cur == this) {
        cur = nullptr;
        app_grid_size = nullptr;
    }
    if (traxs_app_object == this)
        traxs_app_object = nullptr;
}

void c_app::children_create()
{
    // Each child is made only when missing, so a repeated call keeps what exists and sets the
    // pointers again.
    if (multi_screen == nullptr)
        multi_screen = tree_obj_new("multi_screen", this);
    if (modules == nullptr)
        modules = c_obj_ui::obj_new<c_modules>(this);
    // All three pointers start on the same list, the one this application owns.
    c_modules::cur = modules;
    c_modules::main = modules;
    c_modules::ui = modules;
    if (modules)
        traxs_global = modules->traxs;
    save_trig = false;
    // Lets the reader of app_grid_size get the current grid size through cur, without a pointer to
    // an instance. Without an application the size is 1.
    app_grid_size = [] { return c_app::cur ? c_app::cur->grid_size : 1.f; };
}

void c_app::modules_free()
{
    // The member is nulled before the delete, so code that runs during the list's destruction and
    // looks at modules finds null. With no list the delete does nothing.
    c_modules* list = modules;
    modules = nullptr;
    delete list;
}

void c_app::draw_traxs()
{
    if (modules)
        modules->traxs_draw_all();
}

void c_app::param_bind()
{
    const std::vector<app_row>& rows = app_rows();
    // Stops at the shorter of the two lists. Rows without a storage function, the links and
    // groups, keep the value pointer they have.
    for (INT32 i = 0; i < _params.nb && i < static_cast<INT32>(rows.size()); i++)
        if (rows[static_cast<size_t>(i)].storage)
            _params.get_param(i)->value = rows[static_cast<size_t>(i)].storage(this);
}

void c_app::param_attach()
{
    param_bind();
    struct link_rec {
        C_PCHAR row;
        c_obj_ui* obj;
    };
    // The objects are looked up afresh on each call, by symbolic name, as the first of a kind, or
    // from a known pointer. One created later is linked only by another call.
    const link_rec links[] = {
        {"Image->", bank_named("image_bind")},
        {"Video->", bank_named("video_bind")},
        {"Material->", tree_first_of("materials")},
        {"light->", tree_first_of("lights")},
        {"text->", bank_named("text_bind")},
        {"Font->", bank_named("font_bind")},
        {"shader_vertex->", bank_named("shader_vertex_bind")},
        {"shader_geometry->", bank_named("shader_geometry_bind")},
        {"shader_fragment->", bank_named("shader_fragment_bind")},
        {"shader_compute->", bank_named("shader_compute_bind")},
        {"Texture 3D->", bank_named("tex3d_bind")},
        {"modules->", modules},
        {"Stereo->", tree_first_of("stereo")},
        {"Multiple_screen->", multi_screen},
        {"clear_screen->", clear_screen_object()},
        {"Cell->", c_bdd_cell_draw::cur},
        {"Color Modifier->", tree_first_of("color_modifier")},
    };
    // A row name that is not found is skipped without a message. An object that is not found is
    // passed on as null.
    for (const link_rec& link : links)
        if (c_param* p = _params.get_param_by_name(link.row))
            p->attach_obj(link.obj);
}

void c_app::update()
{
    clock_update_date();
    // The save comes before quit_step, so a save and a quit requested in the same frame happen in
    // that order. The trigger is cleared first, so one request gives one save.
    if (save_trig) {
        save_trig = false;
        qvk_env::save(nullptr);
    }
    quit_step();
}

void c_app::quit_step()
{
    c_app* app = cur;
    if (app == nullptr)
        return;
    if (app->quit_trig) {
        app->quit_trig = false;
        // The trigger is already cleared here, so a request made while a dialog is open is dropped
        // with a message and not kept for later.
        if (dialog_open_count.load() != 0) {
            ::print_error("dialog already used will return %d", 2);
        } else {
            // An optional hook, called before the quit so that the menus are attached by then;
            // null means there is nothing to attach.
            if (tree_menus_attach)
                tree_menus_attach();
            stop::quit_hook_told(true, true, force_shutdown, force_shutdown_reboot, false, false);
        }
        // If the quit hook returns, the program goes on, and the application may have changed or
        // gone meanwhile, so cur is read again before the other triggers are tested.
        app = cur;
        if (app == nullptr)
            return;
    }
    // Only one of the two is handled per call. With both set, quitting without save goes first and
    // the other trigger stays set.
    if (app->quit_no_save_trig) {
        app->quit_no_save_trig = false;
        stop::quit_hook_told(false, false, force_shutdown, force_shutdown_reboot, false, false);
    } else if (app->quit_no_shutdown_trig) {
        app->quit_no_shutdown_trig = false;
        // Quitting without shutdown never powers the machine off or reboots it.
        stop::quit(false, false, false, false);
    }
}

INT32 c_app::load_do_after(C_PCHAR fname)
{
    // For "scene.app" each child gets "scene". The name lives on the file-name stack, so the pop
    // has to follow its last use.
    o_str* base = push_base_name(fname);
    if (multi_screen)
        c_obj_ui::load_from_file(multi_screen, base->c_str());
    if (c_obj_ui* clear = clear_screen_object())
        c_obj_ui::load_from_file(clear, base->c_str());
    print_debug("LOAD Modules BEGIN");
    PUSH_RANGE_DIRECT("Modules load", 0xFF00FF00);
    if (modules)
        c_obj_ui::load_from_file(modules, base->c_str());
    POP_RANGE_DIRECT();
    print_debug("LOAD Modules DONE");
    // The row shares storage with time_real_time, so a value loaded from the file is already in
    // the variable; this call passes it on to the clock.
    clock_set_real_time(time_real_time);
    fname_stack_pop();
    return 0;
}

INT32 c_app::save_do_after(C_PCHAR fname)
{
    o_str* base = push_base_name(fname);
    if (multi_screen)
        c_obj_ui::save_to_file(multi_screen, base->c_str(), multi_screen->get_file_ext());
    if (c_obj_ui* clear = clear_screen_object())
        c_obj_ui::save_to_file(clear, base->c_str(), clear->get_file_ext());
    PUSH_RANGE_DIRECT("Modules Save", 0xFF00FF00);
    // Only the module list's result is returned. Those of the multi-screen object and the clear
    // screen are not looked at, and without a module list the result is 0.
    INT32 r = 0;
    if (modules)
        r = c_obj_ui::save_to_file(modules, base->c_str(), modules->get_file_ext());
    POP_RANGE_DIRECT();
    fname_stack_pop();
    return r;
}

void c_app::origin_set(INT32 value)
{
    // Wrapping first keeps the index within visible_names: 5 becomes 2, "Visible All".
    origin = wrap3(value);
    print_switch("Origin", "%s", visible_names[origin]);
}

void c_app::axe_set(INT32 value)
{
    axe = wrap3(value);
    print_switch("Axe", "%s", visible_names[axe]);
}

INT32 c_app::view_type_flip()
{
    // Any value other than 0 goes back to 0, so the result is a valid index into view_names.
    view_type = view_type == 0 ? 1 : 0;
    return view_type;
}

bool param_focus_if_class(c_factory_base* factory, c_obj_ui* obj)
{
    // Compares the factory itself, so an object made by a factory derived from this one does not
    // match.
    if (obj == nullptr || obj->_factory != factory)
        return false;
    param_focus_set(obj, nullptr);
    return true;
}
