// The sound visualisation module over the analysis object of the sound
// master's driver, fed by an input whose blocks the case writes: its table,
// the rows each source adds (spectrum, bands, samples, MIDI, data grid), the
// strobe, blocks of one frame, the display order, the running maxima, read
// failures, and both drawings (segments counted through the GL layer's
// dispatch, copies through a recording multiple node).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "base/print_repeat.h"
#include "bdd/sound/bdd_sound.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/snd_input.h"
#include "sound/snd_master.h"
#include "sound/spectrum.h"
#include "sound/sound.h"
#include "sound/sound_fixture.h"
#include "sound/written_input.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

using namespace sound_test;

// What the stand-in sources were asked last.
struct asked_rec {
    INT32 channel = 0, first = 0, last = 0;
} asked;

class SoundVisual : public sound_case {
protected:
    void SetUp() override
    {
        sound_case::SetUp();
        // The read-failure counter outlives a module. Without the reset, a failure told in an
        // earlier case would keep the next one from being printed and would raise its untold
        // count.
        bdd_sound_error_repeat().reset();
        saved_source_ = bdd_sound_source;
        saved_layer_ = bdd_layer_service;
        saved_multiple_ = bdd_multiple_service;
        asked = asked_rec();
        // Comes before the factory call. TearDown mirrors it with release_base, once the module is
        // gone.
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        module_ = static_cast<c_bdd_sound*>(c_factory_base::create_obj_by_cid("bdd_sound"));
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        // The module goes first because its channel row may still hold a link into an object of
        // the master's driver. The master stays null in cases that never open an input, and in the
        // one that deletes it midway.
        delete module_;
        if (master_) {
            testing::internal::CaptureStdout();
            delete master_;
            testing::internal::GetCapturedStdout();
        }
        c_bdd::release_base();
        bdd_sound_source = saved_source_;
        bdd_layer_service = saved_layer_;
        bdd_multiple_service = saved_multiple_;
        bdd_sound_error_repeat().reset();
        sound_case::TearDown();
    }
    // The driver's analysis object, open on a written mono input of 16 bits.
    c_snd_input* open_object(INT32 channels = 1)
    {
        testing::internal::CaptureStdout();
        // Stored in the member at once, so TearDown frees it even when a check below returns
        // early.
        master_ = new snd::c_snd_master;
        master_->lib_asked = snd::lib_directsound;
        c_sound* driver = master_->get_sound();
        testing::internal::GetCapturedStdout();
        if (driver == nullptr)
            return nullptr;
        // The fixture keeps this pointer only to write blocks into the stream and never deletes
        // it. The driver and the master are both given the same input.
        input_ = new written_input;
        driver->inputs.push_back(input_);
        master_->input = input_;
        testing::internal::CaptureStdout();
        // Makes the analysis objects for the listed inputs. Exactly one is expected, since one
        // input was pushed above.
        driver->update_snd_inputs();
        testing::internal::GetCapturedStdout();
        if (driver->snd_inputs.size() != 1)
            return nullptr;
        c_snd_input* s = driver->snd_inputs[0];
        s->channel_nb = channels;
        s->sample_bits = 1;
        s->enable = 1;
        s->_active = 1;
        s->amplitude_raw = 1;
        // The settings above take effect in an update, so opened is read only after one has run.
        // This first update finds no block written yet.
        frame(s);
        return s->opened ? s : nullptr;
    }
    // A block of a sine of `bin` periods over 2048 frames, amplitude a.
    void put_sine(c_snd_input* s, double bin, double a = 0.5)
    {
        // The block holds 2048 samples in total, so two channels get 1024 frames each and hear
        // half the periods. Mono with bin 512 advances a quarter period a sample: 0, a, 0, -a.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 2048 / s->channels; i++)
            for (int c = 0; c < s->channels; c++)
                put_sample(bytes, a * std::sin(2 * M_PI * bin * i / 2048.0), s->bits);
        input_->stream.put(bytes.data(), static_cast<INT32>(bytes.size()));
    }
    void frame(c_snd_input* s)
    {
        testing::internal::CaptureStdout();
        // One update takes in every block written since the last one. Blocks meant for separate
        // frames therefore need a call each.
        s->update();
        testing::internal::GetCapturedStdout();
    }
    std::vector<float> row(INT32 r) const
    {
        // The table is stored row after row with cols values each, so row r starts at r * cols.
        // The row is copied out and stays comparable after later updates rewrite the table. r is
        // not checked and must lie below the module's rows.
        const float* p = module_->table + static_cast<size_t>(r) * module_->cols;
        return std::vector<float>(p, p + module_->cols);
    }

    c_bdd_sound* module_ = nullptr;
    snd::c_snd_master* master_ = nullptr;
    written_input* input_ = nullptr;

private:
    bdd_sound_sources saved_source_;
    bdd_layer_services saved_layer_;
    bdd_multiple_services saved_multiple_;
};

}  // namespace

TEST_F(SoundVisual, TableAndNewModule)
{
    EXPECT_EQ(module_->_params.nb, c_bdd_sound::PARAM_NB);
    EXPECT_STREQ(module_->get_file_ext(), "bddsound");
    const struct {
        const char* name;
        const char* text;
    } rows[] = {{"type", "SOUND_SPECTRUM_RAW"}, {"channel", "1"}, {"col_start", "1"}, {"col_nb", "4"},
                {"row_nb", "4"},                {"strobe", "1"},  {"draw_loop", "OFF"}, {"size_axe", "0."},
                {"direction_axe", "0."},        {"cylinder", "OFF"}};
    for (const auto& r : rows) {
        c_param* p = module_->_params.get_param_by_name(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        // Defaults are compared as the text a parameter file would hold, so a change in how a
        // number is printed fails here as well as a changed default.
        o_str text;
        p->get_value_as_str(text);
        EXPECT_STREQ(text.c_str(), r.text) << r.name;
    }
    c_param* type = module_->_params.get_param_by_name("type");
    // The value goes through the parameter, not straight into the field, because the parameter
    // applies the range: 9 comes back as 6.
    type->set_value_num_from_double(9);
    EXPECT_EQ(module_->type, 6) << "clamped to the last source";
}

TEST_F(SoundVisual, NoDriverDrawsNothing)
{
    // No master was made in this case, so there is nothing to find for any channel. A channel in
    // use of 0 stands for none, as channels count from 1.
    module_->channel = 2;
    module_->update();
    EXPECT_FALSE(module_->data_valid);
    EXPECT_EQ(module_->channel_in_use, 0);
    // The MIDI types need no input.
    module_->type = c_bdd_sound::MIDI_VELOCITY;
    module_->update();
    EXPECT_TRUE(module_->data_valid);
    // Four columns is the default col_nb, which the raw spectrum ignores but the MIDI sources
    // follow.
    EXPECT_EQ(module_->cols, 4);
}

TEST_F(SoundVisual, RawSpectrumRowsHold1025ColumnsAndTheLinkNamesTheInput)
{
    c_snd_input* s = open_object();
    ASSERT_NE(s, nullptr);
    module_->col_nb = 3;  // not used by the raw spectrum
    put_sine(s, 37);
    frame(s);
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    EXPECT_EQ(module_->channel_in_use, 1);
    ASSERT_EQ(module_->cols, 1025);
    EXPECT_EQ(module_->rows, 4);
    const std::vector<float> r = row(module_->newest_row);
    // The analysis object's own buffer, read after the module's update. The row must be an exact
    // copy of it, so the comparison has no tolerance.
    const float* spectrum = s->spectra[0]->spectrum;
    for (int k = 0; k < 1025; k++)
        ASSERT_EQ(r[static_cast<size_t>(k)], spectrum[k]) << k;
    EXPECT_GT(*std::max_element(r.begin(), r.end()), 1.0f);
    // A 1024-point transform of real samples gives 1024 / 2 + 1 = 513 bins, numbers 0 to 512. The
    // remaining 512 columns of the row have to stay zero.
    for (int k = 513; k < 1025; k++)
        ASSERT_EQ(r[static_cast<size_t>(k)], 0.f) << k;
    c_param* link = module_->_params.get_param_by_name("channel");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->more, nullptr);
    // The channel row links to the parameters of the object it reads. That link dangles once the
    // object is deleted, which is why the update after the master's end has to clear it.
    EXPECT_EQ(link->more->link, s->get_param_header());
    // Closed: nothing drawn and the link cleared.
    testing::internal::CaptureStdout();
    delete master_;
    // Keeps TearDown from deleting the master a second time.
    master_ = nullptr;
    testing::internal::GetCapturedStdout();
    module_->update();
    EXPECT_FALSE(module_->data_valid);
    EXPECT_EQ(module_->channel_in_use, 0);
    EXPECT_EQ(link->more->link, nullptr);
}

TEST_F(SoundVisual, BlocksStrobeAndDisplayOrder)
{
    c_snd_input* s = open_object();
    ASSERT_NE(s, nullptr);
    module_->type = c_bdd_sound::SOUND_SPECTRUM;
    module_->col_nb = 8;
    module_->draw_loop = true;
    // Two blocks in one frame: two rows of the same newest bands.
    put_sine(s, 3);
    // Both blocks are written before the single frame, so one update consumes two. The module must
    // add a row for each, but only the bands of the last block remain to be read, hence two equal
    // rows.
    put_sine(s, 100);
    frame(s);
    ASSERT_EQ(s->blocks_this_update, 2);
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    // A new module stands at row 0 and steps on before it writes, so two blocks fill rows 1 and 2.
    EXPECT_EQ(module_->newest_row, 2);
    EXPECT_EQ(row(1), row(2));
    EXPECT_NE(row(1), row(0)) << "row 0 was never written";
    // With draw_loop on, line i shows row (newest - i) modulo the four rows: 2, 1, 0, then -1,
    // which wraps to 3. With it off, lines follow the table order.
    EXPECT_EQ(module_->display_row(0), 2) << "newest first";
    EXPECT_EQ(module_->display_row(1), 1);
    EXPECT_EQ(module_->display_row(3), 3);
    module_->draw_loop = false;
    EXPECT_EQ(module_->display_row(0), 0);

    // strobe 3: one row on every third update.
    module_->strobe = 3;
    // The count has already moved during the update above. Starting from zero makes the third and
    // sixth updates the ones that write.
    module_->strobe_count = 0;
    std::vector<INT32> newest;
    for (int u = 0; u < 6; u++) {
        put_sine(s, 5);
        frame(s);
        module_->update();
        newest.push_back(module_->newest_row);
    }
    // Writing resumes from row 2: the third update goes to row 3, and the sixth would go to row 4,
    // which wraps to 0.
    EXPECT_EQ(newest, (std::vector<INT32>{2, 2, 3, 3, 3, 0}));
}

TEST_F(SoundVisual, SamplesRowsAndReadFailures)
{
    c_snd_input* s = open_object();
    ASSERT_NE(s, nullptr);
    module_->type = c_bdd_sound::SOUND_WAVE;
    module_->col_nb = 16;
    put_sine(s, 512, 0.25);  // four samples a period: 0, a, 0, -a
    frame(s);
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    const std::vector<float> r = row(module_->newest_row);
    for (int k = 0; k < 16; k += 4) {
        // The tolerance covers the rounding of the sample to 16 bits.
        EXPECT_NEAR(r[static_cast<size_t>(k + 1)], 0.25, 1e-3) << k;
        EXPECT_NEAR(r[static_cast<size_t>(k + 3)], -0.25, 1e-3) << k;
    }
    // The object closes: the bands read fails, told once, then counted.
    module_->type = c_bdd_sound::SOUND_SPECTRUM_LINEAR;
    // Only the analysis object closes; the driver and its input remain. The module still finds the
    // object, and it is the read that fails.
    s->close();
    print_probe probe;
    for (int u = 0; u < 3; u++)
        module_->update();
    // Of three failing updates the first prints and the other two are only counted, hence 1 and 2.
    EXPECT_EQ(probe.count("c_bdd_sound::update() Could not read data"), 1);
    EXPECT_EQ(bdd_sound_error_repeat().untold("c_bdd_sound::update|read"), 2);
}

TEST_F(SoundVisual, MidiAndDataGridSources)
{
    bdd_sound_source.midi_control = [](INT32 channel, INT32 control) {
        asked.channel = channel;
        return static_cast<FLOAT32>(control);
    };
    bdd_sound_source.midi_velocity = [](INT32 channel, INT32 note) {
        asked.channel = channel;
        return static_cast<FLOAT32>(note) / 1000;
    };
    bdd_sound_source.grid_number = [](INT32 row, INT32 column, double* out) {
        if (row == 2 && column == 3)
            return false;  // a cell without a number
        *out = row * 10 + column;
        return true;
    };
    const struct {
        INT32 type, channel, col_start, col_nb;
        INT32 want_cols, want_channel, want_col_start;
        float first, last;
    } cases[] = {
        {c_bdd_sound::MIDI_CONTROL, 3, 2, 4, 4, 3, 2, 2, 5},
        {c_bdd_sound::MIDI_CONTROL, 8, 510, 600, 512, 8, 510, 510, 512},  // controls clamped to 512
        {c_bdd_sound::MIDI_VELOCITY, 3, 2, 3, 3, 1, 2, 0.002f, 0.004f},   // always channel 1
        {c_bdd_sound::MIDI_VELOCITY, 1, 9, 4, 4, 1, 4, 0.004f, 0.007f},  // col_start lowered to 4
    };
    for (const auto& c : cases) {
        module_->type = c.type;
        module_->channel = c.channel;
        module_->col_start = c.col_start;
        module_->col_nb = c.col_nb;
        module_->update();
        ASSERT_TRUE(module_->data_valid) << c.type;
        EXPECT_EQ(module_->cols, c.want_cols) << c.type;
        EXPECT_EQ(asked.channel, c.want_channel) << c.type;
        EXPECT_EQ(module_->col_start, c.want_col_start) << c.type;
        const std::vector<float> r = row(module_->newest_row);
        EXPECT_FLOAT_EQ(r.front(), c.first) << c.type;
        EXPECT_FLOAT_EQ(r.back(), c.last) << c.type;
    }
    // The data grid: the whole table, rows and columns from 1 on.
    module_->type = c_bdd_sound::TRAX_CSV_FILE;
    // col_start is still 4 from the last MIDI case, yet the grid's first value is 11, so this
    // source does not use it. One update fills both rows, and the cell that returns false becomes
    // 0.
    module_->col_nb = 3;
    module_->row_nb = 2;
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    EXPECT_EQ(row(0), (std::vector<float>{11, 12, 13}));
    EXPECT_EQ(row(1), (std::vector<float>{21, 22, 0}));
}

TEST_F(SoundVisual, RunningMaximaAndNotANumber)
{
    bdd_sound_source.midi_control = [](INT32, INT32 control) { return static_cast<FLOAT32>(control); };
    module_->type = c_bdd_sound::MIDI_CONTROL;
    module_->use_max = true;
    module_->col_nb = 2;
    // The update sizes the per-column maxima. process_max indexes them by column, so it needs this
    // to have run first.
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    ASSERT_EQ(module_->col_count, 2);
    // The result is the value divided by the largest seen in that column. After 2, a 1 gives 0.5;
    // after 4, the same 1 gives 0.25.
    EXPECT_FLOAT_EQ(module_->process_max(2, 0), 1) << "a new maximum draws at full size";
    EXPECT_FLOAT_EQ(module_->process_max(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(module_->process_max(4, 0), 1);
    EXPECT_FLOAT_EQ(module_->process_max(1, 0), 0.25f);
    EXPECT_FLOAT_EQ(module_->process_max(3, 1), 1) << "each column its own maximum";
    print_probe probe;
    // Comparisons with a NaN are false, so it needs a branch of its own: the column's maximum
    // becomes 1e7 and the result 1. The next value, 5e6, is then scaled to 0.5.
    EXPECT_FLOAT_EQ(module_->process_max(std::numeric_limits<float>::quiet_NaN(), 0), 1);
    EXPECT_FLOAT_EQ(module_->col_max[0], 1e7f);
    EXPECT_FLOAT_EQ(module_->process_max(5e6f, 0), 0.5f);
    EXPECT_EQ(probe.count("c_bdd_sound::process_max() Not a number"), 1);
    // A new column count starts every maximum again.
    module_->col_nb = 3;
    // The reset also removes the 1e7 left by the NaN. An inverse of 1 leaves values unscaled until
    // a maximum is found.
    module_->update();
    EXPECT_EQ(module_->col_count, 3);
    EXPECT_FLOAT_EQ(module_->col_max[0], 0);
    EXPECT_FLOAT_EQ(module_->col_inverse[0], 1);
}

namespace {

// A multiple node that records what the module hands it.
struct recording_node {
    bdd_multiple_grid grid;
    std::vector<std::vector<float>> points, sizes;
    std::vector<INT32> depths;  // the matrix stack's depth at each copy
    INT32 nexts = 0, next_rows = 0;
} node_rec;

class SoundVisualDraw : public SoundVisual {
protected:
    gl_test_context ctx;
    void SetUp() override
    {
        SoundVisual::SetUp();
        node_rec = recording_node();
        // The model is 2 by 4 by 1, with unequal sides so that swapped rows and columns would show
        // in the positions.
        bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
            *axis = 1;  // Y: rows along z, columns along x
            size[0] = 2;
            size[1] = 4;
            size[2] = 1;
            return true;
        };
        bdd_layer_service.primitive = [] { return static_cast<UINT32>(GL_LINES); };
        bdd_multiple_service.node = []() -> void* { return &node_rec; };
        bdd_multiple_service.set_grid = [](void*, const bdd_multiple_grid& g) { node_rec.grid = g; };
        bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
            // The three numbers are copied during the call, since the pointers need not stay valid
            // after it.
            node_rec.points.push_back({p[0], p[1], p[2]});
            node_rec.sizes.push_back({s[0], s[1], s[2]});
            node_rec.depths.push_back(GOL::matrix_stack_depth());
        };
        bdd_multiple_service.next = [](void*, bool) { node_rec.nexts++; };
        bdd_multiple_service.next_row = [](void*) { node_rec.next_rows++; };
        bdd_sound_source.midi_control = [](INT32, INT32 control) { return static_cast<FLOAT32>(control); };
        module_->type = c_bdd_sound::MIDI_CONTROL;
        module_->col_nb = 4;
        module_->row_nb = 2;
    }
    void TearDown() override
    {
        // Counting is a global switch. Turning it off here covers a case that ends while it is on.
        qgl::set_counting(false);
        SoundVisual::TearDown();
    }
};

}  // namespace

TEST_F(SoundVisualDraw, LinesDrawOneSegmentAValue)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    qgl::reset_counts();
    qgl::set_counting(true);
    module_->draw_single();
    qgl::set_counting(false);
    // One glBegin and glEnd pair a row, and two vertices for each of 2 x 4 values, 16 in all. The
    // row not yet written is drawn too, with zero values.
    EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), 2u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3fv), 2u * 4u * 2u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glEnd), 2u);
    // Not valid: nothing.
    module_->data_valid = false;
    qgl::reset_counts();
    qgl::set_counting(true);
    module_->draw_single();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3fv), 0u);
}

TEST_F(SoundVisualDraw, CopiesAreSkippedWhenSizelessAndSizedByTheValue)
{
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    module_->draw_multiple();
    EXPECT_TRUE(node_rec.points.empty()) << "a fresh module's copies have no size";
    // One step for each of the 2 x 4 cells. If skipped cells did not count, later copies would
    // take the wrong place in the grid.
    EXPECT_EQ(node_rec.nexts, 8) << "the counters advance for skipped copies too";
    EXPECT_EQ(node_rec.next_rows, 2);
    EXPECT_EQ(node_rec.grid.nb_u, 4);
    EXPECT_EQ(node_rec.grid.nb_v, 2);
    // Steps run from 0 to 1 inclusive, so they divide by one less than the count: 1 / (4 - 1) and
    // 1 / (2 - 1). Likewise nb is 2 x 4 - 1 = 7.
    EXPECT_FLOAT_EQ(node_rec.grid.step_u, 1.0f / 3);
    EXPECT_FLOAT_EQ(node_rec.grid.step_v, 1.0f);
    EXPECT_EQ(node_rec.grid.nb, 7);

    node_rec = recording_node();
    // Index 2 is the size along the value axis. The other two stay zero, so a copy is skipped only
    // when all its sizes are zero, as in the unwritten row.
    module_->size[2] = 1;
    module_->direction[2] = 1;
    module_->draw_multiple();
    // Only the row written has values (table row 1, drawn second).
    ASSERT_EQ(node_rec.points.size(), 4u);
    // Its column 2: control 3; rows along z (U 2), columns along x (V 4).
    const std::vector<float>& p = node_rec.points[2];
    const std::vector<float>& s = node_rec.sizes[2];
    // Columns are 4 / 4 = 1 wide, so column 2 is centred at -2 + 0.5 + 2 = 0.5. Rows are 2 / 2 = 1
    // deep, which puts the second row at 0.5.
    EXPECT_FLOAT_EQ(p[0], -2 + 0.5f + 2 * 1.0f) << "column centre";
    EXPECT_FLOAT_EQ(p[2], -1 + 0.5f + 1.0f) << "row centre";
    EXPECT_FLOAT_EQ(s[1], 3) << "as high as the value";
    // A copy is placed by its centre, so one of height 3 that starts at the origin has its centre
    // at 1.5.
    EXPECT_FLOAT_EQ(p[1], 1.5f) << "grows from the origin";
    EXPECT_FLOAT_EQ(s[0], 0);
    EXPECT_FLOAT_EQ(s[2], 0);
}

TEST_F(SoundVisualDraw, CylinderCopiesTurnInAMatrixOfTheirOwn)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    module_->update();
    ASSERT_TRUE(module_->data_valid);
    module_->size[2] = 1;
    module_->cylinder = true;
    // The depth is that of a matrix stack, so the mode is set before the first reading to make the
    // readings comparable.
    GOL::set_matrix_mode_modelview();
    const INT32 depth = GOL::matrix_stack_depth();
    module_->draw_multiple();
    ASSERT_EQ(node_rec.points.size(), 4u);
    for (size_t i = 0; i < node_rec.points.size(); i++) {
        EXPECT_FLOAT_EQ(node_rec.points[i][0], 0) << "on the cylinder, not at the column centre";
        // Each copy sees exactly one extra level. A push without its pop would show as a depth
        // that grows from copy to copy.
        EXPECT_EQ(node_rec.depths[i], depth + 1) << i;
    }
    EXPECT_EQ(GOL::matrix_stack_depth(), depth) << "every matrix popped";
}

// The spectrum rows are the first channel's whatever the channel row holds
// the object by; the wave rows are the named channel's.
TEST_F(SoundVisual, SpectrumRowsAreTheFirstChannels)
{
    c_snd_input* s = open_object(2);
    ASSERT_NE(s, nullptr);
    module_->channel = 2;
    module_->col_nb = 4;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 1024; i++) {
        // The channels are interleaved, one sample each a frame. A tone in the first and silence
        // in the second make it visible which channel a row came from.
        put_sample(bytes, 0.5 * std::sin(2 * M_PI * 40 * i / 1024.0), s->bits);  // channel 1
        put_sample(bytes, 0.0, s->bits);                                         // channel 2
    }
    for (const INT32 type : {c_bdd_sound::SOUND_SPECTRUM_RAW, c_bdd_sound::SOUND_SPECTRUM, c_bdd_sound::SOUND_WAVE}) {
        SCOPED_TRACE(type);
        module_->type = type;
        // An update consumes the block, so each type is given the same bytes again.
        input_->stream.put(bytes.data(), static_cast<INT32>(bytes.size()));
        frame(s);
        module_->update();
        ASSERT_TRUE(module_->data_valid);
        const std::vector<float> r = row(module_->newest_row);
        const float peak = *std::max_element(r.begin(), r.end());
        if (type == c_bdd_sound::SOUND_WAVE) {
            // Exact zero is right here because silence was written as 0.0, which has no rounding.
            EXPECT_EQ(peak, 0.0f) << "the second channel is silent";
        } else {
            EXPECT_GT(peak, 0.0f) << "the first channel's tone";
        }
        if (type == c_bdd_sound::SOUND_SPECTRUM_RAW) {
            // Only the 513 bins of the transform are compared; the rest of the row is padding.
            EXPECT_TRUE(std::equal(r.begin(), r.begin() + 513, s->spectra[0]->spectrum));
        }
    }
}
