// What the render-state nodes share: the two vector operations on both
// paths, the current and focused node pointers through a node's
// destruction, the class-wide buffers released by the last instance, the
// colour modifier, the model sizes and the multiple node's placements.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/render_state_helpers.h"
#include "base/print_probe.h"
#include "base/vec.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gol_settings.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// Checks the render-state helpers without real render nodes or a GL driver. A minimal node stands
// in for the node kinds, and its destructor runs the release path of a light switch, so creating
// and deleting such nodes drives the instance-dependent buffer release. Recording callbacks
// replace GL buffer deletion and the drawing hooks, and the tests compare the recorded calls with
// worked values. The pointer table, shared buffers and two switches are global, so the fixture
// resets them around each test.
class test_node : public c_obj_ui {
public:
    explicit test_node(c_factory_base* factory = get_factory()) : c_obj_ui(factory) { param_init_with(nullptr, 0); }
    // This runs before the base destructor, while the factory still counts the node, so the last
    // node sees itself as the last instance. The kind is fixed: a node used for another kind has
    // to be forgotten by an explicit call.
    ~test_node() override { render_node_release(render_node_kind::lights_switch, this, _factory); }
    static c_factory_base* get_factory()
    {
        // The factory is built on the first call and shared by all test nodes, which lets it tell
        // whether one instance is left.
        static c_factory<test_node> factory("test_render_node", c_obj_ui::get_factory(), "Test Node", "test_node",
                                            nullptr);
        return &factory;
    }
};

// A GL entry point carries no user data, so the recorder writes to a global list, which each test
// using it clears first.
std::vector<GLuint> deleted_names;
void APIENTRY record_delete_buffers(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; i++)
        deleted_names.push_back(names[i]);
}

class RenderStateTest : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_lib = vector_lib;
        saved_allow = multiple_draw_allow;
        // Each record starts with null current, focused and fallback pointers, whatever ran
        // before.
        for (INT32 k = 0; k < static_cast<INT32>(render_node_kind::count); k++)
            render_node_ptrs(static_cast<render_node_kind>(k)) = render_node_pointers();
    }
    void TearDown() override
    {
        vector_lib = saved_lib;
        multiple_draw_allow = saved_allow;
        // Tests leave addresses of their local nodes in this table, and those nodes are gone by
        // now, so the records are wiped again.
        for (INT32 k = 0; k < static_cast<INT32>(render_node_kind::count); k++)
            render_node_ptrs(static_cast<render_node_kind>(k)) = render_node_pointers();
        // The pointers are dropped without a release, because the fake GL table was local to the
        // test.
        lights_switch_buffers = lights_switch_buffers_rec();
        material_buffer = nullptr;
        object_model_test::TearDown();
    }
    INT32 saved_lib = 0;
    bool saved_allow = true;
};

// A buffer item with a given GL name, without GL.
template <class T>
T* item_named(GLuint name)
{
    // The item is on the heap because the release functions destroy it.
    T* item = new T();
    item->obj_id = name;
    return item;
}

}  // namespace

TEST_F(RenderStateTest, VectorOperationsOnBothPaths)
{
    // Both paths must give identical results; the value of lib in a failure message tells which
    // one differed.
    for (INT32 lib : {VECTOR_LIB_NONE, VECTOR_LIB_SIMD}) {
        vector_lib = lib;
        alignas(16) FLOAT32 v[4] = {1.5f, -2.0f, 10.0f, 99.0f};
        const FLOAT32 w[4] = {4.0f, 3.0f, -1.0f, 7.0f};
        // The reversed subtraction stores w - v in v: 4 - 1.5 = 2.5, 3 - (-2) = 5 and -1 - 10 =
        // -11. The 99 in the fourth place shows whether the operation writes too far.
        vec3_rsub(v, w);
        EXPECT_EQ(v[0], 2.5f) << lib;
        EXPECT_EQ(v[1], 5.0f) << lib;
        EXPECT_EQ(v[2], -11.0f) << lib;
        EXPECT_EQ(v[3], 99.0f) << lib;  // never written

        FLOAT32 m[4] = {1.5f, -2.0f, 0.25f, 3.0f};
        // Unlike the subtraction, this one covers the fourth component too: 3 x 7 = 21.
        vec4_mul(m, w);
        EXPECT_EQ(m[0], 6.0f) << lib;
        EXPECT_EQ(m[1], -6.0f) << lib;
        EXPECT_EQ(m[2], -0.25f) << lib;
        EXPECT_EQ(m[3], 21.0f) << lib;

        // An unaligned operand.
        FLOAT32 buffer[5] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
        // The results are 4 - 1 = 3, 3 - 2 = 1 and -1 - 3 = -4. A store four floats wide would
        // also turn buffer[4] into 7 - 4 = 3.
        vec3_rsub(buffer + 1, w);
        EXPECT_EQ(buffer[1], 3.0f) << lib;
        EXPECT_EQ(buffer[2], 1.0f) << lib;
        EXPECT_EQ(buffer[3], -4.0f) << lib;
        EXPECT_EQ(buffer[4], 4.0f) << lib;
    }
}

TEST_F(RenderStateTest, PointersAfterDestruction)
{
    // These nodes are declared outside the loop because the records keep their addresses from one
    // case to the next.
    test_node default_lights, default_map, other;
    struct {
        render_node_kind kind;
        c_obj_ui* fallback;
    } cases[] = {
        {render_node_kind::clip, nullptr},           {render_node_kind::color, nullptr},
        {render_node_kind::fog, nullptr},            {render_node_kind::lights, &default_lights},
        {render_node_kind::lights_switch, nullptr},  {render_node_kind::map, &default_map},
        {render_node_kind::model, nullptr},          {render_node_kind::multiple, nullptr},
    };
    for (const auto& c : cases) {
        render_node_pointers& p = render_node_ptrs(c.kind);
        p.fallback = c.fallback;
        EXPECT_EQ(render_node_has_fallback(c.kind), c.fallback != nullptr);
        test_node node;
        p.current = &node;
        p.focused = &node;
        // The forget is called by hand, since the node's destructor handles the light switch kind
        // alone. Both pointers must move to the fallback, or to null where the kind has none.
        render_node_forget(c.kind, &node);
        EXPECT_EQ(p.current, c.fallback) << static_cast<int>(c.kind);
        EXPECT_EQ(p.focused, c.fallback) << static_cast<int>(c.kind);
        // Pointers naming another node stay.
        p.current = &other;
        p.focused = &other;
        render_node_forget(c.kind, &node);
        EXPECT_EQ(p.current, &other);
        EXPECT_EQ(p.focused, &other);
    }
    // The default node itself goes: nothing names it afterwards.
    render_node_pointers& lights = render_node_ptrs(render_node_kind::lights);
    lights.current = &default_lights;
    // The fallback has to be cleared as well: if current were simply given the old fallback, it
    // would name the very node that is going away.
    render_node_forget(render_node_kind::lights, &default_lights);
    EXPECT_EQ(lights.current, nullptr);
    EXPECT_EQ(lights.fallback, nullptr);

    // An unknown kind writes into a scratch record, never into a real one.
    for (INT32 k = 0; k < static_cast<INT32>(render_node_kind::count); k++)
        render_node_ptrs(static_cast<render_node_kind>(k)) = render_node_pointers();
    print_probe probe;
    // The records were wiped just before, so a non-null current in the loop below would reveal a
    // write that landed in a real one.
    render_node_ptrs(static_cast<render_node_kind>(42)).current = &other;
    EXPECT_TRUE(probe.has("render_node_ptrs() kind 42 out of range"));
    for (INT32 k = 0; k < static_cast<INT32>(render_node_kind::count); k++)
        EXPECT_EQ(render_node_ptrs(static_cast<render_node_kind>(k)).current, nullptr) << k;
}

TEST_F(RenderStateTest, LastLightSwitchReleasesTheSharedBuffers)
{
    gl_fake gl;
    qgl::table.glDeleteBuffers = &record_delete_buffers;
    deleted_names.clear();
    // A preset count makes the change visible: four deletions take it from 10 to 6.
    GOL::buffer_nb_current = 10;
    lights_switch_buffers.light_spot = item_named<gl::ssbo>(11);
    lights_switch_buffers.light_point = item_named<gl::ssbo>(12);
    lights_switch_buffers.light_directional = item_named<gl::ssbo>(13);
    lights_switch_buffers.light_nb = item_named<gl::ubo>(14);

    test_node* first = new test_node();
    test_node* second = new test_node();
    render_node_ptrs(render_node_kind::lights_switch).current = first;
    // One instance remains, so the shared buffers stay, but the pointer to the deleted node is
    // cleared at once.
    delete first;
    EXPECT_TRUE(deleted_names.empty());
    EXPECT_NE(lights_switch_buffers.light_spot, nullptr);
    EXPECT_EQ(render_node_ptrs(render_node_kind::lights_switch).current, nullptr);
    // A null factory is accepted and has no last instance.
    EXPECT_FALSE(is_last_instance(nullptr));
    EXPECT_TRUE(is_last_instance(test_node::get_factory()));
    delete second;
    // The expected list also fixes the order of release: spot, point, directional, then the count
    // buffer.
    EXPECT_EQ(deleted_names, (std::vector<GLuint>{11, 12, 13, 14}));
    EXPECT_EQ(GOL::buffer_nb_current, 6);
    EXPECT_EQ(lights_switch_buffers.light_spot, nullptr);
    EXPECT_EQ(lights_switch_buffers.light_point, nullptr);
    EXPECT_EQ(lights_switch_buffers.light_directional, nullptr);
    EXPECT_EQ(lights_switch_buffers.light_nb, nullptr);
}

TEST_F(RenderStateTest, ABufferWithoutNameIsStillDestroyed)
{
    gl_fake gl;
    qgl::table.glDeleteBuffers = &record_delete_buffers;
    deleted_names.clear();
    GOL::buffer_nb_current = 3;
    const INT32 items = GOL::gl_item_nb_current;
    material_buffer = item_named<gl::ubo>(0);
    lights_switch_buffers.light_point = item_named<gl::ssbo>(21);
    print_probe probe;
    material_node_release(test_node::get_factory());  // no live instance: not the last one
    EXPECT_NE(material_buffer, nullptr);
    // With one live instance the same call now releases. The node is declared after the fake GL,
    // so its destructor, which runs the light switch release, finishes before the fake goes.
    test_node node;
    material_node_release(test_node::get_factory());
    EXPECT_TRUE(probe.has("ask to delete a 0 buffer id"));
    EXPECT_EQ(material_buffer, nullptr);
    // Name 0 gives a message and no GL call, yet the item itself is destroyed and the pointer
    // cleared.
    EXPECT_TRUE(deleted_names.empty());
    lights_switch_buffers_release();  // the missing ones are skipped
    EXPECT_EQ(deleted_names, (std::vector<GLuint>{21}));
    // The deletion of name 21 alone is counted, 3 - 1 = 2; the unnamed buffer leaves the count as
    // it was.
    EXPECT_EQ(GOL::buffer_nb_current, 2);
    EXPECT_EQ(GOL::gl_item_nb_current, items);
    // Both a null item and a null address of the pointer must be accepted; getting past these
    // calls is the check.
    gl::item* none = nullptr;
    release_class_buffer(&none);
    release_class_buffer(nullptr);
}

TEST_F(RenderStateTest, ColourModifier)
{
    color_mod_values v;
    color_mod_state s;
    color_mod_update(v, s);
    EXPECT_EQ(s.active, 0);

    // Grey multiplies the colour scales, 2 x 0.5 = 1, so the result is neutral and the modifier
    // stays off. Alpha takes no grey: with its scale at 1 it would otherwise become 2 and switch
    // the modifier on.
    v.grey_scale = 2;
    v.red_scale = v.green_scale = v.blue_scale = 0.5f;
    v.alpha_scale = 1;
    color_mod_update(v, s);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.scale[0], 1.0f);

    // A single bias is enough to switch it on, even on alpha.
    v.alpha_bias = 0.1f;
    color_mod_update(v, s);
    EXPECT_EQ(s.active, 1);
    EXPECT_FLOAT_EQ(s.bias[3], 0.1f);

    v = color_mod_values();
    v.grey_bias = 0.25f;
    v.red_bias = 0.5f;
    v.green_scale = 3;
    color_mod_update(v, s);
    // The grey bias is added to each colour bias, 0.5 + 0.25 = 0.75 for red and 0 + 0.25 for green
    // and blue, but not to alpha.
    EXPECT_EQ(s.bias[0], 0.75f);
    EXPECT_EQ(s.bias[1], 0.25f);
    EXPECT_EQ(s.bias[2], 0.25f);
    EXPECT_EQ(s.bias[3], 0.0f);
    EXPECT_EQ(s.scale[1], 3.0f);
    FLOAT32 colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    // Scale comes first, then bias: red 0.5 x 1 + 0.75 = 1.25, green 0.5 x 3 + 0.25 = 1.75. The
    // results aren't clamped to 1.
    color_mod_apply(s, colour);
    EXPECT_EQ(colour[0], 1.25f);
    EXPECT_EQ(colour[1], 1.75f);
    EXPECT_EQ(colour[2], 0.75f);
    EXPECT_EQ(colour[3], 1.0f);

    // A comparison with a NaN counts as equal: a NaN alone, in a scale as in
    // a bias, leaves the modifier off; beside a real change it stays on.
    for (FLOAT32 color_mod_values::*field : {&color_mod_values::alpha_scale, &color_mod_values::blue_bias,
                                              &color_mod_values::grey_scale}) {
        // Starting from the defaults leaves the NaN as the one unusual value in each round.
        v = color_mod_values();
        v.*field = std::numeric_limits<FLOAT32>::quiet_NaN();
        color_mod_update(v, s);
        EXPECT_EQ(s.active, 0);
        v.red_bias = 0.5f;
        color_mod_update(v, s);
        EXPECT_EQ(s.active, 1);
    }
    // The state is still active from the loop, so this shows that an update with neutral values
    // switches it off again.
    v = color_mod_values();
    color_mod_update(v, s);
    EXPECT_EQ(s.active, 0);
}

TEST_F(RenderStateTest, ModelSizes)
{
    const FLOAT32 sizes[3] = {3, 4, -1};
    FLOAT32 out[3];
    // Both factors multiply each size: 2 x 0.5 = 1 leaves the sizes alone, a negative one
    // included, while 3 x 2 turns 3 into 18 below.
    model_effective_sizes(2.0f, 0.5f, sizes, out);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], -1.0f);
    model_effective_sizes(3.0f, 2.0f, sizes, out);
    EXPECT_EQ(out[0], 18.0f);
}

TEST_F(RenderStateTest, MultipleUpdateAndAxes)
{
    struct {
        INT32 render;
        bool allow;
        // Preparation needs a nonzero render value and the global permission together.
        bool prepares;
    } cases[] = {{0, true, false}, {1, true, true}, {2, true, true}, {1, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        multiple_draw_allow = c.allow;
        EXPECT_EQ(multiple_update_prepares(c.render), c.prepares) << c.render << " " << c.allow;
    }
    struct {
        // The pair names the two axes other than axe. Its order matters, as i goes with A1 and j
        // with A2 in the placements.
        INT32 axe, i, j;
    } pairs[] = {{0, 2, 1}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& p : pairs) {
        // The value -1 is no axis, so an output that was never written can't pass.
        INT32 i = -1, j = -1;
        ASSERT_TRUE(multiple_axis_pair(p.axe, &i, &j));
        EXPECT_EQ(i, p.i);
        EXPECT_EQ(j, p.j);
    }
    INT32 i = 0, j = 0;
    EXPECT_FALSE(multiple_axis_pair(3, &i, &j));
    EXPECT_FALSE(multiple_axis_pair(-1, &i, &j));

    const FLOAT32 a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, a3[3] = {0, 0, 1};
    const FLOAT32* out[3];
    ASSERT_TRUE(multiple_axes_rotate(0, a1, a2, a3, out));
    // The comparison is by address: the function hands on the caller's pointers, so the vectors
    // must outlive the result. A3 lands in the slot numbered axe and the others follow in cyclic
    // order, which keeps the handedness of the frame.
    EXPECT_EQ(out[0], a3);
    EXPECT_EQ(out[1], a1);
    EXPECT_EQ(out[2], a2);
    ASSERT_TRUE(multiple_axes_rotate(1, a1, a2, a3, out));
    EXPECT_EQ(out[0], a2);
    EXPECT_EQ(out[1], a3);
    EXPECT_EQ(out[2], a1);
    ASSERT_TRUE(multiple_axes_rotate(2, a1, a2, a3, out));
    EXPECT_EQ(out[0], a1);
    EXPECT_EQ(out[2], a3);
    EXPECT_FALSE(multiple_axes_rotate(5, a1, a2, a3, out));
}

namespace {

// The position is copied, while the axes stay pointers so that a test can check which vector was
// handed on.
struct placed {
    FLOAT32 position[3];
    const FLOAT32* axes[3];
};
// Both lists are global because the hooks are plain function pointers, and the recorders ignore
// the context pointer they receive.
std::vector<placed> placements;
std::vector<std::string> colour_lookups;
void record_transform(void*, const FLOAT32* position, const FLOAT32*, const FLOAT32* x, const FLOAT32* y,
                      const FLOAT32* z)
{
    placements.push_back({{position[0], position[1], position[2]}, {x, y, z}});
}
void record_colour(void*, const FLOAT32* p)
{
    colour_lookups.push_back(std::to_string(p[0]));
}

}  // namespace

TEST_F(RenderStateTest, MultiplePlacements)
{
    const FLOAT32 p[3] = {1, 2, 3};
    const FLOAT32 s[3] = {2, 4, 8};
    const FLOAT32 a1[3] = {1, 0, 0}, a2[3] = {0, 1, 0}, a3[3] = {0, 0, 1};
    for (INT32 lib : {VECTOR_LIB_NONE, VECTOR_LIB_SIMD}) {
        vector_lib = lib;
        // A new node and cleared lists for each path let the indexes below start from 0 again.
        multiple_instance_node m;
        m.transform = &record_transform;
        m.color_at = &record_colour;
        m.offset[0] = 0.5f;   // offset_u
        m.offset[1] = 0.25f;  // offset_v
        m.offset[2] = 3.0f;   // offset_axe
        m.axe = 2;            // pair (0, 1)
        placements.clear();
        colour_lookups.clear();

        // "Implicit": P + O[axe] A3 + O[i] s[i] A1 + O[j] s[j] A2.
        multiple_align_normal_with_offset(m, p, s, a1, a2, a3);
        // The assertion stops the test before an index into a list that is too short.
        ASSERT_EQ(placements.size(), 1u);
        // The position is 1 + 0.5 x 2 = 2, 2 + 0.25 x 4 = 3 and 3 + 3 = 6. The offset along the
        // normal isn't multiplied by a size.
        EXPECT_FLOAT_EQ(placements[0].position[0], 1 + 0.5f * 2);
        EXPECT_FLOAT_EQ(placements[0].position[1], 2 + 0.25f * 4);
        EXPECT_FLOAT_EQ(placements[0].position[2], 3 + 3.0f);
        EXPECT_EQ(placements[0].axes[2], a3);
        EXPECT_TRUE(colour_lookups.empty());

        // axe 0: pair (2, 1), the frame handed on is (A3, A1, A2).
        m.axe = 0;
        // The offsets change roles with the axis: offset[0] now moves along the normal, 3 + 0.5 =
        // 3.5, and offset[2] is scaled by s[2], 1 + 3 x 8 = 25.
        multiple_align_normal_with_offset(m, p, s, a1, a2, a3);
        ASSERT_EQ(placements.size(), 2u);
        // P + O[0] A3 + O[2] s[2] A1 + O[1] s[1] A2
        EXPECT_FLOAT_EQ(placements[1].position[0], 1 + 3.0f * 8);
        EXPECT_FLOAT_EQ(placements[1].position[1], 2 + 0.25f * 4);
        EXPECT_FLOAT_EQ(placements[1].position[2], 3 + 0.5f);
        EXPECT_EQ(placements[1].axes[0], a3);
        EXPECT_EQ(placements[1].axes[1], a1);

        // "No": at the origin whatever the offsets; the colour is looked up.
        m.translation = MULTIPLE_TRANSLATION_NO;
        // The lookup depends on this flag, which is why the list was still empty after the first
        // placement.
        m.color_image = true;
        multiple_align_normal_with_offset(m, p, s, a1, a2, a3);
        ASSERT_EQ(placements.size(), 3u);
        for (FLOAT32 c : placements[2].position)
            EXPECT_EQ(c, 0.0f);
        EXPECT_EQ(colour_lookups.size(), 1u);

        // An axe outside 0 .. 2 draws nothing.
        m.axe = 3;
        multiple_align_normal_with_offset(m, p, s, a1, a2, a3);
        multiple_align_normal(m, p, s, a1, a2, a3);
        // The count is still 3, so both functions turned the axis down before calling the
        // transform hook.
        EXPECT_EQ(placements.size(), 3u);

        // align_normal: P itself (or the origin with "No"), P kept.
        m.axe = 1;
        m.translation = 0;
        multiple_align_normal(m, p, s, a1, a2, a3);
        ASSERT_EQ(placements.size(), 4u);
        EXPECT_EQ(placements[3].position[2], 3.0f);
        // For axe 1 the frame is (A2, A3, A1), so A2 comes first.
        EXPECT_EQ(placements[3].axes[0], a2);
        EXPECT_EQ(m.last_point[1], 2.0f);
        m.translation = MULTIPLE_TRANSLATION_NO;
        const FLOAT32 q[3] = {7, 8, 9};
        multiple_align_normal(m, q, s, a1, a2, a3);
        // The instance sits at the origin, yet last_point holds q: the point is kept even when the
        // translation ignores it.
        EXPECT_EQ(placements[4].position[0], 0.0f);
        EXPECT_EQ(m.last_point[2], 9.0f);
    }
}
