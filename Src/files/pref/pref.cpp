// The preferences object: its descriptions, built from the rows list, the
// masters' creation, saving and loading through their entries, and the hooks
// by which the program's start binds the rows to the settings of the upper
// folders. View thread only.
#include "files/pref/pref.h"
#include "files/pref/pref_row_macros.h"

#include "base/o_str.h"
#include "base/print.h"
#include "files/file_master.h"
#include "files/pref/pref_own.h"
#include "object/speed.h"
#include "files/ui_settings.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"

pref_link_objects pref_links;
pref_service_hooks pref_services;
pref_master_entry pref_masters[static_cast<INT32>(pref_master::count)];
c_pref* c_pref::instance = nullptr;

namespace {

// Limits of the rows that take the whole range of their type.
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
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

// ------------------------------------------------------------------ table

// The descriptions, built once when the program starts.
#define PREF_ROW(type, name, def, ina, min, max, options, value) {(type), name, def, ina, min, max, nullptr, options},
#define PREF_ROW_LINK(type, name, def, ina, min, max, options, value, object) \
    PREF_ROW(type, name, def, ina, min, max, options, value)
#define PREF_GROUP(name, count, group_type) {(group_type) | PARAM_TYPE_NOT_SAVED, name, count, 0, 0, 0},
#define PREF_LINK(name, object) {param_type::None | PARAM_TYPE_NOT_SAVED, name, 0, 0, 0, 0},

const c_param_def pref_params[] = {
#include "files/pref/pref_rows.h"
};

#undef PREF_ROW
#undef PREF_ROW_LINK
#undef PREF_GROUP
#undef PREF_LINK

static_assert(sizeof(pref_params) / sizeof(pref_params[0]) == c_pref::PARAM_NB, "the preferences have 275 rows");

}  // namespace

// ------------------------------------------------------------------ object

c_factory_base* c_pref::get_factory()
{
    static c_factory<c_pref> factory("pref", c_obj_ui::get_factory(), "Preferences", "pref", nullptr);
    return &factory;
}

c_pref::c_pref(c_factory_base* factory) : c_obj_ui(factory)
{
    if (instance == nullptr)
        instance = this;
    param_init_with(pref_params, PARAM_NB);
}

c_pref::~c_pref()
{
    if (instance == this)
        instance = nullptr;
}

INT32 c_pref::load_do_after(C_PCHAR)
{
    return 0;
}

void c_pref::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    if (pref_services.rows_bind) {
        pref_services.rows_bind(*this);
        return;
    }
    // No binder plugged: each row keeps its value in the object.
    if (pref_own_value* own = pref_own_values(_own, PARAM_NB))
        for (INT32 i = 0; i < PARAM_NB; ++i)
            row_bind(i, pref_own_value_of(own[i], static_cast<UINT32>(pref_params[i].type)));
}

void c_pref::row_bind(INT32 index, void* value)
{
    _params.get_param(index)->value = value;
}

void c_pref::row_link(INT32 index, c_obj_ui* obj)
{
    _params.get_param(index)->attach_obj(obj);
}

void c_pref::update_info()
{
    if (pref_services.info_update)
        pref_services.info_update(*this);
    const UINT32 keys = key_modifiers;
    ctrl = (keys & KEY_MODIFIER_CTRL) ? 1 : 0;
    shift = (keys & KEY_MODIFIER_SHIFT) ? 1 : 0;
    alt = (keys & KEY_MODIFIER_ALT) ? 1 : 0;
}

// ------------------------------------------------------------------ masters

namespace {

template <class T>
void master_create(T*& slot, c_obj_ui* node)
{
    if (slot == nullptr)
        slot = c_obj_ui::obj_new<T>(node);
}

c_obj_ui* master_of(pref_master which)
{
    const pref_master_entry& entry = pref_masters[static_cast<INT32>(which)];
    return entry.get ? entry.get() : nullptr;
}

// The environment's own rule: a master that never read its file keeps it.
void master_save(c_obj_ui* obj, const o_str& base)
{
    if (pref_services.master_save) {
        pref_services.master_save(obj, base);
        return;
    }
    if (obj)
        c_obj_ui::save_to_file(obj, base.c_str(), obj->get_file_ext());
}

void master_save(pref_master which, const o_str& base)
{
    master_save(master_of(which), base);
}

void master_load(c_obj_ui* obj, const o_str& base)
{
    if (obj)
        c_obj_ui::load_from_file(obj, base.c_str());
}

void master_load(pref_master which, const o_str& base)
{
    master_load(master_of(which), base);
}

// The masters saved and loaded in one run, in order; the XPS object that
// follows is saved under the base name ".out".
constexpr pref_master masters_run_a[] = {pref_master::shader,   pref_master::power,    pref_master::display_info,
                                         pref_master::compute,  pref_master::tex_video, pref_master::texture_flux,
                                         pref_master::print,    pref_master::xps};
constexpr pref_master masters_run_b[] = {pref_master::boid, pref_master::line_3d};

}  // namespace

void c_pref::init_masters()
{
    ::print_debug("%s() Begin", "c_pref::init_masters");
    c_obj_ui* node = c_root::pref_node();
    master_create(c_file_master::instance, node);
    master_create(g_speed_master, node);
    for (const pref_master_entry& entry : pref_masters)
        if (entry.create)
            entry.create(node);
    ::print_debug("%s() Done", "c_pref::init_masters");
}

void c_pref::save_masters(o_str& base)
{
    ::print_debug("%s() Begin", "c_pref::save_masters");
    for (pref_master which : masters_run_a)
        master_save(which, base);
    base.add_ext("out");
    master_save(pref_master::xps_off, base);
    base.cut_ext();
    for (pref_master which : masters_run_b)
        master_save(which, base);
    master_save(pref_links.multitouch, base);
    master_save(pref_links.bdd_ui_pref, base);
    master_save(pref_master::image, base);
    master_save(g_speed_master, base);
    master_save(c_file_master::instance, base);
    ::print_debug("%s() Done", "c_pref::save_masters");
}

void c_pref::load_masters(o_str& base)
{
    ::print_debug("%s() Begin", "c_pref::load_masters");
    master_load(c_file_master::instance, base);
    master_load(g_speed_master, base);
    master_load(pref_master::image, base);
    for (pref_master which : masters_run_a)
        master_load(which, base);
    base.add_ext("out");
    master_load(pref_master::xps_off, base);
    base.cut_ext();
    for (pref_master which : masters_run_b)
        master_load(which, base);
    master_load(pref_links.multitouch, base);
    master_load(pref_links.bdd_ui_pref, base);
    ::print_debug("%s() Done", "c_pref::load_masters");
}

// ------------------------------------------------------------------ triggers

void c_pref::poll_triggers()
{
    if (pref_services.triggers_do)
        pref_services.triggers_do();
}
