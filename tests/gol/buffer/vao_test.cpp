// Vertex arrays on Mesa's software renderer: slot descriptors and the type
// table, creation with attribute state checked through GL, in-place updates
// and rebuilds counted through the layer's dispatch table, the bound-array
// record, and real draws from vertex arrays read back as pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gol/core/gl_counting.h"
#include "base/print_probe.h"
#include "gol/core/gl_test_context.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/buffer/vao.h"

namespace {

using qgl::entry;

// The numbers expected from this cover only calls made since the enclosing gl_counting_scope
// opened. In the bind test, for example, creating two arrays beforehand adds nothing to the 3
// binds counted.
std::uint64_t calls(entry e)
{
    return qgl::call_count(e);
}

// The pixel positions in the drawing tests rest on this size: clip coordinate x lands at (x + 1) *
// 32, so -0.5 is column 16 and 0.5 is column 48.
constexpr int W = 64;
constexpr int H = 64;

// Fixture for the tests that need a context. The layer keeps its switches, counters and
// bound-array record in globals, so each test starts from known switches and gives back what it
// found; otherwise one test's settings would leak into the next.
class VaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If this leaves SetUp early, GoogleTest still runs TearDown, so TearDown may only make GL
        // calls for things a test has actually created.
        GL_TEST_CONTEXT_OR_SKIP(ctx);
        GOL::VAO_can = true;
        GOL::VAO_do = true;
        GOL::named_buffer_use = false;
        GOL::state_cache.vertex_array_bound = 0;  // a new context has none bound
    }
    void TearDown() override
    {
        // Zero means no program was built, possibly because there is no context, and then no GL
        // call is made. The program is taken out of use first, since GL only marks a program in
        // use for deletion.
        if (program != 0) {
            qgl::glUseProgram(0);
            qgl::glDeleteProgram(program);
        }
        GOL::VAO_can = saved_can;
        GOL::VAO_do = saved_do;
        GOL::named_buffer_use = saved_named;
        // The context ends with the fixture, so the record must not keep the name of an array that
        // lived in it.
        GOL::state_cache.vertex_array_bound = 0;
        // The indices follow the order of the saved_counts initialiser; a counter added there
        // needs its line here.
        GOL::buffer_nb_current = saved_counts[0];
        GOL::buffer_nb_generated = saved_counts[1];
        GOL::gl_item_nb_current = saved_counts[2];
        GOL::gl_item_nb_generated = saved_counts[3];
        GOL::gl_vao_nb_current = saved_counts[4];
        GOL::gl_vao_nb_generated = saved_counts[5];
        GOL::gl_ibo_nb_current = saved_counts[6];
        GOL::gl_ibo_nb_generated = saved_counts[7];
    }

    // Reads the vertex array bound at the moment, so callers bind the one they mean first. The
    // value starts at -1 so that a query that writes nothing cannot pass for a 0 or a 1.
    static GLint attrib(GLuint index, GLenum pname)
    {
        GLint value = -1;
        qgl::glGetVertexAttribiv(index, pname, &value);
        return value;
    }
    // Leaves GL_ARRAY_BUFFER at 0. That binding is not part of a vertex array's state, so this can
    // be called between attribute queries without changing their answers.
    static GLint buffer_size(GLuint name)
    {
        GLint value = -1;
        qgl::glBindBuffer(GL_ARRAY_BUFFER, name);
        qgl::glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &value);
        qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        return value;
    }
    // The 0xEE filling makes a read that delivers nothing show up as a mismatch, which zeros might
    // hide, as several tests upload zeros.
    static std::vector<std::uint8_t> buffer_bytes(GLuint name, size_t n)
    {
        std::vector<std::uint8_t> out(n, 0xEE);
        qgl::glBindBuffer(GL_ARRAY_BUFFER, name);
        qgl::glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n), out.data());
        qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }
    // Here n counts values of T, not bytes or vertices: four 2-float positions are passed as 8 and
    // give 32 bytes.
    template <class T>
    static std::vector<std::uint8_t> bytes_of(const T* data, size_t n)
    {
        const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(p, p + n * sizeof(T));
    }
    // glGetError hands back a recorded error and clears it, so a check at the end of a test speaks
    // for all the GL calls since the previous check.
    static bool gl_ok() { return qgl::glGetError() == GL_NO_ERROR; }

    // A program from two sources with the attribute names bound to 0, 1, 2.
    GLuint build_program(const char* vertex, const char* fragment, std::vector<const char*> attributes)
    {
        GLuint shaders[2] = {qgl::glCreateShader(GL_VERTEX_SHADER), qgl::glCreateShader(GL_FRAGMENT_SHADER)};
        const char* sources[2] = {vertex, fragment};
        for (int i = 0; i < 2; i++) {
            qgl::glShaderSource(shaders[i], 1, &sources[i], nullptr);
            qgl::glCompileShader(shaders[i]);
            GLint ok = 0;
            qgl::glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &ok);
            // A compile error is recorded with the driver's log but does not stop the function;
            // the link check further down then fails as well.
            if (!ok) {
                char log[1024] = {};
                qgl::glGetShaderInfoLog(shaders[i], sizeof(log), nullptr, log);
                ADD_FAILURE() << "shader " << i << ": " << log;
            }
        }
        GLuint p = qgl::glCreateProgram();
        qgl::glAttachShader(p, shaders[0]);
        qgl::glAttachShader(p, shaders[1]);
        // Locations take effect at link time, so they are set before glLinkProgram. Position in
        // the list is the location, which has to match the slot order of the vertex array: "pos"
        // first means slot 0 feeds it.
        for (size_t i = 0; i < attributes.size(); i++)
            qgl::glBindAttribLocation(p, static_cast<GLuint>(i), attributes[i]);
        qgl::glLinkProgram(p);
        GLint linked = 0;
        qgl::glGetProgramiv(p, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked);
        // The shaders are still attached, so GL only marks them here and frees them together with
        // the program.
        qgl::glDeleteShader(shaders[0]);
        qgl::glDeleteShader(shaders[1]);
        // Stored so that TearDown can delete it. There is room for one program, so a test calls
        // this once.
        program = p;
        return p;
    }
    // With the depth test off, the draws that follow cannot be rejected by depth, and a pixel that
    // no triangle covers reads back as black.
    static void clear_black()
    {
        qgl::glViewport(0, 0, W, H);
        qgl::glDisable(GL_DEPTH_TEST);
        qgl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    struct rgba {
        int r, g, b, a;
    };
    // Reads the back buffer, where the draws land, after glFinish. The origin is the lower left
    // corner, so a larger y is higher on screen: y = 48 lies in the upper half.
    static rgba pixel(int x, int y)
    {
        std::uint8_t p[4] = {};
        qgl::glFinish();
        qgl::glReadBuffer(GL_BACK);
        qgl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // As a member, the context outlives TearDown, which still needs it to delete the program.
    gl_test_context ctx;
    GLuint program = 0;
    // These initialisers run when the fixture is constructed, before SetUp changes the switches,
    // so they hold the values from before the test.
    bool saved_can = GOL::VAO_can;
    bool saved_do = GOL::VAO_do;
    bool saved_named = GOL::named_buffer_use;
    INT32 saved_counts[8] = {GOL::buffer_nb_current, GOL::buffer_nb_generated, GOL::gl_item_nb_current,
                             GOL::gl_item_nb_generated, GOL::gl_vao_nb_current, GOL::gl_vao_nb_generated,
                             GOL::gl_ibo_nb_current, GOL::gl_ibo_nb_generated};
};

// Two quads side by side, as triangles: left half x in [-1, 0], right half
// x in [0, 1].
const float HALVES[12][2] = {
    {-1, -1}, {0, -1}, {0, 1}, {-1, -1}, {0, 1}, {-1, 1},
    {0, -1},  {1, -1}, {1, 1}, {0, -1},  {1, 1}, {0, 1},
};

// Vertices 0 to 5 form the left quad of HALVES and 6 to 11 the right one. Each half gets a single
// colour, so interpolation cannot shift it and the tests can compare exact pixel values.
void fill_colours(float out[12][4], const float left[4], const float right[4])
{
    for (int v = 0; v < 12; v++)
        std::memcpy(out[v], v < 6 ? left : right, sizeof(float) * 4);
}

// The inputs match slots of type 1 (two floats) for pos and type 3 (four floats) for colour.
const char* const COLOUR_VS =
    "#version 130\n"
    "in vec2 pos;\n"
    "in vec4 colour;\n"
    "out vec4 v_colour;\n"
    "void main() { gl_Position = vec4(pos, 0.0, 1.0); v_colour = colour; }\n";
const char* const COLOUR_FS =
    "#version 130\n"
    "in vec4 v_colour;\n"
    "void main() { gl_FragColor = v_colour; }\n";

}  // namespace

// ---------------------------------------------------------------------------
// Descriptors and the type table

TEST(VaoSlotDesc, AddSlotDescNumbersTheAttributes)
{
    // The array sizes follow from type and count: 3 single floats, 3 pairs of floats, 2 groups of
    // four unsigned integers. Only the pointers are compared and nothing is uploaded, so no
    // context is needed.
    const float a[3] = {};
    const float b[6] = {};
    const std::uint32_t c[8] = {};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 0, a, 3, false);
    gl::add_slot_desc(list, 1, b, 3, true);
    gl::add_slot_desc(list, 4, c, 2, false);
    ASSERT_EQ(list.size(), 3u);
    // The index is the place in the list and has nothing to do with the type: types 0, 1 and 4
    // become attributes 0, 1 and 2.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(list[i].attrib_index, i);
    EXPECT_EQ(list[0].type, 0);
    EXPECT_EQ(list[1].data, static_cast<const void*>(b));
    EXPECT_EQ(list[1].count, 3u);
    EXPECT_TRUE(list[1].dynamic);
    EXPECT_EQ(list[2].type, 4);

    gl::c_vao_slot_desc d;
    d.attrib_index = 7;
    d.set(2, a, 1, true);
    EXPECT_EQ(d.type, 2);
    EXPECT_EQ(d.data, static_cast<const void*>(a));
    EXPECT_EQ(d.count, 1u);
    EXPECT_TRUE(d.dynamic);
    EXPECT_EQ(d.attrib_index, 7);  // set leaves the index
}

// Bytes are those of one whole element, components times 4. Codes outside 0 to 4, negative ones
// included, give zero in all three lookups, and zero is how callers can tell that there is no
// attribute format.
TEST(VaoSlotDesc, TypeTable)
{
    struct row {
        INT32 code;
        UINT32 gl_type, components, bytes;
    };
    const row rows[] = {
        {0, GL_FLOAT, 1, 4},         {1, GL_FLOAT, 2, 8}, {2, GL_FLOAT, 3, 12}, {3, GL_FLOAT, 4, 16},
        {4, GL_UNSIGNED_INT, 4, 16}, {5, 0, 0, 0},        {6, 0, 0, 0},         {-1, 0, 0, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gl::vao_type_gl(r.code), r.gl_type) << r.code;
        EXPECT_EQ(gl::vao_type_components(r.code), r.components) << r.code;
        EXPECT_EQ(gl::vao_type_bytes(r.code), r.bytes) << r.code;
    }
}

// ---------------------------------------------------------------------------
// Creation, attribute state, deletion

TEST_F(VaoTest, CreateDefinesEverySlotAndItsAttribute)
{
    const float pos[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float col[4][4] = {};
    const std::uint32_t ids[4][4] = {{1, 2, 3, 4}};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, pos, 4, false);
    gl::add_slot_desc(list, 3, col, 4, true);
    gl::add_slot_desc(list, 4, ids, 4, false);
    // The counters are global and may already be above zero, so the test compares differences and
    // not absolute values.
    const INT32 vao_nb = GOL::gl_vao_nb_current, vao_gen = GOL::gl_vao_nb_generated;
    const INT32 items = GOL::gl_item_nb_current, buffers = GOL::buffer_nb_current;
    gl::c_vao* vao = gl::c_vao::create(list, "mesh");
    ASSERT_NE(vao, nullptr);
    EXPECT_STREQ(vao->get_name(), "vao 0 mesh");
    EXPECT_NE(vao->obj_id, 0u);
    EXPECT_TRUE(qgl::glIsVertexArray(vao->obj_id));
    EXPECT_EQ(GOL::gl_vao_nb_current, vao_nb + 1);
    EXPECT_EQ(GOL::gl_vao_nb_generated, vao_gen + 1);
    EXPECT_EQ(GOL::gl_item_nb_current, items + 4);  // the array and its three slots
    EXPECT_EQ(GOL::buffer_nb_current, buffers + 3);
    EXPECT_EQ(GOL::state_cache.vertex_array_bound, 0u);  // left unbound
    ASSERT_EQ(vao->slot_nb, 3u);

    struct expect {
        GLint size;
        GLenum type;
        GLint integer;
        GLint bytes;
    };
    // Bytes are the 4 elements times the element size: 4 * 8 = 32 for the positions and 4 * 16 =
    // 64 for the other two.
    const expect rows[] = {{2, GL_FLOAT, 0, 32}, {4, GL_FLOAT, 0, 64}, {4, GL_UNSIGNED_INT, 1, 64}};
    // Attribute state belongs to the vertex array and creation left it unbound, so without this
    // bind the queries below would read array 0.
    vao->bind();
    EXPECT_EQ(GOL::state_cache.vertex_array_bound, vao->obj_id);
    for (UINT32 i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        gl::c_vao_slot* slot = vao->get_slot(i);
        ASSERT_NE(slot, nullptr);
        EXPECT_STREQ(slot->type_name(), "vao_slot");
        EXPECT_NE(slot->obj_id, 0u);
        EXPECT_EQ(slot->attrib_index, i);
        EXPECT_EQ(slot->count_allocated, 4u);
        EXPECT_FALSE(slot->dirty);
        EXPECT_EQ(attrib(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
        EXPECT_EQ(attrib(i, GL_VERTEX_ATTRIB_ARRAY_SIZE), rows[i].size);
        EXPECT_EQ(attrib(i, GL_VERTEX_ATTRIB_ARRAY_TYPE), static_cast<GLint>(rows[i].type));
        // Set only for the unsigned integer slot: its values reach the shader as integers, where
        // the float slots take the ordinary pointer call.
        EXPECT_EQ(attrib(i, GL_VERTEX_ATTRIB_ARRAY_INTEGER), rows[i].integer);
        EXPECT_EQ(attrib(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 0);
        // The attribute remembers the buffer that was bound when its pointer was set, so each
        // attribute must name its own slot's buffer.
        EXPECT_EQ(attrib(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(slot->obj_id));
        EXPECT_EQ(buffer_size(slot->obj_id), rows[i].bytes);
    }
    // An index equal to slot_nb is already out of range and gives null.
    EXPECT_EQ(vao->get_slot(3), nullptr);
    EXPECT_EQ(buffer_bytes(vao->get_slot(0)->obj_id, 32), bytes_of(&pos[0][0], 8));
    gl::c_vao::unbind();
    EXPECT_EQ(GOL::state_cache.vertex_array_bound, 0u);

    // Both names are copied first because destroy sets the pointer to null, and the checks after
    // it still have to ask GL about them.
    const GLuint name = vao->obj_id;
    const GLuint slot_name = vao->get_slot(1)->obj_id;
    gl::c_vao::destroy(&vao);
    EXPECT_EQ(vao, nullptr);
    EXPECT_FALSE(qgl::glIsVertexArray(name));
    EXPECT_FALSE(qgl::glIsBuffer(slot_name));
    EXPECT_EQ(GOL::gl_vao_nb_current, vao_nb);
    EXPECT_EQ(GOL::gl_item_nb_current, items);
    EXPECT_EQ(GOL::buffer_nb_current, buffers);
    gl::c_vao::destroy(&vao);  // null: nothing
    EXPECT_TRUE(gl_ok());
}

// Binds go through state_cache.vertex_array_bound, and a GL call is made only when the wanted name
// differs from the recorded one. The six requests in the first block therefore cost three calls:
// a, b and 0.
TEST_F(VaoTest, BindThroughTheRecordSkipsRedundantCalls)
{
    const float pos[3][2] = {};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, pos, 3, false);
    gl::c_vao* a = gl::c_vao::create(list, nullptr);
    gl::c_vao* b = gl::c_vao::create(list, nullptr);
    {
        gl_counting_scope counting;
        a->bind();
        a->bind();
        b->bind();
        b->bind();
        gl::c_vao::unbind();
        gl::c_vao::unbind();
        EXPECT_EQ(calls(entry::glBindVertexArray), 3u);
    }
    // Vertex arrays offered but not in use: a bind asks for array 0.
    GOL::VAO_do = false;
    // The record holds 0 after the unbinds above. Putting b there makes the coming request for
    // array 0 a real change; otherwise it would be redundant and the count would be 0 instead of
    // 1.
    gl::c_vao::bind_name(b->obj_id);
    {
        gl_counting_scope counting;
        a->bind();
        EXPECT_EQ(GOL::state_cache.vertex_array_bound, 0u);
        a->bind();
        EXPECT_EQ(calls(entry::glBindVertexArray), 1u);
    }
    // Not offered: nothing.
    GOL::VAO_can = false;
    {
        gl_counting_scope counting;
        a->bind();
        EXPECT_EQ(qgl::total_calls(), 0u);
    }
    GOL::VAO_can = true;
    GOL::VAO_do = true;
    // Deleting the bound array unbinds it in the record too.
    a->bind();
    // GL itself falls back to array 0 when the bound array is deleted. If the record kept the old
    // name, a later array given the same name could have its first bind skipped.
    gl::c_vao::destroy(&a);
    EXPECT_EQ(GOL::state_cache.vertex_array_bound, 0u);
    gl::c_vao::destroy(&b);
}

// When every new count fits the storage a slot already has, the data is replaced and no GL object
// is created or deleted. Both ways of mapping the dynamic slot are tried.
TEST_F(VaoTest, UpdateSlotsInPlaceKeepsEveryName)
{
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "mapped");
        GOL::named_buffer_use = named;
        float pos[6][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
        float weights[6] = {1, 2, 3, 4, 5, 6};
        gl::c_vao_slot_desc_list list;
        gl::add_slot_desc(list, 1, pos, 6, false);
        gl::add_slot_desc(list, 0, weights, 6, true);
        gl::c_vao* vao = gl::c_vao::create(list, nullptr);
        const GLuint name = vao->obj_id, s0 = vao->get_slot(0)->obj_id, s1 = vao->get_slot(1)->obj_id;

        // Fewer vertices than before, 4 against 6, which still fits; the weights keep their count
        // of 6.
        float pos2[4][2] = {{9, 9}, {8, 8}, {7, 7}, {6, 6}};
        float weights2[6] = {10, 20, 30, 40, 50, 60};
        gl::c_vao_slot_desc_list update;
        gl::add_slot_desc(update, 1, pos2, 4, false);
        gl::add_slot_desc(update, 0, weights2, 6, true);
        {
            gl_counting_scope counting;
            vao->update_slots(update);
            EXPECT_EQ(calls(entry::glGenBuffers), 0u);
            EXPECT_EQ(calls(entry::glDeleteBuffers), 0u);
            EXPECT_EQ(calls(entry::glGenVertexArrays), 0u);
            EXPECT_EQ(calls(entry::glDeleteVertexArrays), 0u);
            // The two kinds of slot upload differently: the static one through a single
            // glBufferData, the dynamic one by mapping its buffer, with named_buffer_use choosing
            // which map call is made.
            EXPECT_EQ(calls(entry::glBufferData), 1u);  // the static slot
            EXPECT_EQ(calls(entry::glMapNamedBufferRange), named ? 1u : 0u);
            EXPECT_EQ(calls(entry::glMapBufferRange), named ? 0u : 1u);
        }
        EXPECT_EQ(vao->obj_id, name);
        EXPECT_EQ(vao->get_slot(0)->obj_id, s0);
        EXPECT_EQ(vao->get_slot(1)->obj_id, s1);
        // count follows the new data, while count_allocated stays at the 6 of creation; it is the
        // limit that later updates are measured against.
        EXPECT_EQ(vao->get_slot(0)->count, 4u);
        EXPECT_EQ(vao->get_slot(0)->count_allocated, 6u);
        EXPECT_FALSE(vao->get_slot(0)->dirty);
        EXPECT_EQ(buffer_bytes(s0, 32), bytes_of(&pos2[0][0], 8));
        EXPECT_EQ(buffer_bytes(s1, 24), bytes_of(weights2, 6));

        // The callers change their arrays: update_ogl uploads the dirty slots only.
        weights2[0] = 99;
        // The slot still points at the caller's weights2, so that array must stay alive until the
        // next upload. Changing its values is not noticed by itself: dirty has to be set by hand.
        vao->get_slot(1)->dirty = true;
        {
            gl_counting_scope counting;
            vao->update_ogl();
            EXPECT_EQ(calls(entry::glBufferData), 0u);  // slot 0 is clean
            // The sum of both map calls makes the check hold for the named and the unnamed pass
            // alike.
            EXPECT_EQ(calls(entry::glMapNamedBufferRange) + calls(entry::glMapBufferRange), 1u);
        }
        EXPECT_EQ(buffer_bytes(s1, 4), bytes_of(weights2, 1));
        gl::c_vao::destroy(&vao);
        EXPECT_TRUE(gl_ok());
    }
}

// A count above a slot's allocation cannot be met in place. The whole array is then rebuilt,
// including the slots that would still have fitted.
TEST_F(VaoTest, OneLargerCountRebuildsTheWholeArray)
{
    float pos[3][2] = {};
    float col[3][4] = {};
    float weights[3] = {};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, pos, 3, false);
    gl::add_slot_desc(list, 3, col, 3, false);
    gl::add_slot_desc(list, 0, weights, 3, true);
    gl::c_vao* vao = gl::c_vao::create(list, nullptr);
    // Taken after creation, so that the rebuild must end with the same totals: three buffers go
    // and three come, and no item is counted twice.
    const INT32 buffers = GOL::buffer_nb_current, items = GOL::gl_item_nb_current;

    float weights_more[5] = {1, 2, 3, 4, 5};
    // Copying the list keeps pointers and counts of the first two slots; only the weights grow,
    // from 3 to 5.
    gl::c_vao_slot_desc_list update = list;
    update[2].data = weights_more;
    update[2].count = 5;
    {
        gl_counting_scope counting;
        vao->update_slots(update);
        EXPECT_EQ(calls(entry::glDeleteVertexArrays), 1u);
        EXPECT_EQ(calls(entry::glGenVertexArrays), 1u);
        EXPECT_EQ(calls(entry::glDeleteBuffers), 3u);
        EXPECT_EQ(calls(entry::glGenBuffers), 3u);
        EXPECT_EQ(calls(entry::glEnableVertexAttribArray), 3u);
    }
    ASSERT_EQ(vao->slot_nb, 3u);
    // The rebuild allocates for the count of each descriptor, so the new limits are 5 for the
    // weights and still 3 for the positions.
    EXPECT_EQ(vao->get_slot(2)->count_allocated, 5u);
    EXPECT_EQ(vao->get_slot(0)->count_allocated, 3u);
    EXPECT_EQ(buffer_bytes(vao->get_slot(2)->obj_id, 20), bytes_of(weights_more, 5));
    EXPECT_TRUE(qgl::glIsVertexArray(vao->obj_id));
    EXPECT_EQ(GOL::buffer_nb_current, buffers);
    EXPECT_EQ(GOL::gl_item_nb_current, items);

    // Another number of descriptors rebuilds too.
    gl::c_vao_slot_desc_list fewer(list.begin(), list.begin() + 1);
    {
        gl_counting_scope counting;
        vao->update_slots(fewer);
        EXPECT_EQ(calls(entry::glGenVertexArrays), 1u);
        // All three old buffers are deleted although only one slot is asked for, and one new
        // buffer is made.
        EXPECT_EQ(calls(entry::glDeleteBuffers), 3u);
        EXPECT_EQ(calls(entry::glGenBuffers), 1u);
    }
    EXPECT_EQ(vao->slot_nb, 1u);
    gl::c_vao::destroy(&vao);
    EXPECT_TRUE(gl_ok());
}

// An array without slots is valid and leaves slots null. Updating it with an empty list matches
// the slot number, 0 and 0, and has no slot to upload, so not a single GL call is made.
TEST_F(VaoTest, EmptyListOnAnEmptyArrayDoesNothing)
{
    gl::c_vao_slot_desc_list empty;
    gl::c_vao* vao = gl::c_vao::create(empty, nullptr);
    EXPECT_EQ(vao->slot_nb, 0u);
    EXPECT_EQ(vao->slots, nullptr);
    {
        gl_counting_scope counting;
        vao->update_slots(empty);
        EXPECT_EQ(qgl::total_calls(), 0u);
    }
    gl::c_vao::destroy(&vao);
}

TEST_F(VaoTest, NullDataSlotHasNoStorageAndAnyCountRebuilds)
{
    float col[4][4] = {};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 3, col, 4, false);
    // The count of 4 promises nothing without data: the slot gets a buffer name but no storage,
    // keeps count_allocated at 0 and stays dirty.
    gl::add_slot_desc(list, 0, nullptr, 4, false);
    gl::c_vao* vao = gl::c_vao::create(list, nullptr);
    gl::c_vao_slot* empty = vao->get_slot(1);
    EXPECT_NE(empty->obj_id, 0u);
    EXPECT_EQ(empty->count_allocated, 0u);
    EXPECT_TRUE(empty->dirty);
    EXPECT_EQ(buffer_size(empty->obj_id), 0);

    float weights[1] = {0.5f};
    gl::c_vao_slot_desc_list update = list;
    update[1].data = weights;
    // Even 1, less than the 4 first described, exceeds an allocation of 0 and forces the rebuild,
    // which gives both slots new buffers.
    update[1].count = 1;
    {
        gl_counting_scope counting;
        vao->update_slots(update);
        EXPECT_EQ(calls(entry::glGenVertexArrays), 1u);
        EXPECT_EQ(calls(entry::glGenBuffers), 2u);
    }
    EXPECT_EQ(vao->get_slot(1)->count_allocated, 1u);
    EXPECT_EQ(buffer_size(vao->get_slot(1)->obj_id), 4);
    gl::c_vao::destroy(&vao);
}

// Creation uploads the data and clears dirty, for dynamic slots too. Updating the slot directly or
// through its array then has nothing to send.
TEST_F(VaoTest, CleanSlotUpdateMakesNoGlCall)
{
    float weights[3] = {1, 2, 3};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 0, weights, 3, true);
    gl::c_vao* vao = gl::c_vao::create(list, nullptr);
    {
        gl_counting_scope counting;
        vao->get_slot(0)->update_ogl();
        vao->update_ogl();
        EXPECT_EQ(qgl::total_calls(), 0u);
    }
    gl::c_vao::destroy(&vao);
}

TEST_F(VaoTest, WithoutVertexArraysTheBoundArrayGetsTheAttributes)
{
    // The test's own vertex array stands for "whatever is bound".
    GLuint outer = 0;
    // Made and bound by direct GL calls, so the layer's record knows nothing of it and stays at 0.
    qgl::glGenVertexArrays(1, &outer);
    qgl::glBindVertexArray(outer);
    GOL::VAO_can = false;
    GOL::VAO_do = false;
    float pos[3][2] = {};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, pos, 3, false);
    gl::c_vao* vao = nullptr;
    {
        gl_counting_scope counting;
        vao = gl::c_vao::create(list, nullptr);
        EXPECT_EQ(calls(entry::glGenVertexArrays), 0u);
        EXPECT_EQ(calls(entry::glBindVertexArray), 0u);
    }
    // No vertex array of its own: the object only carries the slots and their buffers, and name 0
    // marks that.
    EXPECT_EQ(vao->obj_id, 0u);
    // No bind is needed before these queries, as outer is still bound and is the one that received
    // the attribute.
    EXPECT_EQ(attrib(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(attrib(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(vao->get_slot(0)->obj_id));
    {
        gl_counting_scope counting;
        gl::c_vao::destroy(&vao);
        EXPECT_EQ(calls(entry::glDeleteVertexArrays), 0u);
        // The slot's buffer belongs to the object even without a vertex array, so destroy still
        // deletes it, while outer is left to the test.
        EXPECT_EQ(calls(entry::glDeleteBuffers), 1u);
    }
    qgl::glBindVertexArray(0);
    qgl::glDeleteVertexArrays(1, &outer);
    EXPECT_TRUE(gl_ok());
}

TEST_F(VaoTest, UndefinedTypesKeepTheBufferWithoutAttributePointer)
{
    float weights[2] = {1, 2};
    struct row {
        INT32 type;
        const char* message;
    };
    // Code 5 has a message of its own; other codes outside the table are reported by number, as 7
    // is here.
    const row rows[] = {
        {5, "gl::c_vao_slot::init_ogl() slot 1 of undefined type"},
        {7, "gl::c_vao_slot::init_ogl() slot 1 of type 7"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        gl::c_vao_slot_desc_list list;
        // A valid slot ahead of the undefined one separates the two effects: one pointer call but
        // two enables, so the undefined slot is enabled without ever getting a format.
        gl::add_slot_desc(list, 0, weights, 2, false);
        gl::add_slot_desc(list, r.type, weights, 2, false);
        gl::c_vao* vao = nullptr;
        // Must exist before create, since the messages are printed while the slots are being set
        // up.
        print_probe probe;
        {
            gl_counting_scope counting;
            vao = gl::c_vao::create(list, nullptr);
            EXPECT_EQ(calls(entry::glVertexAttribPointer), 1u);  // slot 0 only
            EXPECT_EQ(calls(entry::glVertexAttribIPointer), 0u);
            EXPECT_EQ(calls(entry::glEnableVertexAttribArray), 2u);
        }
        EXPECT_TRUE(probe.has(r.message));
        EXPECT_TRUE(probe.has("# OpenGL : "));
        gl::c_vao_slot* slot = vao->get_slot(1);
        EXPECT_NE(slot->obj_id, 0u);
        EXPECT_EQ(slot->element_bytes, 0u);
        EXPECT_EQ(slot->components, 0u);
        vao->bind();
        EXPECT_EQ(attrib(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
        // The slot owns a buffer, yet the attribute names none: GL ties a buffer to an attribute
        // only in the pointer call, which was left out here.
        EXPECT_EQ(attrib(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0);
        gl::c_vao::unbind();
        gl::c_vao::destroy(&vao);
    }
}

TEST_F(VaoTest, NegativeCountIsReportedAndStaysAtZero)
{
    gl::c_vao_slot_desc_list empty;
    gl::c_vao* vao = gl::c_vao::create(empty, nullptr);
    vao->delete_ogl();
    // Forced to 0 just before the delete, so that the destructor meets a counter it cannot lower.
    // It reports this and leaves 0 instead of going to -1. TearDown puts the real count back.
    GOL::gl_vao_nb_current = 0;
    print_probe probe;
    delete vao;
    EXPECT_TRUE(probe.has("gl::c_vao::~c_vao() we reach a negative count of vao"));
    EXPECT_EQ(GOL::gl_vao_nb_current, 0);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(VaoTest, DrawFromVertexArrayPutsTheColoursOnScreen)
{
    // The names are listed in slot order: positions are slot 0 and colours slot 1 of the list
    // below.
    build_program(COLOUR_VS, COLOUR_FS, {"pos", "colour"});
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    float colours[12][4];
    fill_colours(colours, red, green);
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, HALVES, 12, false);
    gl::add_slot_desc(list, 3, colours, 12, true);
    gl::c_vao* vao = gl::c_vao::create(list, "halves");

    clear_black();
    qgl::glUseProgram(program);
    vao->bind();
    qgl::glDrawArrays(GL_TRIANGLES, 0, 12);
    gl::c_vao::unbind();
    // Column 16 is the middle of the left quad and column 48 that of the right one, far from the
    // shared edge at column 32.
    rgba left = pixel(16, 32), right = pixel(48, 32);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(right.r, 0);
    EXPECT_EQ(right.g, 255);

    // New colours in place: the same names, the new pixels.
    const float blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};
    float colours2[12][4];
    fill_colours(colours2, blue, white);
    gl::c_vao_slot_desc_list update = list;
    // Only the pointer changes. The count stays at 12, which equals the allocation, so the update
    // happens in place and the vertex array keeps its name.
    update[1].data = colours2;
    const GLuint name = vao->obj_id;
    vao->update_slots(update);
    EXPECT_EQ(vao->obj_id, name);
    clear_black();
    vao->bind();
    qgl::glDrawArrays(GL_TRIANGLES, 0, 12);
    gl::c_vao::unbind();
    left = pixel(16, 32);
    right = pixel(48, 32);
    EXPECT_EQ(left.b, 255);
    EXPECT_EQ(left.r, 0);
    EXPECT_EQ(right.r, 255);
    EXPECT_EQ(right.g, 255);
    EXPECT_EQ(right.b, 255);
    gl::c_vao::destroy(&vao);
    EXPECT_TRUE(gl_ok());
}

TEST_F(VaoTest, IntegerAttributesReachTheShaderUnconverted)
{
    // Integer values cannot be interpolated, so v_code has to be declared flat in both shaders.
    const char* vs =
        "#version 130\n"
        "in vec2 pos;\n"
        "in uvec4 code;\n"
        "flat out uvec4 v_code;\n"
        "void main() { gl_Position = vec4(pos, 0.0, 1.0); v_code = code; }\n";
    // Dividing by 255 undoes the scaling to an 8-bit colour channel: code 200 becomes 200 / 255
    // and reads back as 200. A value converted on its way to the shader would give another pixel.
    const char* fs =
        "#version 130\n"
        "flat in uvec4 v_code;\n"
        "void main() { gl_FragColor = vec4(v_code) / 255.0; }\n";
    build_program(vs, fs, {"pos", "code"});
    std::uint32_t codes[12][4];
    // All vertices of a half carry the same code, so it does not matter which vertex of a triangle
    // supplies the flat value.
    for (int v = 0; v < 12; v++) {
        const std::uint32_t left[4] = {10, 200, 30, 255}, right[4] = {250, 5, 128, 255};
        std::memcpy(codes[v], v < 6 ? left : right, sizeof(left));
    }
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, HALVES, 12, false);
    gl::add_slot_desc(list, 4, codes, 12, false);
    gl::c_vao* vao = gl::c_vao::create(list, nullptr);
    clear_black();
    qgl::glUseProgram(program);
    vao->bind();
    qgl::glDrawArrays(GL_TRIANGLES, 0, 12);
    gl::c_vao::unbind();
    rgba left = pixel(16, 32), right = pixel(48, 32);
    EXPECT_EQ(left.r, 10);
    EXPECT_EQ(left.g, 200);
    EXPECT_EQ(left.b, 30);
    EXPECT_EQ(right.r, 250);
    EXPECT_EQ(right.g, 5);
    EXPECT_EQ(right.b, 128);
    gl::c_vao::destroy(&vao);
    EXPECT_TRUE(gl_ok());
}

TEST_F(VaoTest, IndexedDrawFromVertexArrayAndIndexBuffer)
{
    build_program(COLOUR_VS, COLOUR_FS, {"pos", "colour"});
    // A quad over the top half only, from four corners and six indices.
    const float corners[4][2] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}};
    const float colours[4][4] = {{1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}};
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from the lower left to the upper right
    // corner of the quad.
    std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, 1, corners, 4, false);
    gl::add_slot_desc(list, 3, colours, 4, false);
    gl::c_vao* vao = gl::c_vao::create(list, "quad");
    gl::ibo_desc desc;
    desc.short_dynamic(6, indices);
    gl::ibo* ib = gl::ibo::create(desc, "quad");

    clear_black();
    qgl::glUseProgram(program);
    // Stays bound through both indexed draws: the indices only choose vertices, and the vertices
    // come from the bound array.
    vao->bind();
    ib->draw_triangles();
    // Row 48 lies inside the quad, which covers clip y from 0 to 1; row 16 is below it and must
    // still show the clear colour.
    rgba top = pixel(32, 48), bottom = pixel(32, 16);
    EXPECT_EQ(top.r, 255);
    EXPECT_EQ(top.g, 255);
    EXPECT_EQ(top.b, 0);
    EXPECT_EQ(bottom.r, 0);
    EXPECT_EQ(bottom.g, 0);

    // Three indices only (in place): one triangle, the top-left corner stays black.
    desc.count = 3;
    const GLuint name = ib->obj_id;
    // 3 indices fit the room made for 6, so the index buffer keeps its name.
    ib->set_indices(desc);
    EXPECT_EQ(ib->obj_id, name);
    clear_black();
    ib->draw_triangles();
    gl::c_vao::unbind();
    // The remaining triangle runs (-1, 0), (1, 0), (1, 1), with its upper edge at y = (x + 1) / 2.
    // Pixel (60, 60) is about (0.89, 0.89), under the edge at 0.95; pixel (3, 60) is about (-0.89,
    // 0.89), far above the edge at 0.05.
    rgba top_right = pixel(60, 60), top_left = pixel(3, 60);
    EXPECT_EQ(top_right.r, 255);
    EXPECT_EQ(top_left.r, 0);
    gl::ibo::destroy(&ib);
    gl::c_vao::destroy(&vao);
    EXPECT_TRUE(gl_ok());
}
