// The texture animation (frame range, phases, clock, several elements,
// forced range), the texture units (effective slot, frame-buffer outputs,
// comments, GL unit), the texturing node (units, caption, update and draw on
// the GL units, files, current pointers) and the mapping-change cache. The
// mapping node and the image uploads are scripted through texturing_service;
// GL calls are recorded through the dispatch table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/image_banks.h"
#include "base/clock.h"
#include "base/print_probe.h"
#include "files/file.h"
#include "gol/core/gl_fake.h"
#include "gol/core/fbo.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// --- a scripted mapping node and image layer

class test_map : public c_obj_ui {
public:
    explicit test_map(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        // The row table is static, so one copy serves all nodes and outlives the constructor; the
        // storage of a node's own value is attached in param_bind.
        static const c_param_def rows[] = {{param_type::Int32, "mode", 1, 0, 0, 3}};
        param_init_with(rows, 1);
    }
    static c_factory_base* get_factory()
    {
        // Built on the first call, after the parent factory it asks for. It stays the same object
        // from then on, so tests can compare its nb_obj before and after a deletion.
        static c_factory<test_map> factory("test_map", c_obj_ui::get_factory(), "Test Map", "test_map", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        // Without the count check, a table that has no rows yet would be indexed at row 0.
        if (_params.nb >= 1)
            _params.get_param(0)->value = &mode;
    }
    // Counts calls and does nothing else, so a test can tell whether a texture unit ran its
    // mapping child.
    void update() override { updates++; }
    INT32 mode = 0;
    // Handed out by map_excluded. In SeveralElements it turns the several flag off even when the
    // mode selects a texture.
    bool excluded = false;
    INT32 updates = 0;
};

// Works in both directions: the services append to calls, while current_map and map_slot are
// answers a test sets beforehand. The -1 default stands for no slot.
struct service_log {
    std::vector<std::string> calls;
    c_obj_ui* current_map = nullptr;
    INT32 map_slot = -1;
};
// Global because the service lambdas capture nothing. SetUp replaces it with a fresh log, so
// entries do not leak between tests.
service_log log_;

// Starts from a default-constructed table, so entries not assigned here keep their defaults. It
// has to run before a texture unit is made, since the unit gets its mapping child through
// map_create.
void install_services()
{
    texturing_service = texturing_services();
    texturing_service.map_create = [](c_obj_ui* parent) -> c_obj_ui* {
        return c_obj_ui::obj_new<test_map>(parent);
    };
    // The cast holds because the mapping nodes in these tests are test_map objects, made by
    // map_create or by the fixture's make().
    texturing_service.map_mode = [](c_obj_ui* map) { return static_cast<test_map*>(map)->mode; };
    texturing_service.map_excluded = [](c_obj_ui* map) { return static_cast<test_map*>(map)->excluded; };
    // Logs the dimension and ignores the node, so "apply 2" shows that 2D parameters were applied
    // but not for which mapping.
    texturing_service.map_apply_tex_params = [](c_obj_ui*, INT32 dimension) {
        log_.calls.push_back("apply " + std::to_string(dimension));
    };
    texturing_service.map_caption = [](c_obj_ui* map, o_str& out) {
        out.set("map mode ");
        out.add_int(static_cast<test_map*>(map)->mode);
    };
    // Reads the log at call time, so a test can switch the current mapping between two updates
    // without installing the services again.
    texturing_service.map_current = []() { return log_.current_map; };
    texturing_service.tex_index_for_map = []() { return log_.map_slot; };
    // The three upload services log a dimension and a slot, for example "2d 67". Together with the
    // "apply" entries they show the order of binding and parameter setting.
    texturing_service.bind_colortable_1d = [](INT32 i) { log_.calls.push_back("1d " + std::to_string(i)); };
    texturing_service.load_and_upload_2d = [](INT32 i) { log_.calls.push_back("2d " + std::to_string(i)); };
    texturing_service.bind_tex_3d = [](INT32 i) { log_.calls.push_back("3d " + std::to_string(i)); };
}

// --- recorded GL calls

std::vector<std::string> gl_calls;
// Logs the unit relative to GL_TEXTURE0, so GL_TEXTURE2 reads "unit 2". No GL call is made.
void APIENTRY rec_active_texture(GLenum unit)
{
    gl_calls.push_back("unit " + std::to_string(unit - GL_TEXTURE0));
}
// A capability other than the three targets comes out as its number, so an unexpected enable or
// disable shows up in the compared list instead of being lost.
std::string target_name(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D: return "1D";
    case GL_TEXTURE_2D: return "2D";
    case GL_TEXTURE_3D: return "3D";
    default: return std::to_string(target);
    }
}
void APIENTRY rec_enable(GLenum cap)
{
    gl_calls.push_back("enable " + target_name(cap));
}
void APIENTRY rec_disable(GLenum cap)
{
    gl_calls.push_back("disable " + target_name(cap));
}

// Gives each test a fixed texture state, a small image bank and ownership of its objects, then
// restores the globals the tests write. Objects must be made after SetUp has installed the
// services and the bank.
class TexturingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        install_services();
        log_ = service_log();
        gl_calls.clear();
        saved_samplers = GOL::texture_sampler_nb_max;
        saved_units_used = GOL::texture_unit_nb_used;
        // Fixed limits keep the results independent of earlier tests. Sixteen samplers leave room
        // for units 1 to 3; UnitUpdate lowers the number to provoke the error line.
        GOL::texture_sampler_nb_max = 16;
        GOL::texture_unit_nb_used = 4;
        GOL::texture_allow = true;
        GOL::texture_unit_dim_set = true;
        // Drawing compares the wanted target with these records to decide on enable and disable
        // calls, so a leftover value would change the recorded GL list.
        for (GOL::texture_unit_state& u : GOL::texture_unit_states)
            u.enabled = GOL::TEXTURE_TARGET_NONE;
        GOL::texture_units_number();
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
        GOL::fbo_outputs_reset();
        // 4 banks of 64 images make 256 slots. The maxima expected below follow from this size: 3
        // for the bank, 63 for the image in it and 255 for a slot.
        bind_img_2d = new c_bind_img_2d(4, 64);
        // The clock variables are global and several tests write them directly, so all four are
        // kept for TearDown. The values follow the member order of saved_clock.
        saved_clock = {clock_time, time_last, time_real_time, time_step};
    }
    void TearDown() override
    {
        // Objects go first, while the bank, the services and the object model they were built with
        // still exist.
        for (c_obj_ui* obj : objects)
            delete obj;
        objects.clear();
        delete bind_img_2d;
        bind_img_2d = nullptr;
        // Drops pointers that could otherwise refer to objects deleted above.
        c_texturing::current = c_texturing::global_default = nullptr;
        c_tex_anim::current = c_tex_anim::global_default = nullptr;
        texturing_service = texturing_services();
        GOL::texture_sampler_nb_max = saved_samplers;
        GOL::texture_unit_nb_used = saved_units_used;
        GOL::texture_allow = true;
        GOL::texture_unit_cur = &GOL::texture_unit_states[0];
        GOL::fbo_outputs_reset();
        clock_time = saved_clock.time;
        time_last = saved_clock.last;
        time_real_time = saved_clock.real_time;
        time_step = saved_clock.step;
        // Last, as the counterpart of object_model_start at the top of SetUp.
        object_model_stop();
    }
    // The member order matters: SetUp assigns time, last, real_time and step by position.
    struct {
        double time, last;
        bool real_time;
        double step;
    } saved_clock{};
    // The fixture owns the result and deletes it in TearDown. To end its life earlier, call
    // destroy(); a plain delete would leave the pointer in the list and it would be deleted twice.
    template <class T>
    T* make()
    {
        T* obj = new T();
        objects.push_back(obj);
        return obj;
    }
    // Takes the pointer out of the list before deleting, so TearDown does not meet it again. An
    // object that is not in the list is still deleted.
    void destroy(c_obj_ui* obj)
    {
        for (auto it = objects.begin(); it != objects.end(); ++it)
            if (*it == obj) {
                objects.erase(it);
                break;
            }
        delete obj;
    }
    // The GL entries of the texture units recorded for the life of a scope.
    struct gl_recorder {
        // As a member, the fake is constructed before the constructor body runs, so the three
        // recorders are written over whatever it put in the dispatch table.
        gl_fake fake;
        gl_recorder()
        {
            // The list is global and outlives the recorder, so it is emptied here; a second
            // recorder in the same test starts without the first one's calls.
            gl_calls.clear();
            qgl::table.glActiveTexture = &rec_active_texture;
            qgl::table.glEnable = &rec_enable;
            qgl::table.glDisable = &rec_disable;
        }
    };

    std::vector<c_obj_ui*> objects;
    INT32 saved_samplers = 0, saved_units_used = 0;
};

// For units whose child came from map_create. A null handle passes through the cast as null.
test_map* map_of(c_texture_unit* unit)
{
    return static_cast<test_map*>(unit->map.get());
}

}  // namespace

// ==========================================================================
// Texture animation

TEST_F(TexturingTest, AnimationRange)
{
    c_tex_anim* anim = make<c_tex_anim>();
    // With start at or below stop, first and last are the two ends: 5..10 gives 5, 10 and 6
    // frames. With stop below start, last is one past the higher end: 10..5 gives 5, 11 and still
    // 6 frames. Equal ends give one frame.
    struct {
        INT32 start, stop;
        INT32 first, last, count;
    } cases[] = {{5, 10, 5, 10, 6}, {10, 5, 5, 11, 6}, {4, 4, 4, 4, 1}, {0, 1, 0, 1, 2}, {1, 0, 0, 2, 2}};
    // One object takes all rows in turn, so values left from the previous range must be replaced
    // completely.
    for (const auto& c : cases) {
        anim->start = c.start;
        anim->stop = c.stop;
        anim->compute_range();
        EXPECT_EQ(anim->first, c.first) << c.start << ".." << c.stop;
        EXPECT_EQ(anim->last, c.last) << c.start << ".." << c.stop;
        EXPECT_EQ(anim->count, c.count) << c.start << ".." << c.stop;
    }
}

TEST_F(TexturingTest, AnimationFrames)
{
    c_tex_anim* anim = make<c_tex_anim>();
    // The fraction of the phase is spread over the count. For 5..10, phase 0.5 gives 5 + 0.5 x 6 =
    // 8, and -0.25 has fraction 0.75, so 5 + 4.5 gives 9. Backwards it counts down from 11: phase
    // 0.2 gives 11 - 1.2 = 9.8, frame 9, while phase 0 would give 11 and is held at 10.
    struct {
        INT32 start, stop;
        bool pingpong;
        FLOAT32 phase;
        INT32 frame;
    } cases[] = {
        {5, 10, false, 0.0f, 5},   {5, 10, false, 0.5f, 8},   {5, 10, false, 0.99f, 10},
        {5, 10, false, 1.5f, 8},   {5, 10, false, -0.25f, 9},  // fraction 0.75
        {5, 10, true, 0.5f, 8},
        // Stop below start runs backwards; phase 0 stays inside the range.
        {10, 5, false, 0.5f, 8},   {10, 5, false, 0.0f, 10},  {10, 5, false, 0.99f, 5},
        {10, 5, false, 0.1f, 10},  {10, 5, false, 0.2f, 9},
        // The same with pingpong runs forwards.
        {10, 5, true, 0.0f, 5},    {10, 5, true, 0.5f, 8},    {10, 5, true, 0.99f, 10},
        {4, 4, false, 0.7f, 4},    {4, 4, true, -0.3f, 4},
    };
    // The range is computed again after start and stop change and before frame_at is asked, so
    // first, last and count belong to the row being tested.
    for (const auto& c : cases) {
        anim->start = c.start;
        anim->stop = c.stop;
        anim->pingpong = c.pingpong;
        anim->compute_range();
        EXPECT_EQ(anim->frame_at(c.phase), c.frame)
            << c.start << ".." << c.stop << (c.pingpong ? " pingpong" : "") << " phase " << c.phase;
    }
}

TEST_F(TexturingTest, EveryPhaseStaysInsideTheRange)
{
    c_tex_anim* anim = make<c_tex_anim>();
    // Phases where a simple fraction goes wrong. The fraction of -1e-9 rounds to 1.0 in single
    // precision, which would land one past the end; 3e9 does not fit an INT32; infinities and NaN
    // have no fraction at all.
    const FLOAT32 specials[] = {0.0f, -0.0f, -1e-9f, -1e-30f, 1e-9f, 0.9999999f, -0.9999999f, 1.0f, -1.0f,
                                3e9f, -3e9f, INFINITY, -INFINITY, NAN};
    // Forward and reversed ranges, two frames, a single frame, and the full 256 slots both ways.
    struct {
        INT32 start, stop;
    } ranges[] = {{5, 10}, {10, 5}, {0, 1}, {1, 0}, {7, 7}, {0, 255}, {255, 0}};
    for (const auto& r : ranges)
        for (bool pingpong : {false, true}) {
            anim->start = r.start;
            anim->stop = r.stop;
            anim->pingpong = pingpong;
            anim->compute_range();
            const INT32 low = std::min(r.start, r.stop);
            const INT32 high = std::max(r.start, r.stop);
            std::vector<FLOAT32> phases(std::begin(specials), std::end(specials));
            // Three whole cycles on either side of zero in steps of 0.001, so negative phases are
            // covered as densely as positive ones.
            for (int i = -3000; i <= 3000; i++)
                phases.push_back(i * 0.001f);
            // One flag per frame, indexed from the lower end: for 5..10 there are 6 flags and
            // frame 8 sets flag 3.
            std::vector<bool> seen(high - low + 1, false);
            for (FLOAT32 phase : phases) {
                const INT32 frame = anim->frame_at(phase);
                ASSERT_GE(frame, low) << r.start << ".." << r.stop << " phase " << phase;
                ASSERT_LE(frame, high) << r.start << ".." << r.stop << " phase " << phase;
                // The index is valid because the two assertions above leave the test when the
                // frame is outside low..high.
                seen[frame - low] = true;
            }
            // Every frame of a short range is reached.
            if (high - low < 20) {
                // In a six-frame range a frame covers a sixth of the cycle, about 166 of the swept
                // phases, so a missing one points to the frame calculation and not to the
                // sampling.
                for (size_t k = 0; k < seen.size(); k++)
                    EXPECT_TRUE(seen[k]) << r.start << ".." << r.stop << " frame " << low + (INT32)k;
            }
        }
}

// The animation runs on the program clock: the frame start's tick in
// fixed-step mode moves the phase by frequency x step each frame, and the
// image index follows.
TEST_F(TexturingTest, AnimationFollowsTheFrameClock)
{
    c_tex_anim* anim = make<c_tex_anim>();
    anim->_active = 1;
    anim->start = 0;
    anim->stop = 9;
    anim->frequency = 0.5f;
    // In fixed-step mode the tick advances by time_step whatever the real time is, which makes the
    // expected phases exact: 0.5 x 0.1 = 0.05 per frame.
    clock_set_real_time(false);
    time_step = 0.1;
    clock_reset();
    clock_tick();
    anim->update();  // the first update starts the cycle
    // Later phases are measured from this one, so the check covers the movement per tick and not
    // the starting value.
    const FLOAT32 first = anim->phase;
    // Phases 0.05, 0.10, 0.15 and 0.20 over 10 slots give 0.5, 1.0, 1.5 and 2.0, which truncate to
    // 0, 1, 1 and 2.
    std::vector<INT32> frames;
    for (int i = 1; i <= 4; i++) {
        clock_tick();
        anim->update();
        EXPECT_NEAR(anim->phase - first, 0.05f * (FLOAT32)i, 1e-5) << "frame " << i;
        frames.push_back(anim->image_index);
    }
    // 10 slots over a cycle: half a slot per frame.
    EXPECT_EQ(frames, (std::vector<INT32>{0, 1, 1, 2}));
    EXPECT_GT(clock_time, 0.0);
}

TEST_F(TexturingTest, AnimationClock)
{
    c_tex_anim* anim = make<c_tex_anim>();
    EXPECT_EQ(anim->frequency, 25.0f);  // a new animation runs at 25 phase units a second
    anim->_active = 1;
    anim->start = 0;
    anim->stop = 99;
    anim->phase_offset = 0.5f;
    // With the previous tick at 9.96, the restarting update has an elapsed time of 10.0 - 9.96 =
    // 0.04.
    clock_time = 10.0;
    time_last = 9.96;
    anim->restart_trig = true;

    // The first update restarts: the stored time is far ahead.
    anim->update();
    // A restart sets the accumulator to 0 and does not add the elapsed share, which would have
    // been 25 x 0.04 = 1.
    EXPECT_EQ(anim->accumulator, 0.0f);
    EXPECT_FALSE(anim->restart_trig);
    EXPECT_NEAR(anim->elapsed, 0.04, 1e-9);
    EXPECT_EQ(c_tex_anim::current, anim);
    // The phase is the accumulator plus phase_offset, 0 + 0.5. Over the 100 frames of 0..99 that
    // is image 50.
    EXPECT_FLOAT_EQ(anim->phase, 0.5f);
    EXPECT_EQ(anim->image_index, anim->frame_at(0.5f));
    EXPECT_EQ(anim->image_index, 50);
    ASSERT_FALSE(log_.calls.empty());
    // The upload takes the frame of the accumulator without the offset, so slot 0 is uploaded
    // while image_index, taken from the phase, is 50.
    EXPECT_EQ(log_.calls[0], "2d 0");

    // 0.1 s later: 2.5 more.
    log_.calls.clear();
    // time_last stays at 9.96 on purpose: the expected gain of 25 x 0.1 = 2.5 counts from the
    // animation's previous update at 10.0. Counting from time_last would give 3.5.
    clock_time = 10.1;
    anim->frequency = 25;
    anim->update();
    EXPECT_NEAR(anim->accumulator, 2.5f, 1e-4);
    EXPECT_NEAR(anim->phase, 3.0f, 1e-4);
    EXPECT_EQ(log_.calls[0], "2d " + std::to_string(anim->frame_at(anim->accumulator)));

    // The restart trigger, then the clock going back.
    anim->restart_trig = true;
    // Another 0.1 s has passed, worth 2.5, but the trigger wins and the accumulator returns to 0.
    clock_time = 10.2;
    anim->update();
    EXPECT_EQ(anim->accumulator, 0.0f);
    EXPECT_FALSE(anim->restart_trig);
    // 0.1 s after the restart the accumulator is 2.5 again, which shows that a restart also stores
    // the current time.
    clock_time = 10.3;
    anim->update();
    EXPECT_NEAR(anim->accumulator, 2.5f, 1e-3);
    clock_time = 5.0;
    time_last = 6.0;
    anim->update();
    EXPECT_EQ(anim->accumulator, 0.0f);
    // clock_time - time_last is -1 here; the elapsed time is held at 0 so that the phase cannot
    // run backwards.
    EXPECT_EQ(anim->elapsed, 0.0);

    // Off: the trigger still restarts; nothing is uploaded.
    anim->_active = 0;
    // A non-zero value, so the 0 expected below can only come from the restart.
    anim->accumulator = 7;
    anim->restart_trig = true;
    // With several_active on, update still handles the trigger while _active is 0. The block after
    // this one covers both flags off.
    anim->several_active = true;
    log_.calls.clear();
    anim->update();
    EXPECT_EQ(anim->accumulator, 0.0f);
    EXPECT_FALSE(anim->restart_trig);
    EXPECT_TRUE(log_.calls.empty());

    // Both off: only the several flag is cleared.
    anim->several_active = false;
    anim->several = true;
    // An arbitrary mark: finding it unchanged shows that update left before computing a phase.
    anim->phase = 123;
    anim->update();
    EXPECT_FALSE(anim->several);
    EXPECT_EQ(anim->phase, 123.0f);
}

TEST_F(TexturingTest, SeveralElements)
{
    c_tex_anim* anim = make<c_tex_anim>();
    test_map* map = make<test_map>();
    anim->start = 2;
    anim->stop = 5;
    anim->several_active = true;
    anim->several_step = 2;
    // several needs three things at once: a current mapping, a mode other than 0, and a mapping
    // that is not excluded. The rows take these away one at a time.
    struct {
        c_obj_ui* current;
        INT32 mode;
        bool excluded;
        bool several;
    } cases[] = {
        {nullptr, 0, false, false}, {map, 0, false, false}, {map, 2, false, true},
        {map, 3, false, true},      {map, 2, true, false},
    };
    for (const auto& c : cases) {
        log_.current_map = c.current;
        map->mode = c.mode;
        map->excluded = c.excluded;
        anim->update();
        EXPECT_EQ(anim->several, c.several) << c.mode << " " << c.excluded;
        // several_step over the frame count: 2 / 4 for the range 2..5. It is computed in all rows,
        // also where several stays false.
        EXPECT_FLOAT_EQ(anim->step_per_element, 0.5f);
    }
    anim->several_active = false;
    // The log still holds the last row's mapping, which is excluded. Exclusion affects the several
    // flag but does not keep the 2D parameters from being applied after the upload.
    anim->_active = 1;
    anim->update();
    EXPECT_FALSE(anim->several);
    // The current mapping's 2D parameters follow each animated upload.
    EXPECT_EQ(log_.calls.back(), "apply 2");
}

TEST_F(TexturingTest, ForcedRangeFromTheMapping)
{
    c_tex_anim* anim = make<c_tex_anim>();
    test_map* map = make<test_map>();
    c_param* force_start = anim->_params.get_param_by_name("force_start");
    c_param* force_stop = anim->_params.get_param_by_name("force_stop");
    ASSERT_NE(force_start, nullptr);
    ASSERT_NE(force_stop, nullptr);
    c_obj_ui::set_focus(anim);  // an edit from the parameter list
    log_.current_map = map;
    map->mode = 2;
    // Slot 133 is image 5 of bank 2 (5 + 2 x 64), so the forced value is an index across all banks
    // and not within one.
    log_.map_slot = 133;
    // The edit by 1 acts as a trigger: start becomes the slot reported by the service, not its old
    // value plus 1.
    c_param::change_value_for_ui(force_start, 1);
    EXPECT_EQ(anim->start, 133);
    // The slot is asked for again at each edit, so start and stop can be taken from two different
    // moments.
    log_.map_slot = 140;
    c_param::change_value_for_ui(force_stop, 1);
    EXPECT_EQ(anim->stop, 140);
    // The index is the focused layer's, of the dimension its own mapping
    // selects: the mapping node the frame left current (another layer's,
    // without texture, or none) does not matter.
    map->mode = 0;
    log_.map_slot = 150;
    c_param::change_value_for_ui(force_start, 1);
    EXPECT_EQ(anim->start, 150);
    log_.current_map = nullptr;
    log_.map_slot = 151;
    c_param::change_value_for_ui(force_stop, 1);
    EXPECT_EQ(anim->stop, 151);
    // No focused layer, no mapping node or no texture use there: -1.
    log_.map_slot = -1;
    c_param::change_value_for_ui(force_start, 1);
    // The -1 is stored as it comes, although a typed value is limited by the parameter's range.
    EXPECT_EQ(anim->start, -1);
}

TEST_F(TexturingTest, AnimationTableAndBankRange)
{
    c_tex_anim* anim = make<c_tex_anim>();
    // Fatal on a mismatch, because the loop below reads rows up to PARAM_NB.
    ASSERT_EQ(anim->_params.nb, c_tex_anim::PARAM_NB);
    EXPECT_STREQ(c_tex_anim::get_factory()->short_name.c_str(), "anim");
    const char* names[] = {"time_active", "pingpong", "start", "stop", "frequency", "phase_offset", "restart_trig",
                           "several_active", "several_step", "force_start", "force_stop", "Out...", "phase",
                           "image_index"};
    for (INT32 i = 0; i < c_tex_anim::PARAM_NB; i++)
        EXPECT_STREQ(anim->_params.get_param(i)->get_name(), names[i]);
    // start and force_start show one value.
    anim->_params.get_param_by_name("start")->set_value_num_from_double(12);
    // Written through one row and read through the other, so both must be bound to the same
    // storage.
    EXPECT_EQ(anim->_params.get_param_by_name("force_start")->get_value_as_int32(), 12);
    // The slots reach the last slot of the 4 x 64 bank.
    for (const char* name : {"start", "stop", "force_start", "force_stop"}) {
        c_param* p = anim->_params.get_param_by_name(name);
        // 4 x 64 - 1. A larger value such as 1000 is clamped to this and not refused.
        EXPECT_EQ(p->data->max, 255.0f) << name;
        p->set_value_num_from_double(1000);
        EXPECT_EQ(p->get_value_as_int32(), 255) << name;
    }
    // phase and image_index are results written by update, so they are shown but cannot be edited.
    EXPECT_TRUE(anim->_params.get_param_by_name("phase")->is_locked());
    EXPECT_TRUE(anim->_params.get_param_by_name("image_index")->is_locked());
}

TEST_F(TexturingTest, DestroyingTheCurrentAnimation)
{
    c_tex_anim* global = make<c_tex_anim>();
    c_tex_anim::global_default = global;
    c_tex_anim* anim = make<c_tex_anim>();
    // update is what makes an animation current; making the object is not enough.
    anim->update();
    ASSERT_EQ(c_tex_anim::current, anim);
    destroy(anim);
    // The destructor hands the current pointer back to the global default. When the default itself
    // goes, both pointers become null, so neither is left dangling.
    EXPECT_EQ(c_tex_anim::current, global);
    destroy(global);
    EXPECT_EQ(c_tex_anim::current, nullptr);
    EXPECT_EQ(c_tex_anim::global_default, nullptr);
}

// ==========================================================================
// Texture units

TEST_F(TexturingTest, EffectiveSlot)
{
    c_texture_unit* unit = make<c_texture_unit>();
    // Colour outputs 0 and 3 and the depth output get slots; the others stay unwritten, so the
    // table can cover both the lookup and the fallback.
    GOL::fbo_output_set_color(0, 40);
    GOL::fbo_output_set_color(3, 43);
    GOL::fbo_output_set_depth(60);
    // The general rule is bind + bank x 64. Bank 6 looks up a frame buffer output first and falls
    // back to the formula when there is none: bind 17 gives 6 x 64 + 17 = 401. Bank 3 with bind 16
    // stays at 208, so the lookup belongs to bank 6 alone.
    struct {
        INT32 bank, bind;
        INT32 slot;
    } cases[] = {
        {2, 5, 133},           // 5 + 2 x 64
        {0, 0, 0},
        {6, 0, 40},            // colour output 0
        {6, -4, 40},           // at most 0: colour output 0
        {6, 3, 43},
        {6, 16, 60},           // depth
        {6, 17, 6 * 64 + 17},  // stencil never written: the formula
        {6, 1, 6 * 64 + 1},    // colour output 1 never written
        {6, 9, 6 * 64 + 9},    // no output 9
        {3, 16, 3 * 64 + 16},
    };
    for (const auto& c : cases) {
        // Set directly on the fields, which bypasses the parameter limits; through the bank_2d
        // parameter 6 would exceed the maximum of 3.
        unit->bank_2d = c.bank;
        unit->bind_2d = c.bind;
        EXPECT_EQ(unit->compute_slot(), c.slot) << c.bank << " " << c.bind;
        // The slot is stored as well as returned; the comments and the drawing read the stored
        // copy.
        EXPECT_EQ(unit->bind_2d_out, c.slot);
    }
    // Before any frame buffer wrote: bank 6, bind 3 falls back.
    GOL::fbo_outputs_reset();
    unit->bank_2d = 6;
    unit->bind_2d = 3;
    EXPECT_EQ(unit->compute_slot(), 3 + 6 * 64);
}

TEST_F(TexturingTest, UnitTableAndBankMaxima)
{
    c_texture_unit* unit = make<c_texture_unit>();
    ASSERT_EQ(unit->_params.nb, c_texture_unit::PARAM_NB);
    EXPECT_STREQ(c_texture_unit::get_factory()->short_name.c_str(), "tex_unit");
    const char* names[] = {"active", "name_symbo", "bind_1d", "bank_2d", "bind_2d", "bind_2d_out", "bind_3d",
                           "mapping"};
    for (INT32 i = 0; i < c_texture_unit::PARAM_NB; i++)
        EXPECT_STREQ(unit->_params.get_param(i)->get_name(), names[i]);
    // A new unit is off but has its mapping on, so switching it on is enough to make update run
    // the mapping child.
    EXPECT_FALSE(unit->_active);
    EXPECT_TRUE(unit->mapping);
    EXPECT_EQ(unit->unit, 0);
    // The first unit of a 4 x 64 bank.
    EXPECT_EQ(unit->_params.get_param_by_name("bank_2d")->data->max, 3.0f);
    EXPECT_EQ(unit->_params.get_param_by_name("bind_2d")->data->max, 63.0f);
    c_texture_unit* second = make<c_texture_unit>();
    EXPECT_EQ(second->_params.get_param_by_name("bind_2d")->data->max, 63.0f);
    // Its mapping child hangs under it and is linked from "mapping".
    ASSERT_NE(unit->map, nullptr);
    EXPECT_EQ(unit->map->_root, unit);
    EXPECT_EQ(unit->_params.get_param_by_name("mapping")->more->get_attached_obj(), unit->map);
    // Counted after the second unit exists, so the drop of 1 shows that destroying a unit also
    // deletes its mapping child.
    const INT32 maps = test_map::get_factory()->nb_obj;
    destroy(second);
    EXPECT_EQ(test_map::get_factory()->nb_obj, maps - 1);
}

TEST_F(TexturingTest, UnitComments)
{
    c_texture_unit* unit = make<c_texture_unit>();
    // Slot 133 is what bank 2 and image 5 give below, so the image name should turn up as the
    // comment of bind_2d_out.
    c_img_2d* image = bind_img_2d->get_img(133);
    ASSERT_NE(image, nullptr);
    image->file_name.set("images/wall.png");
    map_of(unit)->mode = 2;
    unit->bank_2d = 2;
    unit->bind_2d = 5;
    // Has to come before the flag update, because the image comment is looked up with the stored
    // slot.
    unit->compute_slot();
    unit->param_update_flags();
    EXPECT_STREQ(unit->_params.get_param_by_name("bind_2d_out")->get_comment(), "images/wall.png");
    EXPECT_EQ(unit->_params.get_param_by_name("bank_2d")->get_comment(), nullptr);
    EXPECT_STREQ(unit->_params.get_param_by_name("mapping")->get_comment(), "map mode 2");
    struct {
        // Outputs 0 to 7 are colours, 16 is depth and 17 stencil. 8, 15 and 18 sit just outside
        // these groups and must give no name.
        INT32 bind;
        const char* name;
    } outputs[] = {{0, "Fbo Prev Color 0"}, {7, "Fbo Prev Color 7"}, {8, nullptr}, {15, nullptr},
                   {16, "Fbo Prev Depth"},  {17, "Fbo Prev Stencil"}, {18, nullptr}};
    for (const auto& o : outputs) {
        unit->bank_2d = 6;
        unit->bind_2d = o.bind;
        unit->compute_slot();
        unit->param_update_flags();
        if (o.name) {
            EXPECT_STREQ(unit->_params.get_param_by_name("bank_2d")->get_comment(), o.name) << o.bind;
        } else {
            EXPECT_EQ(unit->_params.get_param_by_name("bank_2d")->get_comment(), nullptr) << o.bind;
        }
        EXPECT_STREQ(c_texture_unit::fbo_output_name(o.bind), o.name) << o.bind;
    }
    // A slot outside the bank: the bank's index line, an empty comment.
    unit->bank_2d = 0;
    unit->bind_2d = 0;
    // Written directly, since compute_slot would replace it with 0 for this bank and image.
    unit->bind_2d_out = 9999;
    // The probe must exist before refresh_comments prints, or the line would not be caught.
    print_probe probe;
    unit->refresh_comments();
    EXPECT_TRUE(probe.has("index too high, maximum is 255"));
    EXPECT_EQ(unit->_params.get_param_by_name("bind_2d_out")->get_comment(), nullptr);
}

TEST_F(TexturingTest, UnitUpdate)
{
    c_texture_unit* unit = make<c_texture_unit>();
    unit->unit = 2;
    unit->bank_2d = 1;
    unit->bind_2d = 1;
    gl_recorder gl;
    unit->update();  // inactive
    EXPECT_TRUE(gl_calls.empty());
    // An inactive unit leaves update before the slot is computed; otherwise this would be 65, from
    // 1 + 1 x 64.
    EXPECT_EQ(unit->bind_2d_out, 0);
    EXPECT_EQ(map_of(unit)->updates, 0);
    unit->_active = 1;
    // Without mapping the slot is still computed, but the GL unit is not selected and the child is
    // not updated.
    unit->mapping = false;
    unit->update();
    EXPECT_EQ(unit->bind_2d_out, 65);
    EXPECT_TRUE(gl_calls.empty());
    unit->mapping = true;
    unit->update();
    // update selects the unit and nothing more; enabling a target is left to drawing.
    EXPECT_EQ(gl_calls, std::vector<std::string>{"unit 2"});
    EXPECT_EQ(map_of(unit)->updates, 1);
    // A unit that the context lacks: the error line, no change of unit.
    GOL::texture_sampler_nb_max = 2;
    unit->unit = 3;
    print_probe probe;
    unit->update();
    EXPECT_TRUE(probe.has("texture unit 3 don't exist only 2 texture units"));
    // Still unit 2, selected by the previous update. The failed one must not move the current
    // pointer to a unit the context does not have.
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[2]);
}

TEST_F(TexturingTest, AUnitWhoseMappingChildWentOnWithout)
{
    // The object model's teardown may take the child before its unit.
    c_texture_unit* unit = make<c_texture_unit>();
    ASSERT_NE(map_of(unit), nullptr);
    map_of(unit)->mode = 2;
    ASSERT_EQ(unit->map_mode(), 2);
    // Deleted behind the unit's back. The child came from map_create and is not in the fixture's
    // list, so TearDown will not delete it again.
    delete map_of(unit);
    // A lost child reads as mode 0, no texture in use, and the service is not asked about a node
    // that is gone.
    EXPECT_EQ(unit->map_mode(), 0);
    unit->_active = 1;
    unit->mapping = true;
    unit->unit = 2;
    gl_recorder gl;
    unit->update();
    // The GL unit is selected even though there is no child left to update.
    EXPECT_EQ(gl_calls, std::vector<std::string>{"unit 2"});
    unit->refresh_comments();
    const char* comment = unit->_params.get_param_by_name("mapping")->get_comment();
    EXPECT_TRUE(comment == nullptr || *comment == '\0') << comment;
    EXPECT_EQ(unit->save_do_after("unit"), 0) << "nothing to write beside the unit";
    // The unit's destructor must cope with the child being gone already and not delete it a second
    // time.
    destroy(unit);
}

// ==========================================================================
// Texturing node

TEST_F(TexturingTest, NodeOwnsThreeUnits)
{
    c_texturing* node = make<c_texturing>();
    ASSERT_EQ(node->_params.nb, 3);
    for (INT32 i = 0; i < 3; i++) {
        ASSERT_NE(node->units[i], nullptr);
        // The node's units start at GL unit 1; unit 0 is not among them.
        EXPECT_EQ(node->units[i]->unit, i + 1);
        EXPECT_EQ(node->units[i]->_root, node);
        c_param* p = node->_params.get_param(i);
        EXPECT_STREQ(p->get_name(), ("unit_" + std::to_string(i + 1)).c_str());
        // The node's row is bound to the unit's own _active, so switching it here activates the
        // unit without any copying.
        EXPECT_EQ(p->storage(), &node->units[i]->_active);
        EXPECT_EQ(p->more->get_attached_obj(), node->units[i]);
    }
    EXPECT_EQ(GOL::c_attrib_stack::clear_texturing, &c_texturing::clear_current);
    o_str caption;
    node->caption(caption);
    EXPECT_STREQ(caption.c_str(), "");
    node->_params.get_param(0)->set_value_num_from_bool(true);
    node->_params.get_param(2)->set_value_num_from_bool(true);
    node->caption(caption);
    // The caption lists the numbers of the active units: rows 0 and 2 are units 1 and 3. The
    // string is replaced on each call, not appended to.
    EXPECT_STREQ(caption.c_str(), "13");
    const INT32 units = c_texture_unit::get_factory()->nb_obj;
    destroy(node);
    EXPECT_EQ(c_texture_unit::get_factory()->nb_obj, units - 3);
}

TEST_F(TexturingTest, NodeUpdate)
{
    c_texturing* node = make<c_texturing>();
    {
        gl_recorder gl;
        node->update();
        // With no active unit there is not even the return to unit 0, as no unit was left
        // selected.
        EXPECT_TRUE(gl_calls.empty());
    }
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    EXPECT_EQ(c_texturing::current, node);

    node->units[1]->_active = 1;
    node->units[1]->bank_2d = 2;
    node->units[2]->_active = 1;
    node->units[2]->mapping = false;
    {
        gl_recorder gl;
        node->update();
        // Unit 3 is active but has its mapping off, so it selects nothing. The closing "unit 0"
        // puts the current unit back for code that expects it.
        EXPECT_EQ(gl_calls, (std::vector<std::string>{"unit 2", "unit 0"}));
    }
    EXPECT_EQ(node->units[1]->bind_2d_out, 128);
    EXPECT_EQ(map_of(node->units[1])->updates, 1);
    EXPECT_EQ(map_of(node->units[2])->updates, 0);

    // The attribute stack's clearing, and destruction.
    GOL::c_attrib_stack::clear_texturing();
    EXPECT_EQ(c_texturing::current, nullptr);
    {
        gl_recorder gl;
        // Makes the node current again after the clearing, so that its destruction has a current
        // pointer to reset.
        node->update();
    }
    c_texturing::global_default = node;
    destroy(node);
    EXPECT_EQ(c_texturing::current, nullptr);
    EXPECT_EQ(c_texturing::global_default, nullptr);
}

TEST_F(TexturingTest, NodeDraw)
{
    c_texturing* node = make<c_texturing>();
    c_texture_unit* u1 = node->units[0];
    c_texture_unit* u2 = node->units[1];
    c_texture_unit* u3 = node->units[2];
    u1->_active = u2->_active = u3->_active = 1;
    // The mode is the texture dimension: 1, 2 or 3 picks the target and the slot field used, and 0
    // means the unit draws without texture.
    map_of(u1)->mode = 2;
    u1->bank_2d = 1;
    u1->bind_2d = 3;
    // draw uses the stored slot and this test does not call update, so it is computed here: 3 + 1
    // x 64 = 67.
    u1->compute_slot();
    map_of(u2)->mode = 1;
    u2->bind_1d = 7;
    map_of(u3)->mode = 0;  // not in use
    // Targets left over from an earlier draw. Unit 2 must drop 3D before enabling 1D, and unit 3
    // must drop 2D and end with nothing enabled.
    GOL::texture_unit_states[2].enabled = GOL::TEXTURE_TARGET_3D;
    GOL::texture_unit_states[3].enabled = GOL::TEXTURE_TARGET_2D;
    {
        gl_recorder gl;
        node->draw();
        EXPECT_EQ(gl_calls, (std::vector<std::string>{"unit 1", "enable 2D", "unit 2", "disable 3D", "enable 1D",
                                                       "unit 3", "disable 2D", "unit 0"}));
    }
    // In each unit the texture is bound before the parameters are applied, since GL texture
    // parameters go to the texture bound at that moment. Unit 3 has mode 0 and adds nothing.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"2d 67", "apply 2", "1d 7", "apply 1"}));
    EXPECT_EQ(GOL::texture_unit_states[1].enabled, GOL::TEXTURE_TARGET_2D);
    EXPECT_EQ(GOL::texture_unit_states[2].enabled, GOL::TEXTURE_TARGET_1D);
    EXPECT_EQ(GOL::texture_unit_states[3].enabled, GOL::TEXTURE_TARGET_NONE);

    // Again: the targets are set already; a 3D unit binds its 3D slot.
    map_of(u3)->mode = 3;
    u3->bind_3d = 4;
    log_.calls.clear();
    {
        gl_recorder gl;
        node->draw();
        // Units 1 and 2 keep their targets, so they are selected without an enable call; only unit
        // 3 changes, from none to 3D.
        EXPECT_EQ(gl_calls, (std::vector<std::string>{"unit 1", "unit 2", "unit 3", "enable 3D", "unit 0"}));
    }
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"2d 67", "apply 2", "1d 7", "apply 1", "3d 4", "apply 3"}));

    // Texturing not allowed: the records follow, GL is not touched.
    GOL::texture_allow = false;
    // An inactive unit is not selected, yet its record still falls back to none.
    u1->_active = 0;
    map_of(u3)->mode = 2;
    {
        gl_recorder gl;
        node->draw();
        // The two active units are still selected and unit 0 restored; what is left out are the
        // enable and disable calls, such as the change of unit 3 from 3D to 2D.
        EXPECT_EQ(gl_calls, (std::vector<std::string>{"unit 2", "unit 3", "unit 0"}));
    }
    EXPECT_EQ(GOL::texture_unit_states[1].enabled, GOL::TEXTURE_TARGET_NONE);
    EXPECT_EQ(GOL::texture_unit_states[3].enabled, GOL::TEXTURE_TARGET_2D);
}

TEST_F(TexturingTest, NodeFiles)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/qvk_texturing_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = std::string(pattern) + "/layer.texturing";
    c_texturing* node = make<c_texturing>();
    // A different field and value in each unit, so files read into the wrong unit would be
    // noticed.
    node->units[0]->bind_1d = 9;
    node->units[1]->bank_2d = 3;
    node->units[2]->bind_3d = 11;
    ASSERT_EQ(node->save(base.c_str()), 0);
    for (int k = 1; k <= 3; k++)
        EXPECT_TRUE(c_file::is_exist((base + ".tex_unit_" + std::to_string(k)).c_str())) << k;
    // Saving labels the unit with its file name, without the directory.
    EXPECT_STREQ(node->units[1]->get_label(), "layer.texturing.tex_unit_2");
    o_str name;
    c_texturing::unit_file_name(name, "x/y", 3);
    EXPECT_STREQ(name.c_str(), "x/y.tex_unit_3");

    // The saved node goes first, so the values checked next can only come from the files.
    destroy(node);
    c_texturing* loaded = make<c_texturing>();
    ASSERT_EQ(loaded->load(base.c_str()), 0);
    EXPECT_EQ(loaded->units[0]->bind_1d, 9);
    EXPECT_EQ(loaded->units[1]->bank_2d, 3);
    EXPECT_EQ(loaded->units[2]->bind_3d, 11);

    // A missing unit file, or a ".nil" name, is not read.
    destroy(loaded);
    // With the middle file gone, the load still succeeds: unit 1 gets its 9 and unit 2 keeps its
    // default of 0.
    std::remove((base + ".tex_unit_2").c_str());
    c_texturing* partial = make<c_texturing>();
    print_probe probe;
    ASSERT_EQ(partial->load(base.c_str()), 0);
    EXPECT_EQ(partial->units[0]->bind_1d, 9);
    EXPECT_EQ(partial->units[1]->bank_2d, 0);
    destroy(partial);
    // Written in capitals, so the name check has to ignore case.
    const std::string nil = std::string(pattern) + "/none.NIL";
    c_texturing* nil_node = make<c_texturing>();
    nil_node->load(nil.c_str());
    EXPECT_EQ(nil_node->units[0]->bind_1d, 0);

    // rmdir needs an empty directory. The second unit file is already gone, and the failed remove
    // for it does no harm.
    for (int k = 1; k <= 3; k++)
        std::remove((base + ".tex_unit_" + std::to_string(k)).c_str());
    std::remove(base.c_str());
    rmdir(pattern);
}

// ==========================================================================
// Mapping-change cache

TEST_F(TexturingTest, MappingChangeCache)
{
    // refresh stores a set of values and changed compares another set with it, so refresh has to
    // come first to give the comparison a known base.
    c_map_change_cache cache;
    map_tex_coord_values map;
    map.modes[1] = true;
    map.values[2] = 0.5f;
    cache.refresh(map);
    EXPECT_FALSE(cache.changed(map));

    struct change {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*apply)(map_tex_coord_values&);
        bool changed;
    } changes[] = {
        {"nothing", [](map_tex_coord_values&) {}, false},
        {"mode", [](map_tex_coord_values& m) { m.modes[0] = true; }, true},
        {"value", [](map_tex_coord_values& m) { m.values[3] = 1; }, true},
        {"matrix", [](map_tex_coord_values& m) { m.matrix = true; }, true},
        // Matrix values count only with the matrix flag.
        {"matrix value, no flag", [](map_tex_coord_values& m) { m.matrix_values[0] = 4; }, false},
        {"plain value, no flag", [](map_tex_coord_values& m) { m.plain_values[1] = 4; }, false},
        // NaN compares as equal.
        {"NaN", [](map_tex_coord_values& m) { m.values[0] = NAN; }, false},
    };
    for (const change& c : changes) {
        // A fresh copy for each row, so one edit does not carry over into the next comparison.
        map_tex_coord_values m = map;
        c.apply(m);
        EXPECT_EQ(cache.changed(m), c.changed) << c.what;
    }

    // With the flag: the scaled values and the plain ones.
    map.matrix = true;
    map.matrix_values[0] = 2;
    map.matrix_factor = 3;
    cache.refresh(map);
    // The cache keeps the product of value and factor, 2 x 3 = 6. Raising the factor to 4 makes it
    // 8, which counts as a change although the matrix value is the same.
    EXPECT_EQ(cache.derived[0], 6.0f);
    EXPECT_FALSE(cache.changed(map));
    map_tex_coord_values scaled = map;
    scaled.matrix_factor = 4;
    EXPECT_TRUE(cache.changed(scaled));
    map_tex_coord_values plain = map;
    // The same kind of edit was ignored above while the matrix flag was off.
    plain.plain_values[0] = 1;
    EXPECT_TRUE(cache.changed(plain));

    // A generator object always counts as a change, and is kept.
    int generator = 0;
    map_tex_coord_values generated = map;
    generated.generator = &generator;
    // Unlike the other comparisons, this one also writes: changed stores the generator it is
    // given, so the order of the calls that follow matters.
    EXPECT_TRUE(cache.changed(generated));
    EXPECT_EQ(cache.generator, &generator);
    // The values match, but the cache still holds the generator from the previous call. This call
    // reports the change and clears the pointer, and the next one finds no difference.
    EXPECT_TRUE(cache.changed(map));  // the cache held one
    EXPECT_EQ(cache.generator, nullptr);
    EXPECT_FALSE(cache.changed(map));
}
