// The lights in GL: the light storage buffers and counts read back from GL,
// the GL light enables, the records' layouts, the caption and the group
// files of the lights.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/render_state_helpers.h"
#include "render/strip_swatch_cases.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// These tests set up lights, let a group, a switch or a camera update, and read the outcome back
// from GL: buffer bytes, light parameters, enable flags and pixels. A group's update makes it the
// current one and works out the effective colours; a switch's update then fills the shared buffers
// from the current group and enables the chosen GL lights, so the group has to go first. The
// current pointers and the cached light flags are global, so the fixture clears the pointers
// around each test and zeroes the flags to match a new context, where GL has its lights disabled.
class LightsGl : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        for (auto& f : GOL::state_cache.lights)
            f = 0;
        render_node_ptrs(render_node_kind::lights) = {};
        render_node_ptrs(render_node_kind::lights_switch) = {};
    }
    void TearDown() override
    {
        render_node_ptrs(render_node_kind::lights) = {};
        render_node_ptrs(render_node_kind::lights_switch) = {};
        object_model_test::TearDown();
    }
};

// Copies the start of a GL buffer into a vector of T. The byte count has to be a multiple of
// sizeof(T), as the division rounds down while GL writes the full count: 12 bytes give three
// INT32. Only the general binding of the target is changed and then cleared; the indexed binding
// points keep their buffers.
template <typename T>
std::vector<T> read_buffer(UINT32 target, UINT32 name, UINT32 bytes)
{
    std::vector<T> out(bytes / sizeof(T));
    qgl::glBindBuffer(target, name);
    qgl::glGetBufferSubData(target, 0, bytes, out.data());
    qgl::glBindBuffer(target, 0);
    return out;
}

// Reads a float at a byte offset into a record. The copy by memcpy avoids reading a float through
// a pointer to bytes; i_at does the same for integers.
FLOAT32 f_at(const std::vector<UINT8>& b, size_t offset)
{
    FLOAT32 v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}
INT32 i_at(const std::vector<UINT8>& b, size_t offset)
{
    INT32 v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// Name of the buffer at one indexed binding point, 0 when nothing is bound there.
GLint bound_at(UINT32 target, UINT32 index)
{
    GLint v = 0;
    qgl::glGetIntegeri_v(target, index, &v);
    return v;
}

}  // namespace

// The light's swatch: ambient, diffuse and specular, each grey times its
// colour, intensity left out, in three unit squares. The strips go as vertex
// arrays where vertex calls are avoided, else one call a vertex; each colour
// is sent opaque (glColor3fv) once, and not again when it is the last one.
TEST_F(LightsGl, PreviewDrawsThreeSquaresAsTheVertexSettingAsks)
{
    gl_test_context ctx(96, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const vertex_array_scope arrays;
    swatch_view(96, 32, 3);

    c_light light;
    EXPECT_TRUE(light.has_preview());
    // Must not show in the pixels: with it, the red square would come out near 0x40 instead of
    // 0xFF.
    light.intensity = 0.25f;
    // Three colour parts, then the grey factor, then alpha. The alphas of 0.5 must have no effect
    // here, since the colours are sent without one.
    const FLOAT32 ambient[5] = {1, 0, 0, 1, 0.5f};
    const FLOAT32 diffuse[5] = {0, 1, 1, 0.2f, 0.5f};
    const FLOAT32 specular[5] = {1, 1, 1, 0.6f, 1};
    std::memcpy(light.ambient, ambient, sizeof ambient);
    std::memcpy(light.diffuse, diffuse, sizeof diffuse);
    std::memcpy(light.specular, specular, sizeof specular);
    for (const auto& c : strip_swatch_cases) {
        SCOPED_TRACE(c.name);
        GOL::vertex_call_avoid = c.arrays;
        // A colour that no square uses, so that the first square's colour never equals the last
        // one sent and the count of three holds in each pass.
        GOL::set_color(-1, -1, -1, -1);
        qgl::glClearColor(0, 0, 0, 1);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        {
            // The counting scope opens after the clear and closes before the pixels are read, so
            // it sees the calls of draw_preview alone.
            gl_counting_scope count;
            light.draw_preview();
            expect_strip_calls(count, c);
            EXPECT_EQ(count(qgl::entry::glColor3fv), 3u);
            EXPECT_EQ(count(qgl::entry::glColor4fv), 0u);
        }
        qgl::glFinish();
        EXPECT_EQ(swatch_pixel(16, 16), 0xFF0000u);
        // Grey 0.2 times (0, 1, 1): 0.2 * 255 = 51 = 0x33 in green and blue. The specular square
        // has 0.6 * 255 = 153 = 0x99 in all three.
        EXPECT_EQ(swatch_pixel(48, 16), 0x003333u);
        EXPECT_EQ(swatch_pixel(80, 16), 0x999999u);
        // Pixels close to two opposite corners show that the squares fill the view to its edges,
        // not just around their centres.
        EXPECT_EQ(swatch_pixel(1, 1), 0xFF0000u);
        EXPECT_EQ(swatch_pixel(94, 30), 0x999999u);
    }
    // Three equal colours: sent once, the other two squares reuse it.
    std::memcpy(light.diffuse, ambient, sizeof ambient);
    std::memcpy(light.specular, ambient, sizeof ambient);
    {
        gl_counting_scope count;
        light.draw_preview();
        EXPECT_EQ(count(qgl::entry::glColor3fv), 1u);
    }
    qgl::glFinish();
    EXPECT_EQ(swatch_pixel(80, 16), 0xFF0000u);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(LightsGl, SwitchFillsBuffersAtTheirBindingsAndEnablesLights)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    {
        // The inner block ends the life of the group and the switch before the check that the
        // shared buffers are gone.
        c_lights group;
        for (c_light* l : group.lights)
            l->_active = true;
        c_light& sun = *group.lights[0];
        sun.type = 0;
        // A directional light shines from its position towards the origin: (0, 3, 4) has length 5,
        // so the record holds the direction (0, -0.6, -0.8).
        sun.position[0] = 0, sun.position[1] = 3, sun.position[2] = 4;
        sun.diffuse[0] = 1, sun.diffuse[1] = 0.5f, sun.diffuse[2] = 0.25f, sun.diffuse[3] = 2;
        sun.gamma = 2.2f;
        // The record holds the inverse of each shadow size: 4 becomes 0.25, and 0, which has no
        // inverse, becomes FLT_MAX.
        sun.shadow_size_x = 0;
        sun.shadow_size_y = 4;
        sun.intensity_map_mode = 3;
        sun.intensity_map_scale[1] = 7;
        c_light& bulb = *group.lights[1];
        bulb.type = 1;
        bulb.position[0] = 1, bulb.position[1] = 2, bulb.position[2] = 3;
        bulb.radius = 5;
        c_light& spot = *group.lights[3];
        spot.type = 2;
        // Length 2 on purpose: the record must hold the direction brought to unit length, so z
        // reads back as -1.
        spot.spot_direction[2] = -2;
        spot.spot_exponent = 3;
        spot.spot_cutoff = 30;
        spot.position[0] = 9;
        spot.intensity_map_offset[0] = 0.5f;
        // Switched on but inactive: written nowhere.
        group.lights[5]->type = 0;
        group.lights[5]->_active = false;
        group.intensity_factor = 2;
        group.update();
        EXPECT_EQ(c_lights::cur(), &group);
        // The group's factor 2, times 1, times the grey 2, times the colour part 1 gives 4. The
        // same product gives 2 for green and 1 for blue, the values found at bytes 80, 84 and 88
        // of the record.
        EXPECT_FLOAT_EQ(sun.diffuse_eff[0], 2 * 1 * 2 * 1);
        EXPECT_FLOAT_EQ(sun.diffuse_eff[1], 2 * 1 * 2 * 0.5f);

        c_lights_switch sw;
        sw.light_switch[0] = sw.light_switch[1] = sw.light_switch[3] = sw.light_switch[5] = true;
        sw.update();
        EXPECT_EQ(c_lights_switch::cur(), &sw);
        o_str caption;
        sw.build_caption(caption);
        // The caption lists the numbers of the lights switched on, inactive ones included, which
        // is why 5 appears. The next call replaces the text instead of adding to it.
        EXPECT_STREQ(caption.c_str(), "0135");
        sw.light_switch[5] = false;
        sw.build_caption(caption);
        EXPECT_STREQ(caption.c_str(), "013");
        sw.update();

        const lights_switch_buffers_rec& b = lights_switch_buffers;
        // Asserted, not just expected, because the lines below read through these pointers.
        ASSERT_NE(b.light_nb, nullptr);
        ASSERT_NE(b.light_directional, nullptr);
        // Each buffer has room for all eight lights whatever the number in use: 8 * 144 bytes for
        // directional lights, 8 * 32 for point lights and 8 * 176 for spots. The counts tell how
        // many records are filled.
        EXPECT_EQ(b.light_directional->size, 1152u);
        EXPECT_EQ(b.light_point->size, 256u);
        EXPECT_EQ(b.light_spot->size, 1408u);
        EXPECT_EQ(bound_at(GL_UNIFORM_BUFFER_BINDING, 10), static_cast<GLint>(b.light_nb->obj_id));
        EXPECT_EQ(bound_at(GL_SHADER_STORAGE_BUFFER_BINDING, 13), static_cast<GLint>(b.light_directional->obj_id));
        EXPECT_EQ(bound_at(GL_SHADER_STORAGE_BUFFER_BINDING, 14), static_cast<GLint>(b.light_point->obj_id));
        EXPECT_EQ(bound_at(GL_SHADER_STORAGE_BUFFER_BINDING, 15), static_cast<GLint>(b.light_spot->obj_id));

        const auto counts = read_buffer<INT32>(GL_UNIFORM_BUFFER, b.light_nb->obj_id, 12);
        EXPECT_EQ(counts, (std::vector<INT32>{1, 1, 1}));

        const auto d = read_buffer<UINT8>(GL_SHADER_STORAGE_BUFFER, b.light_directional->obj_id, 1152);
        EXPECT_FLOAT_EQ(f_at(d, 0), 1);  // identity light matrix
        // Byte 20 is element 5 of the 4 x 4 matrix, the second on its diagonal. The matrix takes
        // 64 bytes, so the direction starts at byte 68 after one more value.
        EXPECT_FLOAT_EQ(f_at(d, 20), 1);
        EXPECT_FLOAT_EQ(f_at(d, 64), 0);
        EXPECT_FLOAT_EQ(f_at(d, 68), -0.6f);
        EXPECT_FLOAT_EQ(f_at(d, 72), -0.8f);
        EXPECT_FLOAT_EQ(f_at(d, 76), 2.2f);
        EXPECT_FLOAT_EQ(f_at(d, 80), 4);
        EXPECT_FLOAT_EQ(f_at(d, 84), 2);
        EXPECT_FLOAT_EQ(f_at(d, 88), 1);
        EXPECT_EQ(i_at(d, 92), 0);
        EXPECT_EQ(f_at(d, 96), FLT_MAX);
        EXPECT_FLOAT_EQ(f_at(d, 100), 0.25f);
        EXPECT_FLOAT_EQ(f_at(d, 104), 1);
        EXPECT_EQ(i_at(d, 116), 3);
        EXPECT_FLOAT_EQ(f_at(d, 120), 1);
        EXPECT_FLOAT_EQ(f_at(d, 128), 1);
        EXPECT_FLOAT_EQ(f_at(d, 132), 7);
        EXPECT_FLOAT_EQ(f_at(d, 136), 0);

        const auto p = read_buffer<UINT8>(GL_SHADER_STORAGE_BUFFER, b.light_point->obj_id, 256);
        // A point record starts with the position, without a matrix before it, and the radius
        // follows at byte 12.
        EXPECT_FLOAT_EQ(f_at(p, 0), 1);
        EXPECT_FLOAT_EQ(f_at(p, 8), 3);
        EXPECT_FLOAT_EQ(f_at(p, 12), 5);
        EXPECT_FLOAT_EQ(f_at(p, 28), 1);

        const auto s = read_buffer<UINT8>(GL_SHADER_STORAGE_BUFFER, b.light_spot->obj_id, 1408);
        // The spot is light 3 of the group but sits in the first record of its buffer: records are
        // packed by type and do not keep the light's number.
        EXPECT_FLOAT_EQ(f_at(s, 64), 9);
        EXPECT_FLOAT_EQ(f_at(s, 80), 0);
        EXPECT_FLOAT_EQ(f_at(s, 88), -1);
        EXPECT_FLOAT_EQ(f_at(s, 92), 1);
        EXPECT_FLOAT_EQ(f_at(s, 96), 3);  // as set, not clamped
        EXPECT_FLOAT_EQ(f_at(s, 100), 30);
        EXPECT_FLOAT_EQ(f_at(s, 128), 1.f / 256);
        EXPECT_FLOAT_EQ(f_at(s, 168), 0.5f);

        // The GL enables, unlike the records, go by the light's number in the group, and the cache
        // has to agree with GL.
        for (INT32 k : {0, 1, 3}) {
            EXPECT_EQ(GOL::state_cache.lights[k], 1) << k;
            EXPECT_TRUE(qgl::glIsEnabled(GL_LIGHT0 + k)) << k;
        }
        EXPECT_FALSE(qgl::glIsEnabled(GL_LIGHT5));

        // All off: counts (0, 0, 0) and every light disabled.
        for (bool& on : sw.light_switch)
            on = false;
        // The switch alone is updated. The buffers stay in place with counts of zero, so old
        // records may remain in them without being counted.
        sw.update();
        EXPECT_EQ(read_buffer<INT32>(GL_UNIFORM_BUFFER, b.light_nb->obj_id, 12), (std::vector<INT32>{0, 0, 0}));
        for (INT32 k = 0; k < 8; k++) {
            EXPECT_EQ(GOL::state_cache.lights[k], 0) << k;
            EXPECT_FALSE(qgl::glIsEnabled(GL_LIGHT0 + k)) << k;
        }
    }
    // The last switch gone, the shared buffers are gone too.
    EXPECT_EQ(lights_switch_buffers.light_nb, nullptr);
    EXPECT_EQ(lights_switch_buffers.light_spot, nullptr);
}

TEST_F(LightsGl, LightProgramsGlAndReportsBadRecords)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_lights group;
    group.flag_atte = true;
    c_light& l = *group.lights[2];
    l._active = true;
    l.type = 2;
    l.spot_exponent = 0.5f;
    l.spot_cutoff = 40;
    l.attenuation_type = 3;  // LINEAR
    l.attenuation_linear = 0.25f;
    // Must be ignored: with linear attenuation the constant term read back is 1, not 9.
    l.attenuation_constant = 9;
    l.ambient[0] = 1, l.ambient[3] = 0.5f, l.ambient[4] = 0.75f;
    group.update();
    GLfloat v[4] = {};
    qgl::glGetLightfv(GL_LIGHT2, GL_SPOT_EXPONENT, v);
    // GL gets the exponent scaled by 128, the top of its range: 0.5 * 128 = 64. The storage record
    // keeps the value as set.
    EXPECT_FLOAT_EQ(v[0], 64);
    qgl::glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, v);
    EXPECT_FLOAT_EQ(v[0], 40);
    qgl::glGetLightfv(GL_LIGHT2, GL_CONSTANT_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], 1);
    qgl::glGetLightfv(GL_LIGHT2, GL_LINEAR_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    qgl::glGetLightfv(GL_LIGHT2, GL_AMBIENT, v);
    // Red 1 times grey 0.5; the fifth value, 0.75, goes to GL as alpha.
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[3], 0.75f);

    // psy 2 with stop 0: the light's own spot settings.
    group.psy = 2;
    group.stop = 0;
    group.update();
    qgl::glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, v);
    EXPECT_FLOAT_EQ(v[0], 40);
    group.stop = 7;
    group.update();
    qgl::glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, v);
    // With a stop other than 0 the animation takes over, and the cutoff is 90 in place of the
    // light's own 40.
    EXPECT_FLOAT_EQ(v[0], 90);

    print_probe probe;
    EXPECT_EQ(l.set_light_for_ssbo(nullptr), 0u);
    EXPECT_TRUE(probe.has("c_light::set_light_for_ssbo() can't deal with a Null dst"));
    // As large as a spot record, the biggest of the three kinds. An unknown type is reported and
    // gives size 0, the same answer as for a null destination.
    UINT8 buf[176];
    l.type = 7;
    EXPECT_EQ(l.set_light_for_ssbo(buf), 0u);
    EXPECT_TRUE(probe.has("Unhandled light type 7."));
}

// The psy animation runs on the program clock (time factor, steps, resets),
// not on the seconds since the process started.
TEST_F(LightsGl, PsyAnimationFollowsTheProgramClock)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Keeps the global clock and puts it back in its destructor, so that later tests find it
    // unchanged however this one ends.
    struct clock_kept {
        FLOAT64 time = clock_time;
        ~clock_kept() { clock_time = time; }
    } kept;
    c_lights group;
    group.psy = 1;
    group.psy_frequency = 0.5f;
    clock_time = 2.0;
    group.update();
    // Only the difference from this phase is checked, so the value the first update gives does not
    // matter: 4 s at frequency 0.5 add 2.
    const FLOAT32 phase = group.psy_phase;
    clock_time = 6.0;
    group.update();
    EXPECT_FLOAT_EQ(group.psy_phase - phase, 2.0f);
    clock_time = 1.0;  // a clock gone back starts the phase again
    group.update();
    EXPECT_FLOAT_EQ(group.psy_phase, 0.0f);

    // At 125 s light 0 stands at (4, 8, 4); at 0 s it would be at (4, 12, 0).
    qgl::glMatrixMode(GL_MODELVIEW);
    // GL transforms a light's position by the modelview matrix at the moment it is set, so only an
    // identity matrix makes the value read back equal to the one given.
    qgl::glLoadIdentity();
    clock_time = 125.0;
    group.lights[0]->set_psy_position();
    GLfloat v[4] = {};
    qgl::glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_NEAR(v[0], 4, 1e-3);
    EXPECT_NEAR(v[1], 8, 1e-3);
    EXPECT_NEAR(v[2], 4, 1e-3);
}

TEST_F(LightsGl, GroupFileKeepsLightsBesideIt)
{
    o_str name;
    // The extension is cut from the last path part and the light's number added. A dot in a folder
    // name, as in a.b/default, is no extension, and a backslash separates folders just as a slash
    // does.
    const struct {
        const char* group;
        INT32 k;
        const char* light;
    } cases[] = {
        {"dir/default.lightg", 0, "dir/default0"},
        {"dir/default.lightg", 7, "dir/default7"},
        {"a.b/default", 2, "a.b/default2"},
        {"a\\b.c\\x", 1, "a\\b.c\\x1"},
    };
    for (const auto& c : cases) {
        c_lights::light_file_name(name, c.group, c.k);
        EXPECT_STREQ(name.c_str(), c.light) << c.group;
    }
}

TEST_F(LightsGl, CameraPlacesTheLightsOfTheCurrentGroup)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_lights group;
    // Made current by hand, without the group's update, so the positions read back below come from
    // the camera's switch_to alone.
    render_node_ptrs(render_node_kind::lights).current = &group;
    for (INT32 k = 0; k < 2; k++) {
        c_light& l = *group.lights[k];
        l._active = true;
        l.type = 1;  // "BULB"
        l.position[0] = 1, l.position[1] = 2, l.position[2] = 3;
    }
    group.lights[0]->camera_lock = true;
    c_quorvelcam cam;
    // A view moved 5 units along x: world to eye subtracts 5, camera to
    // world adds it.
    static const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(cam.block.view, identity, sizeof identity);
    std::memcpy(cam.block.view_inv, identity, sizeof identity);
    std::memcpy(cam.block.proj, identity, sizeof identity);
    // Element 12 is the x translation in GL's column order. The view and its inverse are set
    // separately and have to stay opposite, -5 and 5.
    cam.block.view[12] = -5;
    cam.block.view_inv[12] = 5;
    cam.switch_to();
    FLOAT32 p[4] = {};
    // Locked to the camera: it stays where the camera puts it.
    qgl::glGetLightfv(GL_LIGHT0, GL_POSITION, p);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 2);
    // In the world: seen from the camera, 5 units to the left.
    qgl::glGetLightfv(GL_LIGHT1, GL_POSITION, p);
    // World x 1 minus the camera's 5 gives -4; z is not moved and stays 3.
    EXPECT_FLOAT_EQ(p[0], -4);
    EXPECT_FLOAT_EQ(p[2], 3);

    // Without a group the camera says so each time, the print layer
    // counting the repeats.
    render_node_ptrs(render_node_kind::lights).current = nullptr;
    print_repeats_reset();
    // While repeats are held, the second identical line is kept back and counted, so the probe
    // sees one line until the flush prints the count.
    print_repeats_hold(true);
    print_probe probe;
    cam.switch_to();
    cam.switch_to();
    EXPECT_EQ(probe.count("c_quorvelcam::switch_to() No lights"), 1);
    print_repeats_flush();
    EXPECT_EQ(probe.count("c_quorvelcam::switch_to() No lights (repeated 1 times)"), 1);
    print_repeats_hold(false);
    print_repeats_reset();
    // The camera is a local of this test, so the static pointer must not be left pointing at it.
    c_quorvelcam::cur = nullptr;
}

TEST_F(LightsGl, SwitchRowsLinkTheLightsOfTheGroupItLastFilledFrom)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_lights_switch sw;
    // On the heap, unlike the other group, so that it can be deleted halfway through while the
    // switch lives on.
    auto* used = new c_lights();
    c_lights later;
    // This order ties the switch to this group: it fills from the group that is current at its own
    // update.
    used->update();
    sw.update();
    // Another group becomes current after the switch's update.
    later.update();
    ASSERT_EQ(c_lights::cur(), &later);
    const struct {
        bool delete_used;
    } steps[] = {{false}, {true}};
    for (const auto& step : steps) {
        if (step.delete_used) {
            delete used;
            // Also makes the check below expect null: once its group is gone, a row must have no
            // link and must not turn to the lights of the current group.
            used = nullptr;
        }
        sw.param_attach();
        for (INT32 k = 0; k < c_lights_switch::PARAM_NB; k++) {
            // A parameter may have no extra record at all, which counts here as having no linked
            // light.
            const c_param_more* more = sw._params.get_param(k)->more;
            EXPECT_EQ(more ? more->get_attached_obj() : nullptr, used ? used->lights[k] : nullptr)
                << k << (step.delete_used ? " after the delete" : "");
        }
    }
}
