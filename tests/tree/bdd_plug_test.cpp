// The module bases as the module tree plugs them: a module drawn through
// the layer's multiple node in its three render modes, the grid state the
// copies give the node, a module answering a count without points, the
// primitive module's shape from its layer's class index, the class menu's
// callback choosing a layer's class, and a grid's texture coordinates
// following the mapping node, and the global clear-screen object plugged
// into the frame; the copies' random colours, the same at every frame.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/bdd_multiple.h"
#include "bdd/bdd_uv.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_transform.h"
#include "bdd/geometry/bdd_gene.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "draw/draw_context.h"
#include "draw/points.h"
#include "gol/core/color_cache.h"
#include "gol/core/gol_stack.h"
#include "gol/fbo/fbo_module.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/object_model_fixture.h"
#include "object/param_focus.h"
#include "render/frame_pass.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/map_uv.h"
#include "gol/core/gol_settings.h"
#include "render/materials.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"
#include "tree/bdd_plug.h"
#include "tree/layer.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// Three points; records which drawing the base chose.
class copies_module : public c_bdd_multiple {
public:
    copies_module() : c_bdd_multiple(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<copies_module> factory("bdd_test_plug_copies", c_bdd_multiple::get_factory(),
                                                "Test Plug Copies", "test_plug_copies", "sub_menu=\"Test\";");
        return &factory;
    }
    void draw_single() override { calls.push_back("single"); }
    void draw_multiple() override
    {
        calls.push_back("multiple");
        c_bdd_multiple::draw_multiple();
    }
    INT32 get_point_nb() override { return nb; }
    FLOAT32* get_points() override { return with_points ? points : nullptr; }
    FLOAT32 points[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    INT32 nb = 3;
    bool with_points = true;
    std::vector<std::string> calls;
};

class BddPlug : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        copies_module::get_factory();
        bdd_plug();
        multiple_draw_allow = true;
    }
    void TearDown() override
    {
        render_node_ptrs(render_node_kind::multiple).current = nullptr;
        multiple_draw_allow = true;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

struct mode_case {
    INT32 render;
    bool allow;
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(BddPlug, RenderModeChoosesTheModuleOrItsCopies)
{
    const mode_case cases[] = {
        {0, true, {"single"}},              // Regular
        {1, true, {"multiple"}},            // Multiple
        {2, true, {"single", "multiple"}},  // Both
        {1, false, {}},                     // Multiple, copies not allowed
        {2, false, {"single"}},
    };
    for (const mode_case& c : cases) {
        c_multiple node;
        node.render = c.render;
        node.prepared = true;
        render_node_ptrs(render_node_kind::multiple).current = &node;
        multiple_draw_allow = c.allow;
        copies_module m;
        m.draw();
        EXPECT_EQ(m.calls, c.calls) << "render " << c.render << " allow " << c.allow;
        render_node_ptrs(render_node_kind::multiple).current = nullptr;
    }
    // No node: the module alone.
    copies_module m;
    m.draw();
    EXPECT_EQ(m.calls, (std::vector<std::string>{"single"}));
}

TEST_F(BddPlug, CopiesGiveTheNodeTheirRowAndCount)
{
    c_multiple node;
    node.render = 2;
    node.prepared = true;
    node.index = 0;
    render_node_ptrs(render_node_kind::multiple).current = &node;
    copies_module m;
    m.draw();
    EXPECT_EQ(node.nb_u, 3);
    EXPECT_EQ(node.nb_v, 1);
    EXPECT_EQ(node.nb_w, 1);
    EXPECT_EQ(node.nb, 2);
    EXPECT_EQ(node.index, 3);  // one copy per point
    // A count without points.
    m.with_points = false;
    testing::internal::CaptureStdout();
    m.draw();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("empty or should be implemented"), std::string::npos) << out;
    EXPECT_EQ(node.index, 0);  // every multiple draw starts its count again
}

TEST_F(BddPlug, PrimitiveModuleTakesItsShapeFromItsLayer)
{
    c_layer layer;
    c_bdd_gene* gene = dynamic_cast<c_bdd_gene*>(layer.get_sub_obj_of(c_bdd_gene::get_factory()));
    ASSERT_NE(gene, nullptr);
    EXPECT_EQ(gene->get_layer(), &layer);
    layer.bdd_index_cur = 7;  // "Box"
    gene->update();
    EXPECT_EQ(gene->kind, c_bdd_gene::BOX);
    EXPECT_TRUE(gene->get_class_flag());
    layer.bdd_index_cur = 12;  // "Dodecahedron"
    gene->update();
    EXPECT_EQ(gene->kind, c_bdd_gene::DODECAHEDRON);
    EXPECT_FALSE(gene->get_class_flag());
    // The standard rows edit the layer's own selectors.
    EXPECT_EQ(gene->attach_layer_params(), 3);
    EXPECT_EQ(gene->_params.get_param(1)->storage(), static_cast<void*>(&layer.use_model));
    EXPECT_EQ(gene->_params.get_param(2)->storage(), static_cast<void*>(&layer.use_multiple));
}

// The Default of the parameter list's menu on a module's header resets the
// module's own rows; its "use_model" and "use_multiple" show its layer's
// settings, which stay as they were.
TEST_F(BddPlug, ModuleDefaultLeavesItsLayersRows)
{
    c_layer layer;
    c_bdd_gene* gene = dynamic_cast<c_bdd_gene*>(layer.get_sub_obj_of(c_bdd_gene::get_factory()));
    ASSERT_NE(gene, nullptr);
    gene->param_attach();
    c_param* model_row = gene->_params.get_param(1);
    c_param* multiple_row = gene->_params.get_param(2);
    ASSERT_EQ(model_row->storage(), static_cast<void*>(&layer.use_model));
    ASSERT_EQ(multiple_row->storage(), static_cast<void*>(&layer.use_multiple));
    // The layer's settings away from the rows' defaults.
    layer.use_model = model_row->data->def < 0.5f;
    layer.use_multiple = multiple_row->data->def == 2.f ? 1 : 2;
    const bool model_was = layer.use_model;
    const INT32 multiple_was = layer.use_multiple;
    c_param* own = gene->_params.get_param_by_name("center_x");
    ASSERT_NE(own, nullptr);
    own->set_value_num_from_double(own->data->def + 5.0);

    param_focus_menu_set(gene, gene->get_param_header());
    param_focus_menu_set_to_def();
    EXPECT_DOUBLE_EQ(own->get_value_as_double(), own->data->def) << "the module's own row is reset";
    EXPECT_EQ(layer.use_model, model_was);
    EXPECT_EQ(layer.use_multiple, multiple_was);
    param_focus_menu_set(nullptr, nullptr);
}

// The modules' class branch lives while a module does: every module
// deleted under a step (gone from the counts at once, destroyed at the
// step's end) and a new one made meanwhile leave one branch, which the
// last of the deleted ones does not take with it.
TEST_F(BddPlug, TheClassBranchOutlivesTheModulesDeletedUnderAStep)
{
    c_bdd::release_base();
    ASSERT_EQ(c_bdd::get_factory()->nb_obj, 0) << "no module alive before";
    c_obj_ui* first = c_bdd_gene::get_factory()->create_obj();
    ASSERT_NE(first, nullptr);
    ASSERT_GT(c_bdd::class_count(), 13);
    c_obj_ui* next = nullptr;
    {
        c_obj_step step;
        delete first;
        c_bdd::release_base();
        ASSERT_EQ(c_bdd::get_factory()->nb_obj, 0);
        next = c_bdd_gene::get_factory()->create_obj();
        ASSERT_NE(next, nullptr);
    }
    EXPECT_GT(c_bdd::class_count(), 13) << "the branch of the module alive";
    delete next;
    c_bdd::release_base();
    EXPECT_EQ(c_bdd::get_factory()->nb_obj, 0);
    EXPECT_EQ(c_bdd::class_count(), 0) << "gone with the last module";
}

// A module of the layer's that was deleted elsewhere (a script, the tree's
// editor) is not handed out again: the next ask makes a new one.
TEST_F(BddPlug, AModuleDeletedElsewhereIsMadeAgainForItsLayer)
{
    c_layer layer;
    c_obj_ui* first = layer.get_sub_obj_of(c_bdd_gene::get_factory());
    ASSERT_NE(first, nullptr);
    const INT32 live = c_bdd_gene::get_factory()->nb_obj;
    delete first;
    ASSERT_EQ(c_bdd_gene::get_factory()->nb_obj, live - 1);
    c_obj_ui* again = layer.get_sub_obj_of(c_bdd_gene::get_factory());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(c_bdd_gene::get_factory()->nb_obj, live) << "a new module, not the deleted one";
    EXPECT_EQ(obj_table_get(again->_id & OBJ_INDEX_MASK), again);
    EXPECT_EQ(layer.get_sub_obj_of(c_bdd_gene::get_factory()), again) << "kept for the next ask";
}

TEST_F(BddPlug, ClassMenuChoiceGoesToTheLayerUnderTheMenu)
{
    c_layer layer;
    const INT32 n = c_bdd::class_count();
    ASSERT_GT(n, 13);
    param_focus_menu_set(&layer, nullptr);
    c_menu::bdd_class(7);
    EXPECT_EQ(layer.bdd, 7);
    c_menu::bdd_class(n + 2);  // modulo the entries
    EXPECT_EQ(layer.bdd, 2);
    c_menu::bdd_class(-1);  // nothing
    EXPECT_EQ(layer.bdd, 2);
    param_focus_menu_set(nullptr, nullptr);
    c_menu::bdd_class(5);
    EXPECT_EQ(layer.bdd, 2);
    // With no layer above the menu's object, the object in focus and the
    // current layer are left alone.
    c_layer other;
    c_obj_ui::set_focus(&other);
    c_obj_ui* (*current_before)() = c_menu::layer_current;
    static c_layer* current_layer = nullptr;
    current_layer = &other;
    c_menu::layer_current = [] { return static_cast<c_obj_ui*>(current_layer); };
    const INT32 before = other.bdd;
    c_menu::bdd_class(before == 5 ? 6 : 5);
    EXPECT_EQ(other.bdd, before);
    EXPECT_EQ(layer.bdd, 2);
    c_menu::layer_current = current_before;
    c_obj_ui::set_focus(nullptr);
}

namespace {

class plug_grid : public c_bdd_uv {
public:
    plug_grid() : c_bdd_uv(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<plug_grid> factory("bdd_test_plug_grid", c_bdd_uv::get_factory(), "Test Plug Grid",
                                            "test_plug_grid", "sub_menu=\"Test\";");
        return &factory;
    }
    void compute_grid() override { store_grid_state(); }
};

}  // namespace

TEST_F(BddPlug, GridTextureCoordinatesFollowTheMappingChanges)
{
    c_map node;
    map_settings& mapping = node.settings;
    render_node_pointers& maps = render_node_ptrs(render_node_kind::map);
    c_obj_ui* const saved = maps.current;
    maps.current = &node;
    plug_grid g;
    g.nb_u = 3;
    g.nb_v = 4;
    g.update();
    ASSERT_EQ(g.get_point_nb(), 12);
    // Unchanged mapping: the coordinates stay as they are.
    g.uv[0] = g.uv[1] = 42.f;
    g.update();
    EXPECT_EQ(g.uv[0], 42.f);
    // A changed window or flip: generated again.
    mapping.u_end = 2.f;
    g.update();
    EXPECT_NE(g.uv[0] + g.uv[1], 84.f);
    g.uv[0] = g.uv[1] = 42.f;
    mapping.tex_flip_uv = true;
    g.update();
    EXPECT_NE(g.uv[0] + g.uv[1], 84.f);
    // A new grid size: generated again too.
    g.uv[0] = g.uv[1] = 42.f;
    g.nb_v = 5;
    g.update();
    EXPECT_NE(g.uv[0] + g.uv[1], 84.f);
    maps.current = saved;
}

namespace {

// A grid that gives its coordinates to the grids whose mapping names it.
class source_grid : public plug_grid {
public:
    void generate_uv_from_pos(FLOAT32* out, INT32 count_u, INT32 count_v, INT32 dataset) override
    {
        calls++;
        last_dataset = dataset;
        for (INT32 i = 0; i < 2 * count_u * count_v; i++)
            out[i] = 7.f;
    }
    INT32 calls = 0, last_dataset = 0;
};

}  // namespace

// With its uv source rows on, the current mapping hands the grids the
// module it names and its dataset: they take their coordinates from it.
TEST_F(BddPlug, GridTextureCoordinatesComeFromTheMappingsUvSource)
{
    c_materials parent;  // any node holding the mapping and its neighbours
    c_map* map = c_obj_ui::obj_new<c_map>(&parent);
    source_grid* source = c_obj_ui::obj_new<source_grid>(&parent);
    ASSERT_TRUE(map && source);
    source->_name_symbo.set("uvsrc");
    map->uv_src_bdd_name_symbo.set("uvsrc");
    map->uv_src_bdd_dataset_id = 2;
    render_node_pointers& maps = render_node_ptrs(render_node_kind::map);
    c_obj_ui* const saved = maps.current;
    maps.current = map;
    for (bool use : {false, true}) {
        SCOPED_TRACE(use ? "uv source on" : "uv source off");
        map->uv_src_bdd_use = use;
        source->calls = 0;
        plug_grid g;
        g.nb_u = 3;
        g.nb_v = 2;
        g.update();
        ASSERT_EQ(g.get_point_nb(), 6);
        EXPECT_EQ(source->calls, use ? 1 : 0);
        if (use) {
            EXPECT_EQ(source->last_dataset, 2);
            EXPECT_EQ(g.uv[0], 7.f);
        }
    }
    maps.current = saved;
}

TEST_F(BddPlug, GlobalClearScreenObjectReachesTheFrame)
{
    // Made with the render nodes; its update at the frame start, its draw
    // before each view, its colour-clear flag read by the frame end (which
    // swaps the frame while it is set).
    ASSERT_NE(render_service.clear_screen_create, nullptr);
    ASSERT_EQ(c_bdd_clear_screen::global, nullptr);
    render_service.clear_screen_create();
    c_bdd_clear_screen* global = c_bdd_clear_screen::global;
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(render_service.clear_screen_draw, &clear_screen_global_draw);
    ASSERT_NE(render_service.clear_screen_update, nullptr);
    ASSERT_NE(render_service.clear_screen_color_now, nullptr);
    render_service.clear_screen_update();
    EXPECT_NE(global->trail_alpha, -1);
    EXPECT_TRUE(render_service.clear_screen_color_now());
    global->color = false;
    render_service.clear_screen_update();
    EXPECT_FALSE(render_service.clear_screen_color_now());
    // Every frame buffer object gets a clear-screen child; the scissor box
    // of viewport_only comes from the current viewport.
    ASSERT_NE(c_fbo::clear_screen_factory, nullptr);
    EXPECT_EQ(c_fbo::clear_screen_factory(), c_bdd_clear_screen::get_factory());
    EXPECT_NE(c_bdd_clear_screen::scissor_to_viewport, nullptr);
    delete global;
    EXPECT_FALSE(render_service.clear_screen_color_now());
}

TEST_F(BddPlug, PointContainersFollowTheDeformationField)
{
    c_points_3d p;
    ASSERT_TRUE(p.alloc(2));
    for (int i = 0; i < 6; i++)
        p.first[i] = static_cast<FLOAT32>(i + 1);
    deform_field = nullptr;
    p.apply_field();
    EXPECT_EQ(p.current, p.first) << "no field";
    c_def_node node;
    deform_field = &node;
    node._active = 0;
    p.apply_field();
    EXPECT_EQ(p.current, p.first) << "inactive field";
    node._active = 1;
    node.update();
    p.apply_field();
    EXPECT_EQ(p.current, p.first) << "an active field without deformers is not ready";
    c_def_tra* t = new c_def_tra();
    t->_active = 1;
    t->tra_axe = 0.5f;  // along y, the axis
    node.insert_deformer(0, t);
    node.update();
    p.apply_field();
    EXPECT_EQ(p.current, p.second) << "a ready field";
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(p.second[i], p.first[i] + (i % 3 == 1 ? 0.5f : 0.f)) << i;
    deform_field = nullptr;
}

TEST_F(BddPlug, BandCoordinatesComeFromTheMappingNode)
{
    c_map node;
    node.settings.u_start = 0.25f;
    node.settings.v_end = 2;
    render_node_pointers& maps = render_node_ptrs(render_node_kind::map);
    c_obj_ui* const saved = maps.current;
    maps.current = &node;
    FLOAT32 got[12] = {}, want[12] = {};
    ASSERT_TRUE(draw_tube_uv(got, 3, 2, true));
    tube_uv_from_map(want, 3, 2, true, true, 1, 1);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(got[i], want[i]) << i;
    maps.current = saved;
}

// The fan coordinates the modules read come from the mapping node updated
// last: the middle of its u window with the ends of its v window, swapped
// with its flip; none once it sends no implicit coordinates.
TEST_F(BddPlug, FanCoordinatesComeFromTheCurrentMappingNode)
{
    c_map* map = new c_map();
    map->tex_ori[0] = 0.5f;
    map->tex_size[0] = 2;
    map->tex_ori[1] = 0.25f;
    map->tex_size[1] = 0.5f;
    struct {
        bool flip;
        FLOAT32 centre[2], rim[2];
    } const cases[] = {
        // The window runs offset - origin: u -0.5 .. 1.5, v -0.25 .. 0.25.
        {false, {0.5f, -0.25f}, {0.5f, 0.25f}},
        {true, {-0.25f, 0.5f}, {0.25f, 0.5f}},
    };
    for (const auto& c : cases) {
        map->tex_flip_uv = c.flip;
        map->update();
        FLOAT32 centre[2] = {}, rim[2] = {};
        ASSERT_TRUE(draw_map_fan_uv(centre, rim)) << c.flip;
        for (int k = 0; k < 2; ++k) {
            EXPECT_FLOAT_EQ(centre[k], c.centre[k]) << c.flip << k;
            EXPECT_FLOAT_EQ(rim[k], c.rim[k]) << c.flip << k;
        }
    }
    map->tex_implicit = false;
    map->update();
    FLOAT32 centre[2] = {-1, -1}, rim[2] = {-1, -1};
    EXPECT_FALSE(draw_map_fan_uv(centre, rim));
    EXPECT_EQ(centre[0], -1);
    delete map;
}

// The modules' question "does the mapping send implicit coordinates" follows
// the current mapping node; no node, no implicit coordinates.
TEST_F(BddPlug, ImplicitTextureFollowsTheCurrentMappingNode)
{
    ASSERT_NE(bdd_layer_service.tex_implicit, nullptr);
    render_node_pointers& maps = render_node_ptrs(render_node_kind::map);
    const render_node_pointers saved = maps;
    maps.current = nullptr;
    EXPECT_FALSE(bdd_layer_service.tex_implicit());
    c_map map;
    maps.current = &map;
    for (const bool implicit : {true, false}) {
        map.tex_implicit = implicit;
        EXPECT_EQ(bdd_layer_service.tex_implicit(), implicit);
    }
    maps = saved;
}

// A display-list compilation keeps the current material table's applied
// faces and gives them back; random colours forget them (-1, -1). Without a
// table the selection reads (-1, -1) and the setter does nothing.
TEST_F(BddPlug, MaterialSelectionIsTheCurrentTablesAppliedFaces)
{
    const bdd_multiple_services& m = bdd_multiple_service;
    ASSERT_NE(m.material_selection, nullptr);
    ASSERT_NE(m.material_select, nullptr);
    c_materials* const saved = c_materials::cur;
    c_materials::cur = nullptr;
    INT32 front = 7, back = 7;
    m.material_selection(&front, &back);
    EXPECT_EQ(front, -1);
    EXPECT_EQ(back, -1);
    m.material_select(2, 3);

    c_materials table;
    c_materials::cur = &table;
    table.applied_front = 4;
    table.applied_back = 5;
    m.material_selection(&front, &back);
    EXPECT_EQ(front, 4);
    EXPECT_EQ(back, 5);
    m.material_select(-1, -1);
    EXPECT_EQ(table.applied_front, -1);
    EXPECT_EQ(table.applied_back, -1);
    m.material_select(front, back);
    EXPECT_EQ(table.applied_front, 4);
    EXPECT_EQ(table.applied_back, 5);
    c_materials::cur = saved;
}

// A module may put the instance into a display list only while the GL
// preference allows it and the current multiple node draws a fixed shape
// (FACE_CROSS .. AXE); a script, a group, a module or a layer drawn as the
// instance must run again for each instance.
TEST_F(BddPlug, InstanceGoesIntoAListOnlyForFixedShapesWhenAllowed)
{
    const bdd_multiple_services& m = bdd_multiple_service;
    ASSERT_NE(m.list_drawable, nullptr);
    const bool saved_allow = GOL::list_in_multiple_allow;
    c_obj_ui* const saved_cur = render_node_ptrs(render_node_kind::multiple).current;
    c_multiple node;
    render_node_ptrs(render_node_kind::multiple).current = &node;
    const struct {
        bool allow;
        INT32 mode;
        bool list;
    } cases[] = {
        {true, c_multiple::FACE_CROSS, true}, {true, c_multiple::AXE, true},    {true, c_multiple::FACE, false},
        {true, c_multiple::LAYERS, false},    {true, c_multiple::LUA, false},   {false, c_multiple::CUBE, false},
    };
    for (const auto& c : cases) {
        GOL::list_in_multiple_allow = c.allow;
        node.mode_cur = c.mode;
        EXPECT_EQ(m.list_drawable(), c.list) << c.allow << " " << c.mode;
    }
    render_node_ptrs(render_node_kind::multiple).current = nullptr;
    EXPECT_FALSE(m.list_drawable());
    render_node_ptrs(render_node_kind::multiple).current = saved_cur;
    GOL::list_in_multiple_allow = saved_allow;
}

// The copies of a module under a rendering node with random colours: every
// draw starts its colours again from the first of the node's table, with
// colour material on through the copies (so lit copies take them) and off
// through the GL layer's switch afterwards, so the next draw switches it on
// again; a new colour type is taken at the next draw.
namespace {
struct copy_seen {
    std::array<FLOAT32, 3> color;
    bool color_material;
    bool operator==(const copy_seen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const copy_seen& c)
{
    return out << "(" << c.color[0] << ", " << c.color[1] << ", " << c.color[2] << (c.color_material ? " on)" : " off)");
}
std::vector<copy_seen> copies_seen;
}  // namespace

TEST_F(BddPlug, CopiesRandomColoursRestartAtEveryDraw)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bdd_layer_services saved_layer = bdd_layer_service;
    const bdd_multiple_services saved_multiple = bdd_multiple_service;
    layer_plug();
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32*) {
        FLOAT32 c[4];
        qgl::glGetFloatv(GL_CURRENT_COLOR, c);
        copies_seen.push_back({{c[0], c[1], c[2]}, qgl::glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE});
    };
    for (FLOAT32& v : gl_color_cache)
        v = -1;
    GOL::state_cache.color_material_on = false;
    c_render render;
    c_render::cur = &render;
    c_multiple node;
    node.render = 1;
    node.prepared = true;
    render_node_ptrs(render_node_kind::multiple).current = &node;
    const std::vector<copy_seen> bars = {{{1, 1, 1}, true}, {{1, 1, 0}, true}, {{0, 1, 1}, true}};
    const std::vector<copy_seen> six = {{{1, 0, 0}, true}, {{0, 1, 0}, true}, {{0, 0, 1}, true}};
    const struct {
        INT32 type;
        const std::vector<copy_seen>& copies;
    } frames[] = {{6, bars}, {6, bars}, {6, bars}, {7, six}};
    copies_module m;
    for (size_t f = 0; f < std::size(frames); ++f) {
        render.random_on_color = frames[f].type;
        copies_seen.clear();
        m.draw();
        EXPECT_EQ(copies_seen, frames[f].copies) << "frame " << f;
        EXPECT_FALSE(GOL::state_cache.color_material_on) << "frame " << f;
        EXPECT_FALSE(qgl::glIsEnabled(GL_COLOR_MATERIAL)) << "frame " << f;
    }
    copies_seen.clear();
    render_node_ptrs(render_node_kind::multiple).current = nullptr;
    c_render::cur = nullptr;
    bdd_layer_service = saved_layer;
    bdd_multiple_service = saved_multiple;
}
