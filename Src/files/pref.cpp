// The preferences object, its table, the masters and the trigger rows.
#include "files/pref.h"

#include <atomic>
#include <type_traits>

#include "app/action.h"
#include "app/app_settings.h"
#include "base/mem.h"
#include "base/mem_copy.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/vec.h"
#include "bdd/bdd_factory.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "bdd/deformer/deformer_factory.h"
#include "bdd/gl/gl_module_settings.h"
#include "bdd/hardware/web_settings.h"
#include "bdd/image/face_detect_settings.h"
#include "bdd/simulation/master_boid.h"
#include "capture/capture_report.h"
#include "device/xps.h"
#include "draw/font_settings.h"
#include "files/dir.h"
#include "files/env.h"
#include "files/file_master.h"
#include "files/process.h"
#include "files/quit.h"
#include "files/gol_ui.h"
#include "files/sound_alert.h"
#include "gol/shader/shader_master.h"
#include "image/image_settings.h"
#include "image/img_master.h"
#include "lua/lua_master.h"
#include "net/net_settings.h"
#include "object/connex.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/obj.h"
#include "object/obj_file.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/registry.h"
#include "object/root.h"
#include "object/speed.h"
#include "object/tbuf.h"
#include "render/render_state_helpers.h"
#include "sound/sound_settings.h"
#include "tree/compute_master.h"
#include "tree/layer_factories.h"
#include "tree/update_settings.h"
#include "ui/display_info.h"
#include "ui/power_master.h"
#include "ui/print_master.h"
#include "files/ui_settings.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

pref_link_objects pref_links;
c_pref* c_pref::instance = nullptr;

namespace {

// Limits of the rows that take the whole range of their type.
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
// This is 2^32, one above the largest UINT32: 4294967295 has no exact float and would round up to
// this value anyway.
constexpr FLOAT32 U32_MAX = 4294967296.0f;
constexpr FLOAT32 F32_MAX = 3.4028235e38f;

// Names of the symbolic rows. Every list holds at least max + 1 entries: the
// value 4 of keyboard_country has no name of its own (an empty entry).
const char* const move_type_names[] = {"none",      "rotate",          "scale",
                                       "translate", "map scale",       "param",
                                       "move dolly", "scroll param",   "bdd do",
                                       "ortho",     "map move origin", "param confirm waiting",
                                       "scroll param confirm waiting"};
const char* const keyboard_country_names[] = {"France", "UK", "Mac/France", "Mac/US", ""};
const char* const fullscreen_mode_names[] = {"All"};
const char* const image_save_format_names[] = {"tga", "png", "jpg", "tif",   "exr", "yuv",
                                               "cpp", "dds", "qvktc", "sgi", "default"};
const char* const vector_lib_names[] = {"None", "XNA Math"};
const char* const web_lib_names[] = {"Global", "WKE", "Awesomium"};
// Initial and default texts of image_save_dir.
const char* const image_save_dir_texts[] = {"..", "../.."};
// Initial and default texts of generate_folder: the user folder's "generate".
const char* const generate_folder_texts[] = {"", ""};

// The class name of the largest parameter table, as text for its row.
o_str param_nb_max_class_text;
// What the counter rows of a factory that isn't registered read.
INT32 no_counter = 0;

// Returns an address rather than a number, so a row bound to it follows the count without being
// refreshed. A null factory gives the shared no_counter, which keeps the row's pointer valid and
// reads 0.
INT32* live_counter(c_factory_base* factory)
{
    return factory ? &factory->nb_obj : &no_counter;
}

INT32* created_counter(c_factory_base* factory)
{
    return factory ? &factory->nb_obj_created : &no_counter;
}

// The oldest live object of a class, or null.
c_obj_ui* first_obj_of(c_factory_base* factory)
{
    return factory && !factory->objs.empty() ? factory->objs.front() : nullptr;
}

// The storage of a setting: an atomic read-out (shared with other threads)
// is stored as its plain value.
template <class V>
struct setting_storage {
    using type = V;
};
// Unwraps the atomic so that checked_value compares the plain type. A row keeps a bare void* to
// the setting, which is sound only if the atomic has the size of its value and needs no lock; the
// assertion stops the build otherwise.
template <class V>
struct setting_storage<std::atomic<V>> {
    static_assert(sizeof(std::atomic<V>) == sizeof(V) && std::atomic<V>::is_always_lock_free,
                  "an atomic setting is stored as its plain value");
    using type = V;
};

// A setting's address as a value pointer, checked against the storage of the
// row's type when the program is built.
template <UINT32 TYPE, class W>
void* checked_value(W* value)
{
    using V = typename setting_storage<W>::type;
    // The mask strips flags such as PARAM_TYPE_LOCKED, so a read-only Bool row goes through the
    // same Bool check as an editable one.
    constexpr UINT32 type = TYPE & PARAM_TYPE_MASK;
    if constexpr (type == param_type::Bool)
        static_assert(std::is_integral_v<V> && sizeof(V) == 1, "a Bool row takes a byte");
    else if constexpr (type == param_type::Fp32)
        static_assert(std::is_same_v<V, FLOAT32>, "an Fp32 row takes a float");
    else if constexpr (type == param_type::String)
        static_assert(std::is_same_v<V, o_str>, "a String row takes an o_str");
    else
        static_assert(std::is_integral_v<V> && sizeof(V) == 4, "this row takes a 32-bit integer");
    // The setting's type is lost here, since rows store void*. The assertions above are therefore
    // the last point where a mismatch, such as a float behind an Int32 row, can be caught.
    // Signedness is not checked: INT32 and UINT32 both pass the 32-bit test.
    return value;
}

// The implicit conversion compiles only for classes derived from c_obj_ui, whose full definition
// must be included above. It also adjusts the address where the base needs it, and null stays
// null.
template <class T>
c_obj_ui* as_obj(T* obj)
{
    return obj;
}

// The row shows a copy of the name, not the live pointer, so it is as recent as the last
// param_attach or update_info. A null name becomes an empty text.
void refresh_param_nb_max_class()
{
    param_nb_max_class_text.set(c_obj_ui::param_nb_max_class ? c_obj_ui::param_nb_max_class : "");
}

// ------------------------------------------------------------------ table

#define PREF_BOOL(name, ina, value) \
    PREF_ROW(param_type::Bool, name, (ina) ? 0 : 1, ina, 0, 1, nullptr, value)
// The forms ending in _R add PARAM_TYPE_LOCKED and give zero for both def and ina. These zeros are
// placeholders, as a read-only row gets no start value.
#define PREF_BOOL_R(name, value) PREF_ROW(param_type::Bool | PARAM_TYPE_LOCKED, name, 0, 0, 0, 1, nullptr, value)
#define PREF_INT(name, def, ina, min, max, value) PREF_ROW(param_type::Int32, name, def, ina, min, max, nullptr, value)
#define PREF_INT_R(name, value) \
    PREF_ROW(param_type::Int32 | PARAM_TYPE_LOCKED, name, 0, 0, I32_MIN, I32_MAX, nullptr, value)
#define PREF_UINT_R(name, value) \
    PREF_ROW(param_type::UInt32 | PARAM_TYPE_LOCKED, name, 0, 0, 0, U32_MAX, nullptr, value)
#define PREF_FP(name, def, ina, min, max, value) PREF_ROW(param_type::Fp32, name, def, ina, min, max, nullptr, value)
#define PREF_FP_R(name, value) \
    PREF_ROW(param_type::Fp32 | PARAM_TYPE_LOCKED, name, 0, 0, -F32_MAX, F32_MAX, nullptr, value)
// The list of texts travels in the options column, and the numeric columns stay at zero.
#define PREF_STR(name, texts, value) PREF_ROW(param_type::String, name, 0, 0, 0, 0, texts, value)
#define PREF_STR_R(name, value) PREF_ROW(param_type::String | PARAM_TYPE_LOCKED, name, 0, 0, 0, 0, nullptr, value)

// The descriptions, built once when the program starts.
#define PREF_ROW(type, name, def, ina, min, max, options, value) {(type), name, def, ina, min, max, nullptr, options},
// For the description table the object is dropped, so the row looks like a plain one. The link
// itself is made in param_attach, where this macro is defined again.
#define PREF_ROW_LINK(type, name, def, ina, min, max, options, value, object) \
    PREF_ROW(type, name, def, ina, min, max, options, value)
// A group has no setting behind it: its count sits in the def column, and it is kept out of the
// saved file.
#define PREF_GROUP(name, count, group_type) {(group_type) | PARAM_TYPE_NOT_SAVED, name, count, 0, 0, 0},
#define PREF_LINK(name, object) {param_type::None | PARAM_TYPE_NOT_SAVED, name, 0, 0, 0, 0},

// The row list is expanded twice: here into descriptions, and in param_attach into addresses.
// PREF_BOOL, PREF_INT and the like stay defined and expand to whichever PREF_ROW is current, so
// both passes give the same rows in the same order. Add a row in pref_rows.h, never in one pass
// alone.
const c_param_def pref_params[] = {
#include "files/pref_rows.h"
};

#undef PREF_ROW
#undef PREF_ROW_LINK
#undef PREF_GROUP
#undef PREF_LINK

// The constructor passes PARAM_NB as the table's length and param_attach relies on it as well, so
// PARAM_NB must change together with the row list.
static_assert(sizeof(pref_params) / sizeof(pref_params[0]) == c_pref::PARAM_NB, "the preferences have 275 rows");

}  // namespace

// ------------------------------------------------------------------ object

c_factory_base* c_pref::get_factory()
{
    // Built on the first call, after the parent's factory that it takes as an argument, so the
    // order in which source files are initialised doesn't matter.
    static c_factory<c_pref> factory("pref", c_obj_ui::get_factory(), "Preferences", "pref", nullptr);
    return &factory;
}

c_pref::c_pref(c_factory_base* factory) : c_obj_ui(factory)
{
    // A second preferences object leaves the first one registered. Both would still bind to the
    // same settings.
    if (instance == nullptr)
        instance = this;
    param_init_with(pref_params, PARAM_NB);
}

c_pref::~c_pref()
{
    // Only the registered object clears the pointer. When it ends, no other living c_pref takes
    // its place.
    if (instance == this)
        instance = nullptr;
}

INT32 c_pref::load_do_after(C_PCHAR)
{
    // The rows point straight at the settings, so loaded values are already in place and need no
    // copying.
    return 0;
}

void c_pref::param_attach()
{
    // Without a full set of rows the indexes used below would run past the array, so nothing is
    // bound at all.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    refresh_param_nb_max_class();
    // Counts rows in step with pref_params. Each macro below must advance it exactly once, or the
    // rows that follow get the settings of their neighbours.
    INT32 i = 0;
    // The row keeps the raw address, so a setting must outlive the row or be bound again before
    // the row is next used.
    auto bind = [this](INT32 index, void* value) { _params.get_param(index)->value = value; };
    auto link = [this](INT32 index, c_obj_ui* obj) { _params.get_param(index)->attach_obj(obj); };

#define PREF_ROW(type, name, def, ina, min, max, options, value) bind(i++, checked_value<(type)>(value));
// Both calls work on the same row: link uses i as it stands, and bind then moves on. With i at 10,
// the object and the value both go to row 10, and the next row is 11.
#define PREF_ROW_LINK(type, name, def, ina, min, max, options, value, object) \
    link(i, as_obj(object));                                                   \
    bind(i++, checked_value<(type)>(value));
// Nothing to bind, but the group still takes up an index.
#define PREF_GROUP(name, count, group_type) i++;
#define PREF_LINK(name, object) link(i++, as_obj(object));

#include "files/pref_rows.h"

#undef PREF_ROW
#undef PREF_ROW_LINK
#undef PREF_GROUP
#undef PREF_LINK
}

void c_pref::update_info()
{
    if (c_display_info::instance)
        c_display_info::instance->update();
    // Read once, so that the three flags describe the same moment even if key_modifiers changes in
    // between.
    const UINT32 keys = key_modifiers;
    ctrl = (keys & KEY_MODIFIER_CTRL) ? 1 : 0;
    shift = (keys & KEY_MODIFIER_SHIFT) ? 1 : 0;
    alt = (keys & KEY_MODIFIER_ALT) ? 1 : 0;
    // One-way copy: a value written to fullscreen elsewhere is replaced at the next update_info
    // and doesn't change the window by itself.
    fullscreen = app_window_fullscreen;
    refresh_param_nb_max_class();
}

// ------------------------------------------------------------------ masters

namespace {

// The slot is taken by reference, so the new object lands in the class's own instance pointer, and
// its type selects the class to create. A filled slot is left alone, which lets init_masters run
// again without making duplicates.
template <class T>
void master_create(T*& slot, c_obj_ui* node)
{
    if (slot == nullptr)
        slot = c_obj_ui::obj_new<T>(node);
}

// The environment's own rule: a master that never read its file keeps it.
void master_save(c_obj_ui* obj, const o_str& base)
{
    qvk_env::save_obj_file(obj, base);
}

// A master that was not created is skipped. No result is looked at, so one file that fails to load
// doesn't keep the remaining masters from loading.
void master_load(c_obj_ui* obj, const o_str& base)
{
    if (obj)
        c_obj_ui::load_from_file(obj, base.c_str());
}

}  // namespace

void c_pref::init_masters()
{
    ::print_debug("%s() Begin", "c_pref::init_masters");
    c_obj_ui* node = c_root::pref_node();
    master_create(c_file_master::instance, node);
    master_create(g_speed_master, node);
    master_create(c_img_master::instance, node);
    master_create(c_shader_master::instance, node);
    master_create(c_power_master::instance, node);
    master_create(c_display_info::instance, node);
    master_create(c_compute_master::instance, node);
    master_create(c_tex_video_master::instance, node);
    master_create(c_texture_flux_master::instance, node);
    master_create(c_print_master::instance, node);
    master_create(c_xps::instance, node);
    // The second object of the same class, with its own slot. Sharing a class means sharing a file
    // extension, which is why saving and loading give it a different base name.
    master_create(c_xps::instance_off, node);
    master_create(c_master_boid::instance, node);
    master_create(c_bdd_line_3d_master::instance, node);
    ::print_debug("%s() Done", "c_pref::init_masters");
}

void c_pref::save_masters(o_str& base)
{
    ::print_debug("%s() Begin", "c_pref::save_masters");
    master_save(c_shader_master::instance, base);
    master_save(c_power_master::instance, base);
    master_save(c_display_info::instance, base);
    master_save(c_compute_master::instance, base);
    master_save(c_tex_video_master::instance, base);
    master_save(c_texture_flux_master::instance, base);
    master_save(c_print_master::instance, base);
    master_save(c_xps::instance, base);
    // With the base "default", this object is saved under "default.out", so it can't overwrite the
    // file of c_xps::instance written just before. The extension must be cut again at once, or the
    // masters below would be saved under the longer name too.
    base.add_ext("out");
    master_save(c_xps::instance_off, base);
    base.cut_ext();
    master_save(c_master_boid::instance, base);
    master_save(c_bdd_line_3d_master::instance, base);
    // This object and the next are not made by init_masters: their subsystems fill in pref_links,
    // and an entry may still be null.
    master_save(pref_links.multitouch, base);
    master_save(pref_links.bdd_ui_pref, base);
    master_save(c_img_master::instance, base);
    master_save(g_speed_master, base);
    master_save(c_file_master::instance, base);
    ::print_debug("%s() Done", "c_pref::save_masters");
}

void c_pref::load_masters(o_str& base)
{
    ::print_debug("%s() Begin", "c_pref::load_masters");
    // The file, speed and image masters are loaded first, whereas save_masters writes them last. A
    // master added to one list needs an entry in the other.
    master_load(c_file_master::instance, base);
    master_load(g_speed_master, base);
    master_load(c_img_master::instance, base);
    master_load(c_shader_master::instance, base);
    master_load(c_power_master::instance, base);
    master_load(c_display_info::instance, base);
    master_load(c_compute_master::instance, base);
    master_load(c_tex_video_master::instance, base);
    master_load(c_texture_flux_master::instance, base);
    master_load(c_print_master::instance, base);
    master_load(c_xps::instance, base);
    // Must match the name built in save_masters, or the second XPS object would read the first
    // one's file.
    base.add_ext("out");
    master_load(c_xps::instance_off, base);
    base.cut_ext();
    master_load(c_master_boid::instance, base);
    master_load(c_bdd_line_3d_master::instance, base);
    master_load(pref_links.multitouch, base);
    master_load(pref_links.bdd_ui_pref, base);
    ::print_debug("%s() Done", "c_pref::load_masters");
}

// ------------------------------------------------------------------ triggers

void c_pref::do_triggers()
{
    // Action 0: print the modules loaded in the process.
    struct trigger {
        // Points at the live request flag, so the constant table can be built once and still see
        // each new request.
        bool* flag;
        INT32 action;
    };
    // Table order is the order of execution: if fullscreen_flip_trig and window_push_trig are both
    // set, action 14 runs before action 173.
    static const trigger triggers[] = {
        {&image_save_trig, 133},        {&dll_print_trig, 0},           {&fullscreen_set_trig, 13},
        {&fullscreen_flip_trig, 14},    {&window_push_trig, 173},       {&window_pop_trig, 174},
        {&window_set_notopmost_trig, 175}, {&window_set_topmost_trig, 176}, {&console_push_trig, 177},
        {&console_pop_trig, 178},       {&console_minimize_trig, 179},  {&console_restore_trig, 180},
    };
    for (const trigger& t : triggers) {
        // The flag is cleared before its action runs, so a request that the action raises again
        // for itself survives until the next call instead of being wiped. A request raised for a
        // later entry is still served in this pass.
        if (!*t.flag)
            continue;
        *t.flag = false;
        if (t.action == 0)
            print_loaded_modules();
        else
            do_action(t.action);
    }
    // Runs on every call, whether or not a trigger was set, and after the triggers, so it sees the
    // effects of their actions.
    if (c_print_master::instance)
        c_print_master::instance->update();
}
