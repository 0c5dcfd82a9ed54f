// The materials in GL: the "material" buffer read back from GL, the faces
// a table's use touches, the index errors, the swatch read back in pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/color_cache.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
#include "platform/box.h"
#include "render/materials.h"
#include "render/render_state_helpers.h"
#include "render/strip_swatch_cases.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class MaterialsGl : public object_model_test {
protected:
    void TearDown() override
    {
        c_materials::cur = nullptr;
        object_model_test::TearDown();
    }
};

std::vector<FLOAT32> read_material_buffer()
{
    std::vector<FLOAT32> out(13);
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, material_buffer->obj_id);
    qgl::glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 52, out.data());
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return out;
}

std::vector<FLOAT32> gl_diffuse(UINT32 face)
{
    std::vector<FLOAT32> v(4);
    qgl::glGetMaterialfv(face, GL_DIFFUSE, v.data());
    return v;
}

void set_diffuse(c_material* m, FLOAT32 r)
{
    m->diffuse[0] = r;
    m->diffuse[1] = 0;
    m->diffuse[2] = 0;
    m->diffuse[3] = 1;
}

}  // namespace

// The material's swatch: ambient, diffuse, specular (inset by a third of the
// shininess) and emission, each grey times its colour with its alpha. The
// strips go as vertex arrays where vertex calls are avoided, else one call a
// vertex; each colour goes through the RGBA shadow (sent only on a change).
TEST_F(MaterialsGl, PreviewDrawsFourQuadsAsTheVertexSettingAsks)
{
    gl_test_context ctx(160, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const vertex_array_scope arrays;
    swatch_view(160, 32, 5);

    c_materials table;
    c_material* m = table.get_or_create_at(0);
    ASSERT_NE(m, nullptr);
    const FLOAT32 ambient[5] = {1, 0, 0, 1, 1};
    const FLOAT32 diffuse[5] = {0, 1, 1, 0.2f, 1};
    const FLOAT32 specular[5] = {1, 1, 1, 0.6f, 1};
    const FLOAT32 emission[5] = {0, 0, 1, 1, 1};
    std::memcpy(m->ambient, ambient, sizeof ambient);
    std::memcpy(m->diffuse, diffuse, sizeof diffuse);
    std::memcpy(m->specular, specular, sizeof specular);
    std::memcpy(m->emission, emission, sizeof emission);
    // The specular square is inset by a third of the shininess: pixel
    // (66, 4), inside x 2..3 near its corner, is specular at shininess 0 and
    // background at 0.75.
    const struct {
        FLOAT32 shininess;
        unsigned specular_edge;
    } insets[] = {{0, 0x999999u}, {0.75f, 0x000000u}};
    for (const auto& c : strip_swatch_cases)
        for (const auto& inset : insets) {
            SCOPED_TRACE(std::string(c.name) + " shininess " + std::to_string(inset.shininess));
            GOL::vertex_call_avoid = c.arrays;
            m->shininess = inset.shininess;
            GOL::set_color(-1, -1, -1, -1);
            qgl::glClearColor(0, 0, 0, 1);
            qgl::glClear(GL_COLOR_BUFFER_BIT);
            {
                gl_counting_scope count;
                m->draw_preview();
                expect_strip_calls(count, c, 4);
            }
            qgl::glFinish();
            EXPECT_EQ(swatch_pixel(16, 16), 0xFF0000u);
            EXPECT_EQ(swatch_pixel(48, 16), 0x003333u);
            EXPECT_EQ(swatch_pixel(80, 16), 0x999999u);
            EXPECT_EQ(swatch_pixel(104, 16), 0x000000u);  // the gap before the emission
            EXPECT_EQ(swatch_pixel(128, 16), 0x0000FFu);
            EXPECT_EQ(swatch_pixel(66, 4), inset.specular_edge);
        }
    // The colours go through the RGBA shadow: with the shadow already on the
    // ambient colour and GL's current colour another, the first quad takes
    // GL's colour (nothing sent), the second its own.
    GOL::vertex_call_avoid = true;
    m->shininess = 0;
    const FLOAT32 shadowed[4] = {1, 0, 0, 1};
    GOL::color4fv_cached(shadowed);
    qgl::glColor4f(0, 1, 0, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    m->draw_preview();
    qgl::glFinish();
    EXPECT_EQ(swatch_pixel(16, 16), 0x00FF00u);
    EXPECT_EQ(swatch_pixel(48, 16), 0x003333u);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialsGl, BufferHoldsTheFrontMaterialAndUseTouchesChangedFacesOnly)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    {
        c_materials table;
        c_material* m0 = table.get_or_create_at(0);
        ASSERT_NE(m0, nullptr);
        m0->emission[0] = 1, m0->emission[1] = 2, m0->emission[2] = 3, m0->emission[3] = 0.5f;
        m0->diffuse[3] = 2;
        m0->specular[0] = 1, m0->specular[3] = 4;
        m0->shininess = 0.25f;
        m0->ambient_occlusion = 0.75f;
        m0->reflection = 0.5f;
        m0->ambient[3] = 3;
        table.update();
        EXPECT_EQ(c_materials::cur, &table);
        EXPECT_EQ(table.applied_front, 0);
        EXPECT_EQ(table.applied_back, 0);
        ASSERT_NE(material_buffer, nullptr);
        GLint bound = 0;
        qgl::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 13, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(material_buffer->obj_id));
        EXPECT_EQ(read_material_buffer(),
                  (std::vector<FLOAT32>{0.5f, 1, 1.5f, 0.75f, 2, 2, 2, 0.75f, 4, 0, 0, 0.5f, 3}));
        GLfloat shin = 0;
        qgl::glGetMaterialfv(GL_BACK, GL_SHININESS, &shin);
        EXPECT_FLOAT_EQ(shin, 32);

        set_diffuse(table.get_or_create_at(3), 0.3f);
        set_diffuse(table.get_or_create_at(5), 0.5f);
        table.use(3, 3);
        EXPECT_FLOAT_EQ(gl_diffuse(GL_FRONT)[0], 0.3f);
        EXPECT_FLOAT_EQ(gl_diffuse(GL_BACK)[0], 0.3f);
        const std::vector<FLOAT32> block3 = read_material_buffer();
        EXPECT_FLOAT_EQ(block3[4], 0.3f);

        // Only the back face changes; the buffer stays.
        qgl::glMaterialfv(GL_FRONT, GL_DIFFUSE, std::vector<FLOAT32>{0.9f, 0, 0, 1}.data());
        table.use(3, 5);
        EXPECT_FLOAT_EQ(gl_diffuse(GL_FRONT)[0], 0.9f);
        EXPECT_FLOAT_EQ(gl_diffuse(GL_BACK)[0], 0.5f);
        EXPECT_EQ(read_material_buffer(), block3);
        EXPECT_EQ(table.applied_back, 5);

        // Nothing changed: no GL call.
        qgl::glMaterialfv(GL_BACK, GL_DIFFUSE, std::vector<FLOAT32>{0.1f, 0, 0, 1}.data());
        table.use(3, 5);
        EXPECT_FLOAT_EQ(gl_diffuse(GL_BACK)[0], 0.1f);

        // An index outside the bank keeps that face's material.
        print_probe probe;
        table.use(128, 5);
        EXPECT_EQ(table.applied_front, 3);
        EXPECT_TRUE(probe.has("Index out of range, can't get material 128"));

        table.material_front_set_alpha(0.5f);
        EXPECT_FLOAT_EQ(gl_diffuse(GL_FRONT)[3], 0.5f);
    }
    EXPECT_EQ(material_buffer, nullptr);
}

namespace {

std::atomic<int> boxes_shown{0};
int count_box(const char*, const char*, int default_answer)
{
    ++boxes_shown;
    return default_answer;
}

}  // namespace

TEST_F(MaterialsGl, IndexErrorsCreateNothing)
{
    c_materials table;
    // The index error is printed, never shown in a box: a script asking for
    // the current material between two updates would stop at every call.
    boxes_shown = 0;
    system_box_set_script_hook(count_box);
    for (INT32 index : {128, -1}) {
        print_probe probe;
        EXPECT_EQ(table.get_or_create_at(index), nullptr);
        EXPECT_TRUE(probe.has("Index out of range, can't get material " + std::to_string(index))) << index;
    }
    system_box_set_script_hook(nullptr);
    EXPECT_EQ(boxes_shown.load(), 0);
    for (INT32 i = 0; i < c_materials::BANK_NB; i++)
        EXPECT_EQ(table.find_material(i), nullptr);
    print_probe probe;
    EXPECT_EQ(c_materials::get_from_index(nullptr, 0), nullptr);
    EXPECT_TRUE(probe.has("c_materials::get_from_index() trying to use a null c_materials"));
    EXPECT_EQ(c_materials::get_from_index(&table, 0), nullptr);
    EXPECT_EQ(table.find_material(0), nullptr);
}
