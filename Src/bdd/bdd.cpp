// The module base (bdd.h): construction and destruction with the class
// branch and the shared empty module, the base's non-virtual helpers, its
// neutral module operations, and the empty module's class. View thread only.
#include "bdd/bdd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "base/clock.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_class_branch.h"
#include "draw/shapes.h"
#include "files/file.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/obj_lookup_hidden.h"
#include "object/obj_ref.h"
#include "object/param.h"

bdd_layer_services bdd_layer_service;
bdd_edit_services bdd_edit_service;
bdd_pick_services bdd_pick_service;

c_bdd::state c_bdd::g;
c_obj_link<c_obj_ui>& c_bdd::cur = c_bdd::g.cur;
c_obj_link<c_obj_ui>& c_bdd::lua_cur = c_bdd::g.lua_cur;
c_obj_link<c_obj_ui>& c_bdd::ui = c_bdd::g.ui;
c_obj_link<c_obj_ui>& c_bdd::multiple_src = c_bdd::g.multiple_src;
c_bdd*& c_bdd::empty = c_bdd::g.empty;
bool update_pass = true;

bool bdd_map_state::same_as(const bdd_map_state& o) const
{
    // A source grid module always asks for new coordinates.
    if (source || o.source)
        return false;
    if (flip_uv != o.flip_uv || mirror_u != o.mirror_u || mirror_v != o.mirror_v || hexa != o.hexa)
        return false;
    for (int k = 0; k < 4; ++k)
        if (!(corners[k] == o.corners[k]))
            return false;
    if (hexa)
        for (int k = 0; k < 5; ++k)
            if (!(hexa_values[k] == o.hexa_values[k]))
                return false;
    return true;
}

// ------------------------------------------------------------ bounding box

void bdd_bounding_box::update_radius()
{
    radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
}

void bdd_bounding_box::draw() const
{
    const INT32 mode = GOL::bounding_box_force;
    FLOAT32 a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        const FLOAT32 h = (mode == 1 || mode == 2) ? radius : half[i];
        a[i] = center[i] - h;
        b[i] = center[i] + h;
    }
    draw_box(a[0], a[1], a[2], b[0], b[1], b[2]);
}

// ------------------------------------------------------------ life

c_factory_base* c_bdd::get_factory()
{
    static c_factory_abstract<c_bdd> factory("bdd", c_obj_ui::get_factory(), "Bdd", nullptr, nullptr);
    return &factory;
}

c_bdd::c_bdd(c_factory_base* factory) : c_obj_ui(factory)
{
    draw_before_on = false;
    // What a module's update and draw hold (its arrays, its lists) a second
    // update or draw would change under them: neither is entered again
    // while one runs, whatever asks (c_obj_script_depth).
    _script_depth_max = 1;
    if (get_factory()->nb_obj != 1)
        return;
    // The class branch is made with the first module alive. A module
    // deleted under a step leaves the count at once but is destroyed at
    // the step's end: the branch made before it may still be there.
    if (g.branch == nullptr)
        g.branch = new (std::nothrow) c_param_class_branch_bdd();
    param_class_branch_modules = bdd_class_branch_rows();
    if (g.branch)
        g.branch->rebuild();
    // The first module alive may be the shared empty module itself.
    if (factory == c_bdd_empty::get_factory()) {
        g.empty = this;
        obj_lookup_hide(this);
    } else if (new (std::nothrow) c_bdd_empty() == nullptr)
        ::print_error("%s() can't allocate object", "c_bdd::c_bdd");
}

namespace {
std::vector<c_bdd*>& blob_receivers()
{
    static std::vector<c_bdd*> list;
    return list;
}
}  // namespace

void c_bdd::blob_receiver_sign(c_bdd* receiver, bool in)
{
    std::vector<c_bdd*>& list = blob_receivers();
    const auto at = std::find(list.begin(), list.end(), receiver);
    if (in && at == list.end())
        list.push_back(receiver);
    else if (!in && at != list.end())
        list.erase(at);
}

void c_bdd::add_source(c_bdd*)
{
    not_implemented("c_bdd::add_source");
}

UINT32 c_bdd::blob_tracker_id = 0;

c_bdd* c_bdd::blob_target_of(UINT32 id)
{
    if (!obj_id_is_live(id))
        return nullptr;
    return static_cast<c_bdd*>(obj_table_get_id(id));
}

c_bdd* c_bdd::blob_target_sign_in(const o_str& name, UINT32& id)
{
    if (name.c_str()[0] == 0) {
        id = 0;
        return nullptr;
    }
    c_bdd* target = blob_target_of(id);
    if (target == nullptr || target->_root == nullptr || std::strcmp(target->_name_symbo.c_str(), name.c_str()) != 0) {
        c_obj_ui* found = find_in_tree_up("bdd_blob", name.c_str(), nullptr);
        target = found ? static_cast<c_bdd*>(found) : nullptr;
    }
    id = target ? target->_id : 0;
    if (target)
        target->add_source(this);
    return target;
}

void c_bdd::forget_source(c_bdd*)
{
}

void c_bdd::take_blob(INT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32)
{
    not_implemented("c_bdd::take_blob");
}

c_bdd::~c_bdd()
{
    for (c_bdd* receiver : std::vector<c_bdd*>(blob_receivers()))
        if (receiver != this)
            receiver->forget_source(this);
    if (g.empty == this)
        g.empty = nullptr;
    if (g.edited.erase(this))
        std::erase(g.edited_list, this);
    if (bdd_edit_service.gone)
        bdd_edit_service.gone(this);
    // The last module alive takes the branch with it; a module retired
    // under a step has left the count already.
    if (get_factory()->nb_obj == (is_retired() ? 0 : 1)) {
        delete g.branch;
        g.branch = nullptr;
    }
}

c_bdd* c_bdd::ensure_base()
{
    if (g.empty == nullptr)
        new (std::nothrow) c_bdd_empty();  // publishes itself
    if (g.empty == nullptr)
        ::print_error("%s() can't allocate object", "c_bdd::ensure_base");
    return g.empty;
}

void c_bdd::release_base()
{
    delete g.empty;
    g.empty = nullptr;
}

void c_bdd::c_init()
{
    if (g.ring_base != 0) {
        ::print_error("%s() already called, the display lists are reserved", "c_bdd::c_init");
        return;
    }
    const UINT32 base = qgl::glGenLists(8);
    if (base == 0) {
        // A context without display lists (a core profile) refuses the call;
        // the refusal is told here, not left for the next error check.
        for (int i = 0; i < 8 && qgl::glGetError() != GL_NO_ERROR; ++i) {
        }
        debug_break("glGenLists() didn't generate list");
        return;
    }
    g.ring_base = g.ring_next = base;
}

INT32 c_bdd::class_count()
{
    return g.branch ? g.branch->get_nb() : 0;
}

c_factory_base* c_bdd::class_at(INT32 i)
{
    return g.branch ? g.branch->get_class_factory(i) : nullptr;
}

// ------------------------------------------------------------ layer and rows

c_obj_ui* c_bdd::get_layer() const
{
    c_obj_ui* parent = _root;
    if (parent == nullptr || parent->_factory == nullptr)
        return nullptr;
    C_PCHAR name = parent->_factory->class_name.c_str();
    return param_text_equal_no_case(name, "layer") ? parent : nullptr;
}

namespace {

// Row k of the object (k counted from 1, the header being 0).
c_param* row_at(c_obj_ui* obj, INT32 k)
{
    return (obj->_params.data && k < obj->_params.nb + 1 && k >= 1) ? obj->_params.get_param(k - 1) : nullptr;
}

// Binds row k of the module to the layer's model selector (which = 0) or
// multiple mode (which = 1), with the layer's node of that kind attached;
// without a layer the row is unbound and detached. The value lives in the
// layer: the row reads its default once the layer is gone.
void bind_layer_row(c_obj_ui* module, c_obj_ui* layer, INT32 k, INT32 which)
{
    c_param* p = row_at(module, k);
    if (p == nullptr)
        return;
    void *use_model = nullptr, *use_multiple = nullptr;
    c_obj_ui *model = nullptr, *multiple = nullptr;
    if (layer && bdd_layer_service.standard_rows &&
        bdd_layer_service.standard_rows(layer, &use_model, &use_multiple, &model, &multiple)) {
        p->bind_value_in(layer, which == 0 ? use_model : use_multiple);
        p->attach_obj(which == 0 ? model : multiple);
    } else {
        p->bind_value_in(nullptr, nullptr);
        p->attach_obj(nullptr);
    }
}

}  // namespace

INT32 c_bdd::attach_name_param()
{
    if (c_param* p = row_at(this, 1))
        p->value = &_name_symbo;
    return 1;
}

INT32 c_bdd::attach_layer_params()
{
    attach_name_param();
    c_obj_ui* layer = get_layer();
    bind_layer_row(this, layer, 2, 0);
    bind_layer_row(this, layer, 3, 1);
    return 3;
}

void c_bdd::attach_model_param(INT32* position)
{
    if (position == nullptr)
        return;
    bind_layer_row(this, get_layer(), *position + 1, 0);
    ++*position;
}

void c_bdd::param_attach()
{
    param_bind();
}

c_obj_ui* c_bdd::find_module(c_obj_ui* start, C_PCHAR name, c_obj_ui* candidate)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    if (std::strcmp(name, "prev") == 0) {
        c_obj_ui* layer = nullptr;
        if (start)
            layer = start->get_up_by_class("layer");
        return (layer && bdd_layer_service.prev_module) ? bdd_layer_service.prev_module(layer) : nullptr;
    }
    if (candidate && candidate->_root && std::strcmp(candidate->_name_symbo.c_str(), name) == 0)
        return candidate;
    return find_bdd_by_name(start, name);
}

void c_bdd::draw_point_marker(const FLOAT32* p, FLOAT32 size)
{
    qgl::glBegin(GL_POINTS);
    qgl::glVertex3fv(p);
    qgl::glEnd();
    if (size <= 0)
        return;
    const FLOAT64 t = 2 * clock_seconds_since_start();
    const FLOAT32 f = static_cast<FLOAT32>(t - std::floor(t));
    const FLOAT32 h = f * size * 0.5f;
    const FLOAT32 v[12] = {p[0] - h, p[1] - h, p[2], p[0] + h, p[1] + h, p[2],
                           p[0] - h, p[1] + h, p[2], p[0] + h, p[1] - h, p[2]};
    if (GOL::vertex_call_avoid) {
        GOL::client_state(GL_VERTEX_ARRAY, true);
        qgl::glVertexPointer(3, GL_FLOAT, 0, v);
        qgl::glDrawArrays(GL_LINES, 0, 4);
        GOL::client_state(GL_VERTEX_ARRAY, false);
    } else {
        qgl::glBegin(GL_LINES);
        for (int k = 0; k < 4; ++k)
            qgl::glVertex3fv(v + 3 * k);
        qgl::glEnd();
    }
}

// ------------------------------------------------------------ editing

void c_bdd::register_ui_edit(c_bdd* module)
{
    if (module && g.edited.insert(module).second) {
        g.edited_list.push_back(module);
        if (bdd_edit_service.registered)
            bdd_edit_service.registered(module);
    }
}

void c_bdd::clear_ui_edit()
{
    g.edited.clear();
    g.edited_list.clear();
}

c_bdd* c_bdd::find_ui_target()
{
    for (auto it = g.edited_list.rbegin(); it != g.edited_list.rend(); ++it)
        if ((*it)->ui_is_over())
            return *it;
    return nullptr;
}

bool c_bdd::dispatch_key(INT32 key, UINT8 key_state, INT32 a, INT32 b, INT32 c)
{
    for (auto it = g.edited_list.rbegin(); it != g.edited_list.rend(); ++it)
        if ((*it)->do_key(key, key_state, a, b, c))
            return true;
    return false;
}

void c_bdd::release_ui_edit()
{
    for (auto it = g.edited_list.rbegin(); it != g.edited_list.rend(); ++it)
        (*it)->set_ui_intercept(false);
}

void c_bdd::toggle_ui_intercept()
{
    if (c_bdd* m = dynamic_cast<c_bdd*>(g.ui.get())) {
        const bool was = m->is_ui_intercept(0, 0, 0);
        m->set_ui_intercept(!was);
        if (!was)
            return;
    }
    release_ui_edit();
}

bool c_bdd::wants_normals()
{
    return bdd_layer_service.wants_normals && bdd_layer_service.wants_normals();
}

bool c_bdd::needs_normals()
{
    return bdd_layer_service.needs_normals && bdd_layer_service.needs_normals();
}

void c_bdd::save_obj_vertices(FILE* file, const FLOAT32* xyz, INT32 count)
{
    if (file == nullptr || xyz == nullptr)
        return;
    for (INT32 i = 0; i < count; ++i)
        std::fprintf(file, "v %f %f %f\n", xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
}

// ------------------------------------------------------------ operations

namespace {

// A caller may ask a missing method once per point: the line is printed
// once per method and object, then counted.
c_print_repeat& not_implemented_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_not_implemented(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

void c_bdd::not_implemented(C_PCHAR name)
{
    const std::string site = std::string(name) + " " + std::to_string(_id);
    if (not_implemented_repeat().admit(site, tell_not_implemented, std::string("method ") + name + "() not implemented"))
        print_error("method %s() not implemented", name);
}

void c_bdd::update()
{
    // A layer whose module has no update of its own (the shared empty
    // module of a layer without a class, or one naming a class it cannot
    // hold, or a class that only registers its parameters) draws nothing:
    // said at each update, naming the layer and the class; the print layer
    // counts the repeats.
    C_PCHAR where = get_print_where();
    const std::string layer = where ? where : "";
    print_debug("%s() call with bdd_empty (layer \"%s\", class %s)", "c_bdd::update", layer.c_str(),
                get_class_name());
}

void c_bdd::draw()
{
}

void c_bdd::draw_cell(FLOAT32 size)
{
    constexpr FLOAT32 R = 1.7320508f;
    static const FLOAT32 A[3] = {R, R, R}, B[3] = {R, -R, -R}, C[3] = {-R, R, -R}, D[3] = {-R, -R, R};
    qgl::glPushMatrix();
    GOL::push_matrix();
    const FLOAT32 s = size * 0.865f;
    if (s != 1.f)
        GOL::scalef(s, s, s);
    draw_flat_triangle(B, C, D);
    draw_flat_triangle(D, C, A);
    draw_flat_triangle(C, B, A);
    draw_flat_triangle(A, B, D);
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

void c_bdd::alloc()
{
    print_debug("%s() call with bdd_empty", "c_bdd::alloc");
}

void c_bdd::dealloc()
{
    print_debug("%s() call with bdd_empty", "c_bdd::dealloc");
}

INT32 c_bdd::get_point_dataset_nb()
{
    not_implemented("c_bdd::get_point_dataset_nb");
    return 0;
}

bool c_bdd::set_point_dataset(INT32)
{
    not_implemented("c_bdd::set_point_dataset");
    return false;
}

INT32 c_bdd::get_point_nb()
{
    not_implemented("c_bdd::get_point_nb");
    return 0;
}

void c_bdd::set_point_nb(INT32)
{
    not_implemented("c_bdd::set_point_nb");
}

FLOAT32* c_bdd::get_points()
{
    not_implemented("c_bdd::get_points");
    return nullptr;
}

void c_bdd::erase_points()
{
    not_implemented("c_bdd::erase_points");
}

FLOAT32* c_bdd::get_point_pt(INT32)
{
    not_implemented("c_bdd::get_point_pt");
    return nullptr;
}

bool c_bdd::get_point(FLOAT32* xyz, INT32 index)
{
    const FLOAT32* p = get_point_pt(index);
    for (int k = 0; k < 3; ++k)
        xyz[k] = p ? p[k] : 0.f;
    return p != nullptr;
}

bool c_bdd::set_point(INT32 index, const FLOAT32* xyz)
{
    // The module's own get_point_pt decides for any number (a null module
    // has one point whatever the number, a grid wraps it): null stores
    // nothing.
    FLOAT32* p = get_point_pt(index);
    if (p == nullptr)
        return false;
    for (int k = 0; k < 3; ++k)
        p[k] = xyz[k];
    return true;
}

INT32 c_bdd::get_point_and_id(FLOAT32* xyz, INT32 index)
{
    return get_point(xyz, index) ? index : 0;
}

bool c_bdd::copy_points(FLOAT32* xyz, INT32 count)
{
    if (get_point_nb() < count)
        return false;
    for (INT32 i = 0; i < count; ++i)
        get_point(xyz + 3 * i, i);
    return true;
}

FLOAT32* c_bdd::get_normals()
{
    not_implemented("c_bdd::get_normals");
    return nullptr;
}

INT32 c_bdd::get_segment_nb()
{
    not_implemented("c_bdd::get_segment_nb");
    return 0;
}

void* c_bdd::get_segments()
{
    not_implemented("c_bdd::get_segments");
    return nullptr;
}

void c_bdd::get_segment(FLOAT32* start, FLOAT32* end, INT32)
{
    not_implemented("c_bdd::get_segment");
    for (int k = 0; k < 3; ++k)
        start[k] = end[k] = 0.f;
}

void c_bdd::set_color(INT32, const FLOAT32*)
{
    not_implemented("c_bdd::set_color");
}

void c_bdd::use_color(const INT32*, INT32)
{
    not_implemented("c_bdd::use_color");
}

void c_bdd::set_color_map(INT32, INT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32)
{
    not_implemented("c_bdd::set_color_map");
}

void c_bdd::use_color_map(const INT32*, INT32)
{
    not_implemented("c_bdd::use_color_map");
}

void c_bdd::transfer_blobs_to(c_bdd*, C_PCHAR)
{
    print_debug("%s() unimplemented for class %s", "c_bdd::transfer_blobs_to", get_class_name());
}

bool c_bdd::get_random_point(FLOAT32* xyz, FLOAT32)
{
    xyz[0] = xyz[1] = xyz[2] = 0.f;
    return false;
}

bool c_bdd::get_random_point_and_velocity(FLOAT32* xyz, FLOAT32* velocity, FLOAT32 time)
{
    velocity[0] = velocity[1] = velocity[2] = 0.f;
    return get_random_point(xyz, time);
}

bool c_bdd::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time)
{
    speed[0] = speed[1] = speed[2] = 0.f;
    return get_random_point(xyz, time);
}

bool c_bdd::intersect_ray(const FLOAT32*, const FLOAT32*, FLOAT32*)
{
    return false;
}

INT32 c_bdd::load_data(C_PCHAR)
{
    not_implemented("load_data");
    return -2;
}

void c_bdd::save_obj_file(FILE*)
{
    not_implemented("save_obj_file");
}

void c_bdd::save_obj_file(const o_str& fname)
{
    FILE* file = c_file::FOPEN(fname, "wt");
    if (file == nullptr) {
        ::print_error("In c_bdd::save_obj_file() Can't open file : %s", fname.c_str());
        return;
    }
    std::fprintf(file, "# %s written by Quorvel\n\n", get_class_name());
    save_obj_file(file);
    c_file::FCLOSE(file);
}

void c_bdd::save_obj_file_points(FILE*)
{
    not_implemented("save_obj_file_points");
}

void c_bdd::save_obj_file_normals(FILE*)
{
    not_implemented("save_obj_file_normals");
}

bool c_bdd::do_key(INT32, UINT8, INT32, INT32, INT32)
{
    return false;
}

bool c_bdd::ui_mouse_down(FLOAT64& x, FLOAT64& y)
{
    x = 0;
    y = 0;
    return false;
}

// ------------------------------------------------------------ empty module

c_factory_base* c_bdd_empty::get_factory()
{
    static c_factory<c_bdd_empty> factory("bdd_empty", c_bdd::get_factory(), "Bdd empty", "bdd_empty",
                                          "sub_menu=\"Internal\";");
    return &factory;
}

c_bdd_empty::c_bdd_empty(c_factory_base* factory) : c_bdd(factory)
{
    if (g.empty == nullptr) {
        g.empty = this;
        // The program's own: no answer to a user's lookup by class.
        obj_lookup_hide(this);
    }
    param_init_with(nullptr, 0);
}

c_bdd_empty::~c_bdd_empty() = default;
