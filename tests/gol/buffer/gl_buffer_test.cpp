// GL buffer items on Mesa's software renderer: index, shader storage and
// uniform buffers created, written, mapped and read back on a real context;
// their counters, messages and refusals; GL calls counted through the
// layer's dispatch table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gol/core/gl_counting.h"
#include "base/print_probe.h"
#include "gol/core/gl_test_context.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_engine.h"
#include "gol/core/gol_settings.h"

namespace {

using qgl::entry;

// Reads how often a GL entry went through the dispatch table while counting was on. Cases create
// index, storage and uniform buffers on a real context, change them, and check the result from
// both sides: the bytes read back show what arrived, and the call counts show which path carried
// it. The buffers share process-wide GOL counters and the named_buffer_use switch, which the
// fixture saves and puts back. An item is released in two steps, delete_ogl for the GL buffer and
// then delete for the object, unless ibo::destroy does both.
std::uint64_t calls(entry e)
{
    return qgl::call_count(e);
}

// Each case gets a context of its own. The switch and the ten counters are copied when the fixture
// is constructed, before SetUp changes anything, so a case may set them freely.
class GlBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GL_TEST_CONTEXT_OR_SKIP(ctx);
        GLint major = 0, minor = 0;
        qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
        qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
        // Major and minor in one number, so that 4.3 gives 43 and one comparison is enough.
        version = major * 10 + minor;
        // Cases start from the bind-then-map path; those that want the named entry points switch
        // them on row by row.
        GOL::named_buffer_use = false;
    }
    void TearDown() override
    {
        GOL::named_buffer_use = saved_named;
        // The indices follow the order of the initializer of saved. A counter added there has to
        // be put back here at the same position.
        GOL::buffer_nb_current = saved[0];
        GOL::buffer_nb_generated = saved[1];
        GOL::gl_item_nb_current = saved[2];
        GOL::gl_item_nb_generated = saved[3];
        GOL::gl_ibo_nb_current = saved[4];
        GOL::gl_ibo_nb_generated = saved[5];
        GOL::gl_ssbo_nb_current = saved[6];
        GOL::gl_ssbo_nb_generated = saved[7];
        GOL::gl_ubo_nb_current = saved[8];
        GOL::gl_ubo_nb_generated = saved[9];
    }
    // Shader storage buffers are core from GL 4.3 on. Cases that create one skip on an older
    // context; index and uniform buffers need no such test.
    bool has_ssbo() const { return version >= 43; }

    // The bytes of a buffer, read back from GL.
    static std::vector<std::uint8_t> gl_bytes(GLenum target, GLuint name, size_t n)
    {
        // Filled with 0xEE so that bytes GL does not write stand out in the comparison. The calls
        // below pass through the counted table too, so the cases use this helper outside their
        // counting scopes.
        std::vector<std::uint8_t> out(n, 0xEE);
        qgl::glBindBuffer(target, name);
        qgl::glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(n), out.data());
        qgl::glBindBuffer(target, 0);
        return out;
    }
    static GLint gl_buffer_param(GLenum target, GLuint name, GLenum pname)
    {
        // Stays -1 if the query fails, a value that no size or usage checked here can have.
        GLint value = -1;
        qgl::glBindBuffer(target, name);
        qgl::glGetBufferParameteriv(target, pname, &value);
        qgl::glBindBuffer(target, 0);
        return value;
    }
    static bool gl_ok() { return qgl::glGetError() == GL_NO_ERROR; }
    template <class T>
    static std::vector<std::uint8_t> bytes_of(const T* data, size_t n)
    {
        // n counts elements, not bytes: three 16-bit indices give 6 bytes.
        const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(p, p + n * sizeof(T));
    }

    gl_test_context ctx;
    GLint version = 0;
    bool saved_named = GOL::named_buffer_use;
    // Members are initialized in the order they are declared, and this happens before SetUp runs,
    // so TearDown has valid values to restore even when SetUp ended early.
    INT32 saved[10] = {GOL::buffer_nb_current, GOL::buffer_nb_generated, GOL::gl_item_nb_current,
                       GOL::gl_item_nb_generated, GOL::gl_ibo_nb_current, GOL::gl_ibo_nb_generated,
                       GOL::gl_ssbo_nb_current, GOL::gl_ssbo_nb_generated, GOL::gl_ubo_nb_current,
                       GOL::gl_ubo_nb_generated};
};

// The three ways an item refreshes its GL content.
struct path_case {
    const char* label;
    bool dynamic;
    bool named;
};
// On an update, the static row specifies the storage again with glBufferData, the second maps the
// bound buffer, and the third maps it by name. The expected call counts in the cases are worked
// out from these two flags.
const path_case PATHS[] = {
    {"static", false, false},
    {"dynamic mapped", true, false},
    {"dynamic named", true, true},
};

}  // namespace

// ---------------------------------------------------------------------------
// Index buffers

TEST_F(GlBufferTest, IndexBufferOfEachTypeIsDefinedAndDestroyed)
{
    const std::uint8_t bytes[6] = {0, 1, 2, 2, 3, 0};
    // 65535 is the largest value of a 16-bit index and 70000 below needs 32 bits, so an upload
    // with too narrow an element would change the bytes. Nothing is drawn with these indices.
    const std::uint16_t shorts[6] = {0, 1, 2, 2, 3, 65535};
    const std::uint32_t ints[6] = {0, 1, 2, 2, 3, 70000};
    struct row {
        INT32 code;
        const void* data;
        GLenum gl_type;
        // Bytes expected in GL for six indices: 6 x 1, 6 x 2 and 6 x 4.
        GLint size;
    };
    const row rows[] = {
        {0, bytes, GL_UNSIGNED_BYTE, 6},
        {1, shorts, GL_UNSIGNED_SHORT, 12},
        {2, ints, GL_UNSIGNED_INT, 24},
    };
    for (const row& r : rows) {
        for (bool dynamic : {false, true}) {
            SCOPED_TRACE(std::to_string(r.code) + (dynamic ? " dynamic" : " static"));
            // The counters are process-wide and may not start at zero, so the row checks
            // differences from the values it finds.
            const INT32 ibo_nb = GOL::gl_ibo_nb_current, ibo_gen = GOL::gl_ibo_nb_generated;
            const INT32 item_nb = GOL::gl_item_nb_current, buffer_nb = GOL::buffer_nb_current;
            gl::ibo_desc desc;
            desc.data = r.data;
            desc.type = r.code;
            desc.count = 6;
            desc.dynamic = dynamic;
            gl::ibo* ib = gl::ibo::create(desc, "quad");
            ASSERT_NE(ib, nullptr);
            EXPECT_STREQ(ib->get_name(), "ibo 0 quad");  // named before the buffer exists
            EXPECT_NE(ib->obj_id, 0u);
            EXPECT_EQ(ib->gl_type, r.gl_type);
            EXPECT_EQ(ib->count_allocated, 6u);
            EXPECT_EQ(GOL::gl_ibo_nb_current, ibo_nb + 1);
            EXPECT_EQ(GOL::gl_ibo_nb_generated, ibo_gen + 1);
            EXPECT_EQ(GOL::gl_item_nb_current, item_nb + 1);
            EXPECT_EQ(GOL::buffer_nb_current, buffer_nb + 1);
            EXPECT_EQ(gl_buffer_param(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, GL_BUFFER_SIZE), r.size);
            EXPECT_EQ(gl_buffer_param(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, GL_BUFFER_USAGE),
                      static_cast<GLint>(dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW));
            EXPECT_EQ(gl_bytes(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, r.size),
                      bytes_of(static_cast<const std::uint8_t*>(r.data), r.size));
            // Kept aside because destroy releases the GL buffer, deletes the object and sets the
            // caller's pointer to null, after which the name could no longer be asked for.
            const GLuint name = ib->obj_id;
            gl::ibo::destroy(&ib);
            EXPECT_EQ(ib, nullptr);
            EXPECT_FALSE(qgl::glIsBuffer(name));
            EXPECT_EQ(GOL::gl_ibo_nb_current, ibo_nb);
            EXPECT_EQ(GOL::gl_item_nb_current, item_nb);
            EXPECT_EQ(GOL::buffer_nb_current, buffer_nb);
            EXPECT_TRUE(gl_ok());
        }
    }
    gl::ibo* none = nullptr;
    gl::ibo::destroy(&none);  // nothing for a null pointer
    gl::ibo::destroy(nullptr);
}

TEST_F(GlBufferTest, SetIndicesInPlaceOrRebuilt)
{
    const std::uint16_t six[6] = {0, 1, 2, 3, 4, 5};
    const std::uint16_t three[3] = {9, 8, 7};
    const std::uint16_t nine[9] = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    const std::uint32_t two[2] = {100000, 5};
    for (const path_case& p : PATHS) {
        SCOPED_TRACE(p.label);
        GOL::named_buffer_use = p.named;
        gl::ibo_desc desc;
        desc.data = six;
        desc.type = 1;
        desc.count = 6;
        desc.dynamic = p.dynamic;
        gl::ibo* ib = gl::ibo::create(desc, nullptr);
        EXPECT_STREQ(ib->get_name(), "");  // no name asked
        const GLuint name = ib->obj_id;

        // Smaller, same type: refreshed in place.
        {
            gl_counting_scope counting;
            gl::ibo_desc smaller = desc;
            smaller.data = three;
            smaller.count = 3;
            // Three indices fit in the six allocated, so the buffer keeps its name. The static row
            // sends them with one glBufferData, while the dynamic rows write through a mapping.
            ib->set_indices(smaller);
            EXPECT_EQ(calls(entry::glGenBuffers), 0u);
            EXPECT_EQ(calls(entry::glDeleteBuffers), 0u);
            EXPECT_EQ(calls(entry::glMapNamedBufferRange), p.named ? 1u : 0u);
            EXPECT_EQ(calls(entry::glMapBufferRange), (p.dynamic && !p.named) ? 1u : 0u);
            EXPECT_EQ(calls(entry::glBufferData), p.dynamic ? 0u : 1u);
        }
        EXPECT_EQ(ib->obj_id, name);
        EXPECT_EQ(ib->count, 3u);
        // The count follows the new data, but the allocated count stays at 6: it is the capacity
        // that decides whether later indices still fit.
        EXPECT_EQ(ib->count_allocated, 6u);
        EXPECT_EQ(gl_bytes(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, 6), bytes_of(three, 3));

        // Larger: the name is deleted and a new one made.
        {
            gl_counting_scope counting;
            gl::ibo_desc larger = desc;
            larger.data = nine;
            larger.count = 9;
            // Nine is more than the six allocated, so the buffer is made again. The calls are
            // counted and the names not compared, because GL may hand out the name it has just
            // freed.
            ib->set_indices(larger);
            EXPECT_EQ(calls(entry::glDeleteBuffers), 1u);
            EXPECT_EQ(calls(entry::glGenBuffers), 1u);
        }
        EXPECT_EQ(ib->count_allocated, 9u);
        EXPECT_EQ(gl_bytes(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, 18), bytes_of(nine, 9));

        // Another type, even with fewer indices: made again.
        {
            gl_counting_scope counting;
            gl::ibo_desc other;
            other.data = two;
            other.type = 2;
            other.count = 2;
            other.dynamic = !p.dynamic;
            // Two 32-bit indices take 8 bytes and would fit in the 18 now allocated, but a change
            // of type rebuilds regardless of size. The item also takes over the dynamic flag of
            // the new descriptor.
            ib->set_indices(other);
            EXPECT_EQ(calls(entry::glDeleteBuffers), 1u);
            EXPECT_EQ(calls(entry::glGenBuffers), 1u);
        }
        EXPECT_EQ(ib->gl_type, static_cast<UINT32>(GL_UNSIGNED_INT));
        EXPECT_EQ(ib->dynamic, !p.dynamic);
        EXPECT_EQ(ib->count_allocated, 2u);
        EXPECT_EQ(gl_bytes(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, 8), bytes_of(two, 2));
        gl::ibo::destroy(&ib);
        EXPECT_TRUE(gl_ok());
    }
}

TEST_F(GlBufferTest, IndexDescriptorAndTypeTable)
{
    const std::uint16_t data[4] = {1, 2, 3, 4};
    gl::ibo_desc desc;
    // Fills type, count, data and the dynamic flag in one call. The descriptor keeps the caller's
    // pointer and not a copy, so the array must outlive its use.
    desc.short_dynamic(4, data);
    EXPECT_EQ(desc.type, 1);
    EXPECT_EQ(desc.count, 4u);
    EXPECT_EQ(desc.data, data);
    EXPECT_TRUE(desc.dynamic);

    struct row {
        INT32 code;
        UINT32 size;
        UINT32 gl_type;
    };
    // Codes 0 to 2 are the index types. Others, negative ones included, give 0 for both size and
    // GL type, and no out-of-range access to a table.
    const row rows[] = {{0, 1, GL_UNSIGNED_BYTE}, {1, 2, GL_UNSIGNED_SHORT}, {2, 4, GL_UNSIGNED_INT},
                        {3, 0, 0},                {4, 0, 0},                 {-1, 0, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(gl::ibo::index_size(r.code), r.size) << r.code;
        EXPECT_EQ(gl::ibo::index_gl_type(r.code), r.gl_type) << r.code;
    }
}

TEST_F(GlBufferTest, IndexBufferWithoutIndexTypeDrawsNothing)
{
    const std::uint16_t data[3] = {0, 1, 2};
    struct row {
        INT32 code;
        const char* message;  // at creation
    };
    // Both codes end without a GL type. A message is expected at creation for 9 alone; the null
    // for 3 means that none is checked.
    const row rows[] = {{3, nullptr}, {9, "gl::ibo::set_type() index type 9 unknown"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        gl::ibo_desc desc;
        desc.data = data;
        desc.type = r.code;
        desc.count = 3;
        print_probe probe;
        gl::ibo* ib = gl::ibo::create(desc, "none");
        if (r.message) {
            EXPECT_TRUE(probe.has(r.message));
        }
        EXPECT_EQ(ib->gl_type, 0u);
        // The buffer has a name but no storage: for code 3 the element size is 0, so three indices
        // come to 0 bytes.
        EXPECT_EQ(gl_buffer_param(GL_ELEMENT_ARRAY_BUFFER, ib->obj_id, GL_BUFFER_SIZE), 0);
        {
            gl_counting_scope counting;
            print_probe draw_probe;
            // With no type there is nothing valid to hand to glDrawElements, so the item reports
            // and makes no draw call.
            ib->draw_triangles();
            EXPECT_EQ(calls(entry::glDrawElements), 0u);
            EXPECT_TRUE(draw_probe.has("gl::ibo::draw_triangles() ibo 0 none has no index type"));
        }
        gl::ibo::destroy(&ib);
    }
    EXPECT_TRUE(gl_ok());
}

// ---------------------------------------------------------------------------
// Common item behaviour

TEST_F(GlBufferTest, DeleteTwiceReportsTheSecondTime)
{
    if (!has_ssbo())
        GTEST_SKIP() << "no shader storage buffers in GL " << version;
    const std::uint16_t data[3] = {0, 1, 2};
    gl::ibo_desc desc;
    desc.data = data;
    desc.type = 1;
    desc.count = 3;
    // Held as the common base, so the same steps run on all three kinds and show that deletion
    // behaves alike for each.
    gl::item* items[] = {gl::ibo::create(desc, "i"), gl::ssbo::init(64, false, nullptr, "s"),
                         gl::ubo::create(64, false, nullptr, "u")};
    for (gl::item* it : items) {
        SCOPED_TRACE(it->type_name());
        ASSERT_NE(it->obj_id, 0u);
        const INT32 buffers = GOL::buffer_nb_current;
        const GLuint name = it->obj_id;
        {
            print_probe probe;
            // Releases the GL buffer, sets obj_id to 0 and takes one off the buffer counter. The
            // object itself lives on until it is deleted below.
            it->delete_ogl();
            EXPECT_FALSE(probe.has("ask to delete a 0 buffer id"));
        }
        EXPECT_EQ(it->obj_id, 0u);
        EXPECT_FALSE(qgl::glIsBuffer(name));
        EXPECT_EQ(GOL::buffer_nb_current, buffers - 1);
        gl_counting_scope counting;
        print_probe probe;
        // With obj_id already 0 the call reports once and stops: no glDeleteBuffers, and the
        // counter is not lowered a second time.
        it->delete_ogl();
        EXPECT_EQ(probe.count("ask to delete a 0 buffer id"), 1);
        EXPECT_EQ(calls(entry::glDeleteBuffers), 0u);
        EXPECT_EQ(GOL::buffer_nb_current, buffers - 1);
        delete it;
    }
}

TEST_F(GlBufferTest, DefineAgainKeepsTheNameAndRespecifies)
{
    std::uint32_t values[4] = {1, 2, 3, 4};
    gl::ubo* ub = gl::ubo::create(sizeof(values), false, values, "again");
    const GLuint name = ub->obj_id;
    const INT32 buffers = GOL::buffer_nb_generated;
    std::uint32_t changed[4] = {40, 30, 20, 10};
    // Changes the CPU copy directly and bypasses write, so the GL buffer still holds 1, 2, 3, 4
    // until define_buffer uploads the copy again.
    std::memcpy(ub->data, changed, sizeof(changed));
    {
        gl_counting_scope counting;
        print_probe probe;
        // The message is a report and not a refusal: the existing name is kept, no new one is
        // generated, and the storage is specified once more from the CPU copy.
        ub->define_buffer();
        EXPECT_TRUE(probe.has("we already have a buffer in this object"));
        EXPECT_EQ(calls(entry::glGenBuffers), 0u);
        EXPECT_EQ(calls(entry::glBufferData), 1u);
    }
    EXPECT_EQ(ub->obj_id, name);
    EXPECT_EQ(GOL::buffer_nb_generated, buffers);
    EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, name, sizeof(changed)), bytes_of(changed, 4));
    ub->delete_ogl();
    delete ub;
}

TEST_F(GlBufferTest, NegativeCountsAreReportedAndStayAtZero)
{
    if (!has_ssbo())
        GTEST_SKIP() << "no shader storage buffers in GL " << version;
    const std::uint8_t data[3] = {0, 1, 2};
    gl::ibo_desc desc;
    desc.data = data;
    desc.type = 0;
    desc.count = 3;
    struct row {
        gl::item* it;
        // A pointer to the kind's own counter, so that one loop can set and check each of the
        // three.
        INT32* counter;
        const char* message;
    };
    const row rows[] = {
        {gl::ibo::create(desc, nullptr), &GOL::gl_ibo_nb_current, "gl::ibo::~ibo() we reach a negative count of ibo"},
        {gl::ssbo::init(16, false, nullptr, nullptr), &GOL::gl_ssbo_nb_current,
         "gl::ssbo::~ssbo() we reach a negative count of ssbo"},
        {gl::ubo::create(16, false, nullptr, nullptr), &GOL::gl_ubo_nb_current,
         "gl::ubo::~ubo() we reach a negative count of ubo"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        // The GL buffer has to go before the object, because the destructor does not release it.
        // The counter is then forced to 0, so that the destructor's decrement would take it to -1;
        // it must report that and hold the counter at 0.
        r.it->delete_ogl();
        *r.counter = 0;
        const INT32 items = GOL::gl_item_nb_current;
        print_probe probe;
        delete r.it;
        EXPECT_TRUE(probe.has(r.message));
        EXPECT_EQ(*r.counter, 0);
        EXPECT_EQ(GOL::gl_item_nb_current, items - 1);  // the base still counts down
    }
}

TEST_F(GlBufferTest, DestructorLeavesTheGlBufferAlive)
{
    std::uint32_t v[2] = {7, 8};
    gl::ubo* ub = gl::ubo::create(sizeof(v), false, v, nullptr);
    const GLuint name = ub->obj_id;
    const INT32 buffers = GOL::buffer_nb_current;
    // Deleting the object makes no claim on its GL buffer: the name stays valid and the buffer
    // counter unchanged. Whoever owns an item calls delete_ogl first, while obj_id is still known.
    delete ub;
    EXPECT_TRUE(qgl::glIsBuffer(name));
    EXPECT_EQ(GOL::buffer_nb_current, buffers);
    // The item is gone, so the buffer is released through the saved name. TearDown puts the
    // counters back.
    qgl::glDeleteBuffers(1, &name);
}

// ---------------------------------------------------------------------------
// Shader storage buffers

TEST_F(GlBufferTest, StorageBufferCopyIsFilledFromTheSourceOrZeroed)
{
    if (!has_ssbo())
        GTEST_SKIP() << "no shader storage buffers in GL " << version;
    std::vector<std::uint8_t> source(3000);
    // Neighbouring bytes differ by 7, modulo 256: 1, 8, 15 and so on, with index 37 giving 260 -
    // 256 = 4. A copy shifted by a byte would not compare equal.
    for (size_t i = 0; i < source.size(); i++)
        source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const INT32 ssbo_nb = GOL::gl_ssbo_nb_current, ssbo_gen = GOL::gl_ssbo_nb_generated;
    gl::ssbo* filled = gl::ssbo::init(3000, false, source.data(), "particles");
    // Without a source the storage item still allocates its CPU copy, zeroed, and uploads it. A
    // uniform item created the same way has no copy at all.
    gl::ssbo* zeroed = gl::ssbo::init(256, true, nullptr, nullptr);
    EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_nb + 2);
    EXPECT_EQ(GOL::gl_ssbo_nb_generated, ssbo_gen + 2);
    EXPECT_STREQ(filled->get_name(), "ssbo 0 particles");
    // The CPU copy begins on a 32-byte boundary, which code that writes to it with aligned vector
    // instructions may rely on.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(filled->data) % 32, 0u);
    EXPECT_EQ(filled->size, 3000u);
    EXPECT_EQ(std::memcmp(filled->data, source.data(), 3000), 0);
    EXPECT_EQ(gl_bytes(GL_SHADER_STORAGE_BUFFER, filled->obj_id, 3000), source);
    EXPECT_EQ(gl_buffer_param(GL_SHADER_STORAGE_BUFFER, filled->obj_id, GL_BUFFER_USAGE),
              static_cast<GLint>(GL_STATIC_DRAW));
    EXPECT_EQ(gl_bytes(GL_SHADER_STORAGE_BUFFER, zeroed->obj_id, 256), std::vector<std::uint8_t>(256, 0));
    EXPECT_EQ(gl_buffer_param(GL_SHADER_STORAGE_BUFFER, zeroed->obj_id, GL_BUFFER_USAGE),
              static_cast<GLint>(GL_DYNAMIC_DRAW));
    for (gl::ssbo* s : {filled, zeroed}) {
        s->delete_ogl();
        delete s;
    }
    EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_nb);
    EXPECT_TRUE(gl_ok());
}

TEST_F(GlBufferTest, StorageReadWritesExactlyFourBytes)
{
    if (!has_ssbo())
        GTEST_SKIP() << "no shader storage buffers in GL " << version;
    std::vector<std::uint32_t> source(256);
    // Each word has its own value, so a read from the wrong place shows: word 0 is 0x11223344 and
    // word 1 is 0x11223345.
    for (size_t i = 0; i < source.size(); i++)
        source[i] = 0x11223344u + static_cast<std::uint32_t>(i);
    gl::ssbo* s = gl::ssbo::init(1024, false, source.data(), "counter");
    std::uint8_t destination[16];
    std::memset(destination, 0xAB, sizeof(destination));
    {
        gl_counting_scope counting;
        // The buffer holds 1024 bytes but read takes no length and writes 4, here to bytes 4 to 7.
        // The 0xAB on both sides would reveal a longer copy.
        s->read(destination + 4);
        EXPECT_EQ(calls(entry::glGetBufferSubData), 1u);
    }
    std::uint32_t first = 0;
    // Copied out with memcpy because a byte array need not be aligned for a 32-bit load.
    std::memcpy(&first, destination + 4, 4);
    EXPECT_EQ(first, 0x11223344u);
    for (int i = 0; i < 16; i++) {
        if (i < 4 || i >= 8) {
            EXPECT_EQ(destination[i], 0xAB) << i;
        }
    }
    print_probe probe;
    s->read(nullptr);
    EXPECT_TRUE(probe.has("gl::ssbo::read() null destination"));
    s->delete_ogl();
    delete s;
    EXPECT_TRUE(gl_ok());
}

TEST_F(GlBufferTest, StorageWriteReachesTheGpuByEachPath)
{
    if (!has_ssbo())
        GTEST_SKIP() << "no shader storage buffers in GL " << version;
    for (const path_case& p : PATHS) {
        SCOPED_TRACE(p.label);
        GOL::named_buffer_use = p.named;
        std::vector<std::uint8_t> start(64, 5);
        gl::ssbo* s = gl::ssbo::init(64, p.dynamic, start.data(), nullptr);
        const std::uint8_t head[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        {
            gl_counting_scope counting;
            // Eight bytes replace the start of the CPU copy and the GL buffer follows; bytes 8 to
            // 63 keep their 5. Even the static path, which specifies the storage again, must
            // therefore upload the whole copy and not the eight bytes alone.
            s->write(head, 8);
            // Storage writes map with glMapNamedBuffer or glMapBuffer, whereas index and uniform
            // updates use the range variants.
            EXPECT_EQ(calls(entry::glMapNamedBuffer), p.named ? 1u : 0u);
            EXPECT_EQ(calls(entry::glMapBuffer), (p.dynamic && !p.named) ? 1u : 0u);
            EXPECT_EQ(calls(entry::glBufferData), p.dynamic ? 0u : 1u);
        }
        std::vector<std::uint8_t> expected = start;
        std::memcpy(expected.data(), head, 8);
        EXPECT_EQ(std::memcmp(s->data, expected.data(), 64), 0);
        EXPECT_EQ(gl_bytes(GL_SHADER_STORAGE_BUFFER, s->obj_id, 64), expected);

        // Written through a mapping, read back.
        std::uint32_t* mapped = static_cast<std::uint32_t*>(s->map_write());
        ASSERT_NE(mapped, nullptr);
        for (int i = 0; i < 16; i++)
            mapped[i] = 1000u + i;
        // Unmapping has to come before the read: GL refuses to read back a buffer while it is
        // mapped in the ordinary way.
        s->unmap();
        std::uint32_t value = 0;
        s->read(&value);
        EXPECT_EQ(value, 1000u);
        s->delete_ogl();
        delete s;
        EXPECT_TRUE(gl_ok());
    }
}

TEST_F(GlBufferTest, StorageWriteLongerThanTheBufferIsRefused)
{
    if (!has_ssbo())
        GTEST_SKIP() << "no shader storage buffers in GL " << version;
    std::vector<std::uint8_t> start(32, 9);
    gl::ssbo* s = gl::ssbo::init(32, true, start.data(), nullptr);
    std::vector<std::uint8_t> big(33, 1);
    {
        gl_counting_scope counting;
        print_probe probe;
        // One byte too many refuses the whole write, before the CPU copy is touched and before any
        // GL call. Nothing is cut down to the 32 bytes that would fit.
        s->write(big.data(), 33);
        EXPECT_TRUE(probe.has("gl::ssbo::write() length 33 is larger than the buffer size 32"));
        EXPECT_EQ(qgl::total_calls(), 0u);
    }
    EXPECT_EQ(std::memcmp(s->data, start.data(), 32), 0);
    EXPECT_EQ(gl_bytes(GL_SHADER_STORAGE_BUFFER, s->obj_id, 32), start);
    s->write(big.data(), 32);  // exactly the size is fine
    EXPECT_EQ(gl_bytes(GL_SHADER_STORAGE_BUFFER, s->obj_id, 32), std::vector<std::uint8_t>(32, 1));
    s->delete_ogl();
    delete s;
}

TEST_F(GlBufferTest, StorageWithoutDataOrNameOnlyReports)
{
    // Built directly and not by init, so obj_id is 0 and there is no copy. No GL call is expected
    // from it, which is why this case needs no check for GL 4.3.
    gl::ssbo s;  // no CPU copy, no GL buffer
    gl_counting_scope counting;
    struct row {
        const char* message;
        // A plain function pointer is enough, since the lambdas capture nothing and get the item
        // as their argument.
        void (*run)(gl::ssbo&);
    };
    const row rows[] = {
        {"gl::ssbo::init_ogl() can't generate3 and init buffer for null data", [](gl::ssbo& b) { b.define_buffer(); }},
        {"gl::ssbo::update_ogl() can't transfer null data to buffer", [](gl::ssbo& b) { b.update_ogl(); }},
        {"gl::ssbo::write() can't write to non existing data",
         [](gl::ssbo& b) {
             const char text[4] = "abc";
             b.write(text, 4);
         }},
        {"gl::ssbo::map_write() can't map non existing buffer", [](gl::ssbo& b) { EXPECT_EQ(b.map_write(), nullptr); }},
        {"gl::ssbo::unmap() can't unmap non existing buffer", [](gl::ssbo& b) { b.unmap(); }},
        {"gl::ssbo::read() can't read non existing buffer",
         [](gl::ssbo& b) {
             std::uint32_t v = 0;
             b.read(&v);
         }},
    };
    for (const row& r : rows) {
        print_probe probe;
        r.run(s);
        EXPECT_TRUE(probe.has(r.message)) << r.message;
    }
    // One scope covers all the rows, so the total shows that none of the calls reached GL before
    // it was refused.
    EXPECT_EQ(qgl::total_calls(), 0u);
    EXPECT_EQ(s.obj_id, 0u);
}

// ---------------------------------------------------------------------------
// Uniform buffers

TEST_F(GlBufferTest, UniformBufferWithoutSourceHasStorageOnly)
{
    for (const path_case& p : PATHS) {
        SCOPED_TRACE(p.label);
        GOL::named_buffer_use = p.named;
        // A null source leaves data null and still gives the buffer its 256 bytes of GL storage,
        // which bind_and_write can fill later.
        gl::ubo* ub = gl::ubo::create(256, p.dynamic, nullptr, nullptr);
        EXPECT_EQ(ub->data, nullptr);
        EXPECT_STREQ(ub->get_name(), "ubo 0");
        EXPECT_EQ(gl_buffer_param(GL_UNIFORM_BUFFER, ub->obj_id, GL_BUFFER_SIZE), 256);
        {
            gl_counting_scope counting;
            print_probe probe;
            ub->update_ogl();
            EXPECT_TRUE(probe.has("gl::ubo::update_ogl() can't transfer null data to buffer"));
            EXPECT_EQ(qgl::total_calls(), 0u);
        }
        // bind_and_write uploads from the source it is given.
        float values[8] = {1.5f, 2.5f, 3.5f, 4.5f, -1.0f, -2.0f, 0.25f, 8.0f};
        {
            gl_counting_scope counting;
            // Attaches the buffer to binding point 3 and uploads from the caller's memory in one
            // call. Exactly one of the four upload entries below is expected, picked by the two
            // flags of the row.
            ub->bind_and_write(3, values, sizeof(values));
            EXPECT_EQ(calls(entry::glBindBufferBase), 1u);
            EXPECT_EQ(calls(entry::glMapNamedBufferRange), (p.dynamic && p.named) ? 1u : 0u);
            EXPECT_EQ(calls(entry::glMapBufferRange), (p.dynamic && !p.named) ? 1u : 0u);
            EXPECT_EQ(calls(entry::glNamedBufferData), (!p.dynamic && p.named) ? 1u : 0u);
            EXPECT_EQ(calls(entry::glBufferData), (!p.dynamic && !p.named) ? 1u : 0u);
        }
        GLint bound = -1;
        // Reads the indexed binding point, which is apart from the general GL_UNIFORM_BUFFER
        // binding that the helpers reset to 0.
        qgl::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(ub->obj_id));
        EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, sizeof(values)), bytes_of(values, 8));
        EXPECT_EQ(ub->data, nullptr);  // the CPU copy is not touched
        ub->delete_ogl();
        delete ub;
        EXPECT_TRUE(gl_ok());
    }
}

TEST_F(GlBufferTest, UniformWriteAndWriteAllByEachPath)
{
    for (const path_case& p : PATHS) {
        SCOPED_TRACE(p.label);
        GOL::named_buffer_use = p.named;
        std::uint32_t start[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        gl::ubo* ub = gl::ubo::create(sizeof(start), p.dynamic, start, "material");
        ASSERT_NE(ub->data, nullptr);
        EXPECT_NE(ub->data, static_cast<void*>(start));  // a copy
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ub->data) % 32, 0u);
        EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, sizeof(start)), bytes_of(start, 8));

        const std::uint32_t head[2] = {90, 91};
        {
            gl_counting_scope counting;
            // Only 8 bytes are given, yet values 3 to 8 must survive in GL, as the expected array
            // shows: 90 and 91 followed by the rest of the start values.
            ub->write(head, sizeof(head));
            EXPECT_EQ(calls(entry::glMapNamedBufferRange), p.named ? 1u : 0u);
            EXPECT_EQ(calls(entry::glMapBufferRange), (p.dynamic && !p.named) ? 1u : 0u);
        }
        std::uint32_t expected[8] = {90, 91, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, sizeof(expected)), bytes_of(expected, 8));

        const std::uint32_t all[8] = {10, 20, 30, 40, 50, 60, 70, 80};
        // Takes no length: it reads the buffer's full size, 32 bytes here, so the source must hold
        // at least that many.
        ub->write_all(all);
        EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, sizeof(all)), bytes_of(all, 8));
        EXPECT_EQ(std::memcmp(ub->data, all, sizeof(all)), 0);

        // Longer than the buffer: refused, nothing changes.
        std::uint32_t big[9] = {};
        {
            gl_counting_scope counting;
            print_probe probe;
            // Nine 32-bit values are 36 bytes against a size of 32. The copy and the GL content
            // must both still be those of write_all.
            ub->write(big, sizeof(big));
            EXPECT_TRUE(probe.has("gl::ubo::write() length 36 is larger than the buffer size 32"));
            EXPECT_EQ(qgl::total_calls(), 0u);
        }
        EXPECT_EQ(std::memcmp(ub->data, all, sizeof(all)), 0);
        EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, sizeof(all)), bytes_of(all, 8));

        // Mapped by hand.
        std::uint32_t* mapped = static_cast<std::uint32_t*>(ub->map_write());
        ASSERT_NE(mapped, nullptr);
        for (int i = 0; i < 8; i++)
            mapped[i] = 500u + i;
        ub->unmap();
        // The temporary vector lives until the end of the whole statement, so the pointer from
        // data() is valid while bytes_of copies from it. Only the first of the eight mapped values
        // is compared.
        EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, 4), bytes_of(std::vector<std::uint32_t>{500}.data(), 1));
        ub->delete_ogl();
        delete ub;
        EXPECT_TRUE(gl_ok());
    }
}

TEST_F(GlBufferTest, UniformRefusals)
{
    gl::ubo bare;  // no copy, no GL buffer
    // Counts across the whole loop, so the zero checked after it holds for the five refusals
    // together.
    gl_counting_scope counting;
    const std::uint32_t v[2] = {1, 2};
    struct row {
        const char* message;
        void (*run)(gl::ubo&, const void*);
    };
    const row rows[] = {
        {"gl::ubo::write() can't write to non existing data", [](gl::ubo& b, const void* s) { b.write(s, 4); }},
        {"gl::ubo::write_all() can't write to non existing data", [](gl::ubo& b, const void* s) { b.write_all(s); }},
        {"gl::ubo::map_write() can't map non existing buffer",
         [](gl::ubo& b, const void*) { EXPECT_EQ(b.map_write(), nullptr); }},
        {"gl::ubo::unmap() can't unmap non existing buffer", [](gl::ubo& b, const void*) { b.unmap(); }},
        {"gl::ubo::bind_and_write() can't because obj_id is 0, no Ubo",
         [](gl::ubo& b, const void* s) { b.bind_and_write(0, s, 8); }},
    };
    for (const row& r : rows) {
        print_probe probe;
        r.run(bare, v);
        EXPECT_TRUE(probe.has(r.message)) << r.message;
    }
    EXPECT_EQ(qgl::total_calls(), 0u);

    // Creating the buffer makes GL calls of its own. Counting is off meanwhile and the counts are
    // cleared before it goes on again, so the zero below is about bind_and_write alone.
    qgl::set_counting(false);
    gl::ubo* ub = gl::ubo::create(8, true, nullptr, nullptr);
    qgl::reset_counts();
    qgl::set_counting(true);
    print_probe probe;
    // The buffer exists this time and the source is null; the call must stop before it binds
    // anything, not just before the upload.
    ub->bind_and_write(0, nullptr, 8);
    EXPECT_TRUE(probe.has("gl::ubo::bind_and_write() can't because no data passed"));
    EXPECT_EQ(qgl::total_calls(), 0u);
    qgl::set_counting(false);
    ub->delete_ogl();
    delete ub;
}

// ---------------------------------------------------------------------------
// Through the engine

TEST_F(GlBufferTest, BufferMadeOffTheViewThreadIsBuiltInTheQueuePass)
{
    gl::engine* engine = gl::engine::create_instance();
    std::uint32_t values[4] = {3, 1, 4, 1};
    gl::ubo* ub = nullptr;
    // Another thread (no context) makes the item and queues its definition.
    std::thread producer([&] {
        // Put together by hand because ubo::create makes the GL buffer at once, and this thread
        // has no context. With size set and data null, the later definition gives storage without
        // content.
        ub = new gl::ubo();
        ub->size = sizeof(values);
        ub->data = nullptr;
        engine->add_queue_init(ub);
    });
    // Joining first makes the pointer and the fields written by the other thread visible here
    // without a lock.
    producer.join();
    ASSERT_NE(ub, nullptr);
    // Queuing alone makes no buffer; the name appears once the pass below has run on the thread
    // that holds the context.
    EXPECT_EQ(ub->obj_id, 0u);
    engine->process_queues();  // this thread holds the context
    ASSERT_NE(ub->obj_id, 0u);
    EXPECT_EQ(gl_buffer_param(GL_UNIFORM_BUFFER, ub->obj_id, GL_BUFFER_SIZE), static_cast<GLint>(sizeof(values)));

    // Its update, queued from another thread, runs in the next pass.
    std::thread updater([&] {
        // The copy has to be in place before the item is queued, since the upload reads it later,
        // during process_queues.
        ub->data = std::malloc(sizeof(values));
        std::memcpy(ub->data, values, sizeof(values));
        engine->add_queue_update(ub);
    });
    updater.join();
    engine->process_queues();
    EXPECT_EQ(gl_bytes(GL_UNIFORM_BUFFER, ub->obj_id, sizeof(values)), bytes_of(values, 4));
    // The case allocated this memory itself and frees it once the update has been uploaded.
    // Clearing the pointer before the item is queued again keeps later steps from meeting freed
    // memory.
    std::free(ub->data);
    ub->data = nullptr;
    // Two queues for two steps: the first releases the GL buffer, the second the object. After
    // process_queues the object can still be read, with obj_id 0; process_destroy_queue is what
    // ends it, so ub must not be used after that.
    engine->add_queue_delete(ub);
    engine->add_queue_destroy(ub);
    engine->process_queues();
    EXPECT_EQ(ub->obj_id, 0u);
    engine->process_destroy_queue();
    // Released last, after its queues have been run, because the item's deletion and destruction
    // both go through this engine.
    gl::engine::release_instance();
    EXPECT_TRUE(gl_ok());
}
