// Traxs: a new trax's values and naming, the pipeline steps, the averager,
// the types table-driven per menu group, the group's update switch and slot
// files, recording and data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/mem.h"
#include "base/spy_fixture.h"
#include "common/case_folder.h"
#include "files/vfile.h"
#include "object/connex.h"
#include "object/param.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "tree/trax_averager.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"
#include "base/print_probe.h"
#include "tree_fixture.h"

namespace {

class Traxs : public tree_test::tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        group_ = new c_traxs("Local Traxs", 32);
        trax_ = group_->get(0);
        other_ = group_->get(1);
        ASSERT_NE(trax_, nullptr);
        ASSERT_NE(other_, nullptr);
        trax_->_active = 1;
        trax_->Freq = 0;
    }
    void TearDown() override
    {
        delete group_;
        traxs_update_allowed = true;
        tree_fixture::TearDown();
    }
    c_param* row(c_obj_ui* obj, C_PCHAR name) { return obj->_params.get_param_by_name(name); }
    // The trax drives other_'s row.
    void drive(C_PCHAR name) { c_connex::connect(other_, row(other_, name), trax_, nullptr); }
    // other_'s row feeds the trax.
    void feed(C_PCHAR name) { c_connex::connect(trax_, nullptr, other_, row(other_, name)); }
    FLOAT32 run()
    {
        trax_->compute_fn_1d();
        return other_->Offset;
    }
    c_traxs* group_ = nullptr;
    c_trax* trax_ = nullptr;
    c_trax* other_ = nullptr;
};

TEST_F(Traxs, NewTraxValuesAndGroupNaming)
{
    c_trax* t = group_->get(5);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->_active);
    EXPECT_EQ(t->Fn, 2);
    EXPECT_EQ(t->Output, 5);
    EXPECT_EQ(t->Freq, 1);
    EXPECT_EQ(t->Min, 0);
    EXPECT_EQ(t->Max, 1);
    EXPECT_EQ(t->Gain, 0.5f);
    EXPECT_EQ(t->Bias, 0.5f);
    EXPECT_EQ(t->Filter, 0);
    EXPECT_STREQ(t->Format.c_str(), "%.2f");
    for (bool on : t->in_active)
        EXPECT_TRUE(on);
    EXPECT_STREQ(trax_->get_param_header()->get_name(), "LocT01  None  ");
    EXPECT_EQ(group_->get(32), nullptr);
    EXPECT_EQ(group_->find(-1), nullptr);
    EXPECT_EQ(t->_params.nb, 64);
    EXPECT_STREQ(row(t, "Fn")->get_name(), "Fn");
    // net_channel and net_channel_id share one value.
    row(t, "net_channel")->set_value_num_from_double(7);
    EXPECT_EQ(row(t, "net_channel_id")->get_value_as_int32(), 7);
    // A type above 229 is clamped.
    row(t, "Fn")->set_value_num_from_double(400);
    EXPECT_EQ(t->Fn, 229);
}

TEST_F(Traxs, TypeNamesAndMenuGroups)
{
    EXPECT_STREQ(trax_type_name(0), "PLAYER_RAW");
    EXPECT_STREQ(trax_type_name(56), "INSIDE_FREQ_PHASE_LINEAR");
    EXPECT_STREQ(trax_type_name(229), "3D_CELL_POS");
    EXPECT_STREQ(trax_type_name(230), "");
    INT32 next = 0;
    for (const trax_group_rec& g : trax_groups) {
        EXPECT_EQ(g.first, next) << g.name;
        next = g.last + 1;
    }
    EXPECT_EQ(next, TRAX_TYPE_NB);
    EXPECT_STREQ(trax_groups[35].name, "3D Experimental");
}

struct limit_case {
    INT32 mode;
    FLOAT32 v, a, b, want;
};
const limit_case limit_cases[] = {
    {2, 1.25f, 0, 1, 0.25f}, {2, -0.25f, 0, 1, 0.75f}, {3, 1.25f, 0, 1, 0.75f}, {1, 2, 0, 1, 1},
    {1, -2, 0, 1, 0},        {4, -0.5f, 0, 1, 0.5f},   {5, -3, 0, 1, 1},         {2, 5, 1, 1, 1},
    {2, 0.25f, 1, 0, 0.25f}, {0, 9, 0, 1, 9},
};

TEST(TraxShaping, LimitModes)
{
    for (const limit_case& c : limit_cases)
        EXPECT_NEAR(trax_limit(c.mode, c.v, c.a, c.b), c.want, 1e-6) << "mode " << c.mode << " v " << c.v;
}

TEST(TraxShaping, GainAndBias)
{
    EXPECT_FLOAT_EQ(trax_gain_bias(0.3f, 0.5f, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ(trax_gain_bias(0.3f, 1, 0.5f), 0);
    EXPECT_FLOAT_EQ(trax_gain_bias(0.7f, 1, 0.5f), 1);
    EXPECT_FLOAT_EQ(trax_gain_bias(0.5f, 0.8f, 0.5f), 0.5f);
    // Bias b: v / ((1/b - 2)(1 - v) + 1); b = 0.25, v = 0.5 gives 0.5 / 2.
    EXPECT_FLOAT_EQ(trax_gain_bias(0.5f, 0.5f, 0.25f), 0.25f);
}

TEST(TraxAverager, FilterAndFactorChange)
{
    c_averager a;
    a.set_filter_factor_low(0.5f);
    const FLOAT32 want[] = {0.5f, 0.75f, 0.875f};
    for (FLOAT32 w : want) {
        a.put(1);
        EXPECT_FLOAT_EQ(a.value(), w);
    }
    a.set_filter_factor_low(0.9f);
    EXPECT_NEAR(a._last, 7.875f, 1e-4);
    a.put(1);
    EXPECT_NEAR(a.value(), 0.8875f, 1e-6);
    EXPECT_FLOAT_EQ(a.value(1), 0.875f);
    // A value that is not finite is dropped.
    const INT32 at = a.index;
    a.put(INFINITY);
    EXPECT_EQ(a.index, at);
    EXPECT_FLOAT_EQ(a.last_raw(), 1);
    a.resize(3);
    for (int k = 0; k < 3; k++)
        a.put(2);
    EXPECT_EQ(a.index, 0);
}

// The rings are blocks of the memory layer: counted when made, grown and
// freed, and zeroed by a resize.
TEST(TraxAverager, RingsAreMemoryLayerBlocks)
{
    const INT32 grown = realloc_aligned_count;
    const INT32 freed = free_aligned_count;
    {
        c_averager a;
        EXPECT_EQ(realloc_aligned_count - grown, 2);
        a.put(3);
        a.resize(5);
        EXPECT_EQ(realloc_aligned_count - grown, 4);
        EXPECT_EQ(a.size, 5);
        for (INT32 i = 0; i < a.size; i++) {
            EXPECT_EQ(a.raw[i], 0.f) << i;
            EXPECT_EQ(a.filtered[i], 0.f) << i;
        }
        EXPECT_EQ(free_aligned_count - freed, 0);
    }
    EXPECT_EQ(free_aligned_count - freed, 2);
}

// A value that is not finite is reported with the file name of the object
// that put it.
TEST_F(Traxs, NotFiniteValueNamesTheCallersFile)
{
    trax_->set_fname("averager_caller_file");
    trax_->_name.set("averager_caller_display");
    ASSERT_GT(trax_->_filename.len, 0);
    c_averager a;
    testing::internal::CaptureStdout();
    a.put(NAN, trax_);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("c_averager::put() called by ") + trax_->_filename.c_str() + " : Not a number"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("averager_caller_display"), std::string::npos) << out;
}

// One row: type, Freq, Phase, input values (NaN ends), expected output.
struct type_case {
    INT32 fn;
    double freq, phase;
    FLOAT32 in[3];
    FLOAT32 want;
};
const type_case math_cases[] = {
    {15, 0, 0, {3, 1, 2}, 1},        {16, 0, 0, {3, 1, 2}, 3},       {18, 0, 0, {0.25f, NAN, 0}, 0.25f},
    {19, 0, 0, {1, 2, 3}, 6},        {20, 0, 0, {1, 2, 3}, 2},       {21, 0.25, 0, {2, 6, NAN}, 3},
    {22, 0, 0, {2, 3, 4}, 24},       {23, 0, 0, {4, NAN, 0}, 0.25f}, {24, 0, 0, {1, NAN, 0}, 0},
    {25, 0, 0, {100, NAN, 0}, 2},    {26, 0, 0, {0, NAN, 0}, 1},     {27, 2, 0, {3, NAN, 0}, 9},
    {28, 2, 0, {3, NAN, 0}, 8},
};
const type_case test_cases[] = {
    {42, 0, 0, {2, 2, 2}, 1},   {42, 0, 0, {2, 2, 3}, 0},   {43, 0, 0, {2, 2, 3}, 1},  {44, 0, 0, {0, NAN, 0}, 1},
    {45, 0, 0, {0, NAN, 0}, 0}, {46, 0, 0, {1, NAN, 0}, 1}, {47, 0, 0, {1, NAN, 0}, 0}, {48, 3, 0, {3, NAN, 0}, 1},
    {49, 3, 0, {3, NAN, 0}, 0}, {50, 3, 0, {4, NAN, 0}, 1}, {51, 3, 0, {3, NAN, 0}, 1}, {52, 3, 0, {3, NAN, 0}, 0},
    {53, 3, 0, {3, NAN, 0}, 1}, {54, 2, 4, {3, NAN, 0}, 1}, {55, 2, 4, {3, NAN, 0}, 0}, {161, 0, 0, {0, NAN, 0}, 1},
    {172, 2, 4, {5, NAN, 0}, 1},
};
const type_case test_real_cases[] = {
    {56, 2, 4, {0.5f, NAN, 0}, 0}, {56, 2, 4, {1.5f, NAN, 0}, 0.5f}, {56, 2, 4, {3, NAN, 0}, 1},
    {56, 2, 4, {4.5f, NAN, 0}, 0.5f}, {56, 2, 4, {6, NAN, 0}, 0},     {57, 2, 4, {1.5f, NAN, 0}, 0.5f},
    {58, 2, 0, {2.5f, NAN, 0}, 0.5f}, {59, 2, 0, {2, NAN, 0}, 1},
};
// With input: phase = input x Freq.
const type_case fn_cases[] = {
    {2, 1, 0, {0.25f, NAN, 0}, 1},   {3, 1, 0, {0.25f, NAN, 0}, 0.25f}, {4, 1, 0, {0.25f, NAN, 0}, 0.75f},
    {5, 1, 0, {1.5f, NAN, 0}, 0.5f}, {6, 1, 0, {0.75f, NAN, 0}, 1},     {7, 1, 0, {2, NAN, 0}, 1},
    {8, 1, 0, {0.5f, NAN, 0}, 0.5f}, {9, 1, 0, {0.25f, NAN, 0}, 0.75f}, {10, 1, 0, {-1, NAN, 0}, 1},
};

void run_cases(Traxs* fixture, c_trax* trax, c_trax* other, const type_case* cases, size_t n)
{
    (void)fixture;
    for (size_t i = 0; i < n; i++) {
        const type_case& c = cases[i];
        trax->Fn = c.fn;
        trax->Freq = c.freq;
        trax->Phase = c.phase;
        trax->Ease_before = trax->Ease_after = 1;
        other->Threshold = c.in[0];
        other->Limit_min = std::isnan(c.in[1]) ? 0 : c.in[1];
        other->Limit_max = c.in[2];
        trax->in_active[1] = !std::isnan(c.in[1]);
        trax->in_active[2] = !std::isnan(c.in[1]);
        trax->compute_fn_1d();
        EXPECT_NEAR(other->Offset, c.want, 1e-5) << "type " << c.fn << " in " << c.in[0];
    }
}

TEST_F(Traxs, TypesOfTheFnMathTestAndTestRealGroups)
{
    drive("Offset");
    feed("Threshold");
    feed("Limit_min");
    feed("Limit_max");
    run_cases(this, trax_, other_, fn_cases, std::size(fn_cases));
    run_cases(this, trax_, other_, math_cases, std::size(math_cases));
    run_cases(this, trax_, other_, test_cases, std::size(test_cases));
    run_cases(this, trax_, other_, test_real_cases, std::size(test_real_cases));
}

// The types that read their inputs give 0 while they have none, whatever
// their window or the value they held.
TEST_F(Traxs, InputTypesWithoutInputsGiveZero)
{
    struct row {
        INT32 fn;
        double freq, phase;
        FLOAT32 raw_last;
    };
    const row rows[] = {{56, -1, 1, 0}, {57, -1, 1, 0}, {58, 0, 0, 0}, {59, 0, 0, 0}, {17, 1, 0, 5}};
    drive("Offset");
    for (const row& r : rows) {
        trax_->Fn = r.fn;
        trax_->Freq = r.freq;
        trax_->Phase = r.phase;
        trax_->Ease_before = trax_->Ease_after = 1;
        trax_->raw_last[0] = r.raw_last;
        trax_->clock_last = clock_time - 1;  // the clock moved by one second
        other_->Offset = 9;
        EXPECT_FLOAT_EQ(run(), 0) << "type " << r.fn;
    }
}

TEST_F(Traxs, EqualComparesTextsAndNotTextWithNumber)
{
    drive("Offset");
    c_connex::connect(trax_, nullptr, other_, row(other_, "Comment"));
    c_connex::connect(trax_, nullptr, other_, row(other_, "Format"));
    trax_->Fn = 42;
    other_->Comment.set("%.2f");
    EXPECT_EQ(run(), 1);
    other_->Comment.set("x");
    EXPECT_EQ(run(), 0);
    feed("Threshold");
    other_->Comment.set("%.2f");
    EXPECT_EQ(run(), 0);  // a number among texts
}

TEST_F(Traxs, PipelineOrderOutputsAndText)
{
    drive("Offset");
    feed("Threshold");
    trax_->Fn = 18;
    other_->Threshold = 0.3f;
    trax_->Min = 10;
    trax_->Max = 20;
    trax_->Offset = 1;
    EXPECT_FLOAT_EQ(run(), 14);
    trax_->Round = 0.25f;
    EXPECT_FLOAT_EQ(run(), 13.5f);
    trax_->Round = 0;
    trax_->Output = 1;
    trax_->Threshold = 0.5f;
    EXPECT_FLOAT_EQ(run(), 11);
    trax_->Output = 4;
    other_->Threshold = 0.7f;
    EXPECT_FLOAT_EQ(run(), 21);
    EXPECT_FLOAT_EQ(run(), 11);  // only the crossing frame
    trax_->Output = 7;
    EXPECT_FLOAT_EQ(run(), 16);
    trax_->Output = 5;
    trax_->Min = 0;
    trax_->Max = 1;
    trax_->Offset = 0;
    trax_->Limit = 2;
    other_->Threshold = 1.25f;
    EXPECT_FLOAT_EQ(run(), 0.25f);
}

// The constant outputs (MIN, MIDDLE, MAX, IN) give their value in place of
// the type's, then are shaped like any value: gain, bias and rounding apply,
// and the last raw value keeps the constant. The function's own value row is
// left as it was.
TEST_F(Traxs, ConstantOutputsAreShapedByGainBiasAndRound)
{
    drive("Offset");
    feed("Threshold");
    trax_->Fn = 2;  // SINUS: never computed below
    const struct {
        INT32 output;
        FLOAT32 gain, bias, round, input, want, raw;
    } rows[] = {
        {7, 0.5f, 0.25f, 0, 0, 0.25f, 0.5f},    // MIDDLE, bias 0.25: 0.5 / (2 * 0.5 + 1)
        {7, 1, 0.5f, 0, 0, 1, 0.5f},            // MIDDLE, gain 1: a step at one half
        {8, 0.5f, 0.5f, 0.3f, 0, 0.9f, 1},      // MAX, rounded down to steps of 0.3
        {6, 0.5f, 0.75f, 0, 0, 0, 0},           // MIN stays 0 under any bias
        {9, 1, 0.5f, 0, 0.3f, 0, 0.3f},         // IN below one half, gain 1
        {9, 0.5f, 0.5f, 0.25f, 0.6f, 0.5f, 0.6f},  // IN, rounded
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.output);
        trax_->Output = r.output;
        trax_->Gain = r.gain;
        trax_->Bias = r.bias;
        trax_->Round = r.round;
        other_->Threshold = r.input;
        trax_->out_fn_value = -7;
        EXPECT_NEAR(run(), r.want, 1e-5);
        EXPECT_FLOAT_EQ(trax_->raw_last[0], r.raw);
        EXPECT_FLOAT_EQ(trax_->out_fn_value, -7);
    }
}

TEST_F(Traxs, TextTargetFormatIsOneFloatConversion)
{
    c_connex::connect(other_, row(other_, "Comment"), trax_, nullptr);
    feed("Threshold");
    trax_->Fn = 18;
    other_->Threshold = 0.5f;
    const struct {
        C_PCHAR format, want;
    } rows[] = {{"%.2f", "0.50"}, {"", "0.500000"}, {"v=%.1f", "v=0.5"}, {"%s%n", "0.500000"}, {"%f %f", "0.500000"}};
    for (const auto& r : rows) {
        trax_->Format.set(r.format);
        trax_->compute_fn_1d();
        EXPECT_STREQ(other_->Comment.c_str(), r.want) << r.format;
    }
}

TEST_F(Traxs, SinusFollowsTheClockAndRestartResets)
{
    drive("Offset");
    trax_->Freq = 1;
    clock_time = 100;
    EXPECT_NEAR(run(), 0.5, 1e-6);  // the first advance resets
    clock_time = 100.25;
    EXPECT_NEAR(run(), 1, 1e-6);
    trax_->Fn = 3;
    trax_->Restart_trig = true;
    clock_time = 100.5;
    EXPECT_NEAR(run(), 0, 1e-6);
    EXPECT_FALSE(trax_->Restart_trig);
    // Random: a new draw once per period, held in between.
    trax_->Fn = 11;
    clock_time = 101;
    const FLOAT32 r1 = run();
    clock_time = 101.2;
    EXPECT_EQ(run(), r1);
    clock_time = 102.1;
    EXPECT_NE(run(), r1);
}

TEST_F(Traxs, GroupUpdateRunsOnlyWhileAllowed)
{
    drive("Offset");
    feed("Threshold");
    trax_->Fn = 18;
    other_->Threshold = 0.4f;
    traxs_update_allowed = false;
    group_->update(3, 4);
    EXPECT_EQ(other_->Offset, 0);
    EXPECT_EQ(group_->midi_channel_offset, 0);
    traxs_update_allowed = true;
    group_->update(3, 4);
    EXPECT_FLOAT_EQ(other_->Offset, 0.4f);
    EXPECT_EQ(traxs_midi_control_offset, 4);
    trax_->_active = 0;
    other_->Threshold = 0.9f;
    group_->update(0, 0);
    EXPECT_FLOAT_EQ(other_->Offset, 0.4f);
}

// A Filter setting that is not a number is skipped by the trax at each
// compute, with the averager's message; the filter keeps its factor.
TEST_F(Traxs, NotANumberFilterIsSkippedWithTheAveragersMessage)
{
    drive("Offset");
    feed("Threshold");
    trax_->Filter = 0.25f;
    trax_->compute_fn_1d();
    ASSERT_NE(trax_->history, nullptr);
    EXPECT_FLOAT_EQ(trax_->history->factor, 0.25f);
    trax_->Filter = NAN;
    testing::internal::CaptureStdout();
    trax_->compute_fn_1d();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(trax_->history->factor, 0.25f);
    EXPECT_NE(said.find("c_averager::set_filter_factor_low() Not a number"), std::string::npos) << said;
    trax_->Filter = 0;
}

TEST_F(Traxs, RecordingClosingPairAndDataFile)
{
    drive("Offset");
    feed("Threshold");
    trax_->Fn = 18;
    trax_->Output = 0;
    trax_->record_start();
    trax_time = 1;
    other_->Threshold = 0.2f;
    trax_->compute_fn_1d();
    trax_time = 2;
    other_->Threshold = 0.6f;
    trax_->compute_fn_1d();
    trax_->record_stop();
    ASSERT_EQ(trax_->events_nb, 3);
    EXPECT_FLOAT_EQ(trax_->events[2].time, 10002);
    EXPECT_FLOAT_EQ(trax_->events[2].value, 0.6f);
    EXPECT_EQ(trax_->Output, 5);
    EXPECT_EQ(trax_->events_cursor, 0);

    const qvk_test::case_folder folder("trax_data");
    const std::string base = folder.at("data_test.trax");
    ASSERT_EQ(trax_->save_data(base.c_str()), 0);
    std::ifstream in(base + ".data");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1.000000 0.200000\n2.000000 0.600000\n10002.000000 0.600000\n");
    // A hand-written file of two lines replaces the pairs.
    {
        std::ofstream out(base + ".data");
        out << "0 1\n4 3\n";
    }
    ASSERT_EQ(other_->load_data(base.c_str()), 0);
    ASSERT_EQ(other_->events_nb, 2);
    // Played: the straight line between the pairs, then the last value.
    other_->Fn = 0;
    other_->Output = 5;
    other_->Offset = 0;
    c_connex::connect(trax_, row(trax_, "Limit_max"), other_, nullptr);
    trax_time = 2;
    other_->compute_fn_1d();
    EXPECT_FLOAT_EQ(trax_->Limit_max, 2);
    trax_time = 50;
    other_->compute_fn_1d();
    EXPECT_FLOAT_EQ(trax_->Limit_max, 3);
    EXPECT_EQ(other_->events_cursor, 1);
}

// In a bundle the data file is an entry of the bundle: written into it,
// read back from it (a file of the same name on disk is not the one read),
// and a bundle without the entry leaves the pairs as they were.
TEST_F(Traxs, DataFileIsAnEntryOfTheBundle)
{
    const qvk_test::case_folder folder("trax_data_bundle");
    const std::string base = folder.at("grp.01.trax");
    const o_str bundle(folder.at("grp.qvk_layers_all").c_str());
    ASSERT_TRUE(trax_->events_alloc());
    trax_->events[0] = {1, 0.25f};
    trax_->events[1] = {3, 0.75f};
    trax_->events_nb = 2;
    c_file::open_vfile_save(bundle);
    ASSERT_TRUE(vfile_on);
    EXPECT_EQ(trax_->save_data(base.c_str()), 0);
    c_file::close_vfile();
    EXPECT_FALSE(std::filesystem::exists(base + ".data")) << "written into the bundle";
    std::ofstream(base + ".data") << "9 9\n";

    c_file::open_vfile_load(bundle);
    ASSERT_TRUE(vfile_on);
    EXPECT_EQ(other_->load_data(base.c_str()), 0);
    const std::string other_base = folder.at("grp.02.trax");
    EXPECT_EQ(trax_->load_data(other_base.c_str()), 0);
    c_file::close_vfile();
    ASSERT_EQ(other_->events_nb, 2);
    EXPECT_FLOAT_EQ(other_->events[0].time, 1);
    EXPECT_FLOAT_EQ(other_->events[0].value, 0.25f);
    EXPECT_FLOAT_EQ(other_->events[1].time, 3);
    EXPECT_FLOAT_EQ(other_->events[1].value, 0.75f);
    EXPECT_EQ(trax_->events_nb, 2) << "no entry: the pairs stay";
}

TEST_F(Traxs, SavingSlotsWritesTheirFilesAndRemovesEmptyOnes)
{
    const qvk_test::case_folder folder("traxs_slots");
    const std::filesystem::path dir = folder.path();
    const std::string fname = (dir / "Local Traxs.traxs").string();
    c_traxs* g = new c_traxs("Local Traxs", 32);
    g->get(2)->Fn = 18;
    g->get(5)->Freq = 3;
    for (C_PCHAR n : {"04", "05", "01", "07"})
        std::ofstream(dir / (std::string("Local Traxs.") + n + ".trax")) << "x\n";
    EXPECT_EQ(g->save_do_after(fname.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "Local Traxs.03.trax"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Local Traxs.06.trax"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Local Traxs.04.trax"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Local Traxs.05.trax"));
    // Empty slots outside the used range lose their files too: a deleted
    // trax does not come back on the next load.
    EXPECT_FALSE(std::filesystem::exists(dir / "Local Traxs.01.trax"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Local Traxs.07.trax"));
    delete g;
    c_traxs* h = new c_traxs("Local Traxs", 32);
    EXPECT_EQ(h->load_do_after(fname.c_str()), 0);
    ASSERT_NE(h->find(2), nullptr);
    EXPECT_EQ(h->find(2)->Fn, 18);
    ASSERT_NE(h->find(5), nullptr);
    EXPECT_EQ(h->find(5)->Freq, 3);
    EXPECT_EQ(h->find(4), nullptr);
    EXPECT_STREQ(h->find(5)->get_param_header()->get_name(), "LocT06  None  ");
    // A trax the load made is located by its file's pure name (no folder,
    // no extensions).
    for (INT32 slot : {2, 5}) {
        const c_file_location* where = c_obj_ui::get_file_location(h->find(slot));
        ASSERT_NE(where, nullptr) << "slot " << slot;
        EXPECT_STREQ(where->name.c_str(), "Local Traxs") << "slot " << slot;
        EXPECT_EQ(where->dir.len, 0) << "slot " << slot;
    }
    delete h;
    std::filesystem::remove_all(dir);
}

struct point_case {
    INT32 fn;
    FLOAT32 a[3], b[3];
    FLOAT32 want[3];
};
const point_case point_cases[] = {
    {187, {0.1f, 0.2f, 0.3f}, {9, 9, 9}, {0.1f, 0.2f, 0.3f}},
    {188, {0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0.6f, 0.7f, 0.8f}},
    {189, {0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.35f, 0.4f}},
    {210, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}},
    {210, {0, 1, 0}, {0, 0, 0}, {1.f / 3, 1, 1}},
    {211, {2.f / 3, 1, 1}, {0, 0, 0}, {0, 0, 1}},
    {211, {0.3f, 0, 0.4f}, {0, 0, 0}, {0.4f, 0.4f, 0.4f}},
    {228, {0, 0, 0}, {0, 0, 1}, {0, 0.5f, 0}},
    {228, {0, 0, 0}, {0, 1, 0}, {0.25f, 0.5f, 0}},
    {203, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},  // no motion capture: nothing read
};

TEST_F(Traxs, ThreeComponentTypesWritePoints)
{
    // Target point: other_'s Min, Max, Offset; inputs: its draw colour and
    // its Gain, Bias, Round.
    c_connex::connect(other_, row(other_, "Min"), trax_, nullptr);
    feed("draw_red");
    feed("Gain");
    for (const point_case& c : point_cases) {
        trax_->Fn = c.fn;
        other_->draw_red = c.a[0];
        other_->draw_green = c.a[1];
        other_->draw_blue = c.a[2];
        other_->Gain = c.b[0];
        other_->Bias = c.b[1];
        other_->Round = c.b[2];
        trax_->compute_fn_1d();
        EXPECT_EQ(trax_->dimension, 3);
        EXPECT_NEAR(other_->Min, c.want[0], 1e-5) << "type " << c.fn;
        EXPECT_NEAR(other_->Max, c.want[1], 1e-5) << "type " << c.fn;
        EXPECT_NEAR(other_->Offset, c.want[2], 1e-5) << "type " << c.fn;
    }
    // Selector "-Z" on y; "No" leaves a component alone; Offset is unused.
    trax_->Fn = 187;
    trax_->Offset = 5;
    trax_->out_selector[1] = 6;
    trax_->out_selector[2] = 0;
    other_->draw_red = 0.1f;
    other_->draw_green = 0.2f;
    other_->draw_blue = 0.3f;
    other_->Offset = 7;
    trax_->compute_fn_1d();
    EXPECT_NEAR(other_->Min, 0.1f, 1e-6);
    EXPECT_NEAR(other_->Max, -0.3f, 1e-6);
    EXPECT_EQ(other_->Offset, 7);
}

// The constant points of three-component traxs are shaped as the
// one-component constants are: gain, bias and rounding act on each
// component, and the point is the last raw point.
TEST_F(Traxs, ThreeComponentConstantsAreShaped)
{
    c_connex::connect(other_, row(other_, "Min"), trax_, nullptr);
    trax_->Fn = 187;  // 3D_COPY: never computed below
    const struct {
        INT32 output;
        FLOAT32 gain, bias, round, want, raw;
    } rows[] = {
        {7, 1, 0.5f, 0, 1, 0.5f},            // MIDDLE, gain 1: a step at one half
        {7, 0.5f, 0.25f, 0, 0.25f, 0.5f},    // MIDDLE, bias 0.25
        {8, 0.5f, 0.5f, 0.3f, 0.9f, 1},      // MAX, rounded down to steps of 0.3
        {6, 0.5f, 0.75f, 0, 0, 0},           // MIN stays 0
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.output);
        trax_->Output = r.output;
        trax_->Gain = r.gain;
        trax_->Bias = r.bias;
        trax_->Round = r.round;
        trax_->compute_fn_1d();
        EXPECT_NEAR(other_->Min, r.want, 1e-5);
        EXPECT_NEAR(other_->Max, r.want, 1e-5);
        EXPECT_NEAR(other_->Offset, r.want, 1e-5);
        EXPECT_FLOAT_EQ(trax_->raw_last[1], r.raw);
    }
}

TEST_F(Traxs, ThreeComponentWritesRespectTypeAndLock)
{
    // out_2 of other_ is a locked Fp32 output: written directly, without
    // the locked check; out_selector_0 after it is not a float: nothing is
    // written there.
    c_connex::connect(other_, row(other_, "out_2"), trax_, nullptr);
    c_connex::connect(other_, row(other_, "Limit_max"), trax_, nullptr);
    feed("draw_red");
    trax_->Fn = 187;
    other_->draw_red = 0.5f;
    other_->draw_green = 0.25f;
    other_->draw_blue = 0.125f;
    other_->out_2 = 3;
    other_->out_selector[0] = 1;
    trax_->compute_fn_1d();
    EXPECT_FLOAT_EQ(other_->out_2, 0.5f);
    EXPECT_EQ(other_->out_selector[0], 1);
    // Limit_max, then Filter (float), then Format (text): x and y only.
    EXPECT_FLOAT_EQ(other_->Limit_max, 0.5f);
    EXPECT_FLOAT_EQ(other_->Filter, 0.25f);
    EXPECT_STREQ(other_->Format.c_str(), "%.2f");
}

TEST_F(Traxs, PluggingRefusalsSwapAndDeleteAll)
{
    c_traxs* g = new c_traxs("Local Traxs", 2);
    c_param* locked = row(other_, "out_fn_value");
    EXPECT_EQ(g->plug_out_free(other_, locked), nullptr);
    EXPECT_EQ(g->find(0), nullptr) << "a refused plug makes no trax";
    EXPECT_EQ(g->plug_out(0, other_, row(other_, "In...")), nullptr);
    EXPECT_NE(g->plug_in(0, other_, locked), nullptr) << "a locked parameter may feed a trax";
    c_trax* second = g->plug_out_free(other_, row(other_, "Offset"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, g->find(1));
    EXPECT_EQ(g->plug_out_free(other_, row(other_, "Min")), nullptr) << "no free slot";
    c_trax* first = g->find(0);
    EXPECT_FALSE(g->swap(0, 1));
    EXPECT_FALSE(g->swap(1, 3));
    ASSERT_TRUE(g->swap(1, 2));
    EXPECT_EQ(g->find(0), second);
    EXPECT_EQ(g->find(1), first);
    EXPECT_EQ(second->index, 0);
    EXPECT_STREQ(std::string(second->get_param_header()->get_name()).substr(0, 6).c_str(), "LocT01");
    EXPECT_STREQ(std::string(first->get_param_header()->get_name()).substr(0, 6).c_str(), "LocT02");
    EXPECT_EQ(g->delete_all(), 3);
    EXPECT_EQ(g->find(0), nullptr);
    EXPECT_EQ(g->find(1), nullptr);
    delete g;
}

TEST_F(Traxs, TraxDistanceAndRelativeMidiTypes)
{
    drive("Offset");
    // TRAX: the latest filtered value of slot Control_id - 1; empty slot 0.
    c_trax* third = group_->get(2);
    c_connex::connect(other_, row(other_, "Limit_min"), third, nullptr);
    third->_active = 1;
    third->Output = 8;  // MAX: a constant 1, scaled to 7
    third->Min = 0;
    third->Max = 7;
    third->compute_fn_1d();
    trax_->Fn = 91;
    trax_->Control_id = 3;
    EXPECT_FLOAT_EQ(run(), 7);
    trax_->Control_id = 10;
    EXPECT_EQ(run(), 0);
    // 3D_DISTANCE between two points; one point: its length.
    trax_->Fn = 182;
    feed("draw_red");
    other_->draw_red = 3;
    other_->draw_green = 4;
    other_->draw_blue = 0;
    EXPECT_FLOAT_EQ(run(), 5);
    // MIDI CONTROLLER RELATIVE stays still near 0.5 and moves otherwise.
    static FLOAT32 midi_value;
    midi_value = 0.51f;
    trax_midi_control_read = [](INT32, INT32) { return midi_value; };
    trax_->Fn = 94;
    trax_->Freq = 1;
    c_connex::remove(trax_->get_param_header()->more->outs->front());
    clock_time = 10;
    const FLOAT32 start = run();
    clock_time = 11;
    EXPECT_FLOAT_EQ(run(), start);
    midi_value = 1;
    clock_time = 12;
    EXPECT_NEAR(run(), start + 0.48 * 2.0408163, 1e-5);
    EXPECT_EQ(trax_->Freq, 1);
    trax_midi_control_read = nullptr;
}

TEST_F(Traxs, HeaderNameCountsAndDescription)
{
    drive("Offset");
    feed("Threshold");
    trax_->update_param_header();
    EXPECT_STREQ(trax_->get_param_header()->get_name(), "LocT01 i01o01 SINUS");
    const struct {
        INT32 fn, output, net;
        C_PCHAR want;
    } rows[] = {
        {21, 5, 0, "INTERPOLATE(0)"},        {56, 5, 0, "INSIDE_FREQ_PHASE_LINEAR(0,0)"},
        {76, 1, 0, "THRESHOLD VALUE(1)"},    {92, 5, 1, "S MIDI CONTROLLER(1,1)"},
        {105, 7, 3, "MS MIDDLE ALPHABET_ONE(A)"}, {65, 5, 0, "NAME_REAL_SET \"\""},
    };
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Output = r.output;
        trax_->net_out = r.net;
        o_str d;
        trax_->make_description(d);
        EXPECT_STREQ(d.c_str(), r.want) << r.fn;
    }
}

// The refresh before the list is shown puts the description on the What...
// row, without the control characters a Name may carry.
// The group's list shows each trax under the row of its slot: the row takes
// the trax's refreshed header name and opens the trax; an empty slot's row
// keeps its number and opens nothing.
TEST_F(Traxs, GroupRowsShowTheirTraxs)
{
    drive("Offset");
    group_->param_update_flags();
    struct row_case {
        INT32 slot;
        c_obj_ui* trax;
    };
    const row_case rows[] = {{0, trax_}, {1, other_}, {2, nullptr}, {31, nullptr}};
    for (const row_case& r : rows) {
        SCOPED_TRACE(r.slot);
        const c_param* p = group_->_params.get_param(r.slot);
        ASSERT_NE(p, nullptr);
        if (r.trax) {
            EXPECT_STREQ(p->get_name(), r.trax->get_param_header()->get_name());
        } else {
            char name[16];
            std::snprintf(name, sizeof name, "T%02d", r.slot + 1);
            EXPECT_STREQ(p->get_name(), name);
        }
        EXPECT_EQ(p->more ? p->more->get_attached_obj() : nullptr, r.trax);
    }
    // The driving trax's name counts its target, refreshed through the group.
    EXPECT_NE(std::string(group_->_params.get_param(0)->get_name()).find("o01"), std::string::npos);
    // A swap takes the rows along at once (slots count from 1, as the rows
    // after the header), saying nothing; the next refresh names them again.
    const std::string first_row = group_->_params.get_param(0)->get_name();
    print_probe probe;
    ASSERT_TRUE(group_->swap(1, 3));
    for (const std::string& line : probe.lines())
        ADD_FAILURE() << "said: " << line;
    // The row's own name and its link go along; the table's name stays.
    EXPECT_EQ(group_->_params.get_param(2)->get_name(), first_row);
    EXPECT_EQ(group_->_params.get_param(2)->more ? group_->_params.get_param(2)->more->get_attached_obj() : nullptr,
              trax_);
    EXPECT_STREQ(group_->_params.get_param(0)->get_name(), "T01");
    EXPECT_STREQ(group_->_params.get_param(1)->get_name(), other_->get_param_header()->get_name());
    group_->param_update_flags();
    EXPECT_STREQ(group_->_params.get_param(2)->get_name(), trax_->get_param_header()->get_name());
    EXPECT_STREQ(group_->_params.get_param(0)->get_name(), "T01");
    EXPECT_EQ(group_->_params.get_param(2)->more->get_attached_obj(), trax_);
}

// The row of a slot shows its trax: the header's type, the header's own
// connection lists (a connection made later shows without a refresh) and
// the value the header shows; once the trax is destroyed the row has its
// own again, and the next refresh leaves it a bare "T" row.
TEST_F(Traxs, GroupRowShowsTheTraxConnectionsAndValue)
{
    drive("Offset");
    other_->Offset = 0.375f;
    group_->param_update_flags();
    c_param* header = trax_->get_param_header();
    c_param* p = group_->_params.get_param(0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->more, nullptr);
    EXPECT_EQ(p->get_type(), static_cast<UINT32>(param_type::Fp32));
    EXPECT_FALSE(p->is_saved());
    EXPECT_EQ(p->more->ins, header->more->ins);
    EXPECT_EQ(p->more->outs, header->more->outs);
    ASSERT_NE(p->more->ins, nullptr);
    EXPECT_EQ(p->more->ins->size(), 1u);
    EXPECT_FLOAT_EQ(p->get_value_as_real(), 0.375f);
    other_->Offset = -2.5f;
    EXPECT_FLOAT_EQ(p->get_value_as_real(), -2.5f);
    feed("Gain");
    EXPECT_EQ(p->more->outs->size(), 1u);
    EXPECT_TRUE(p->is_connex_elsewhere());
    // An empty slot's row shows nothing of anyone's.
    const c_param* empty = group_->_params.get_param(2);
    EXPECT_EQ(empty->value, nullptr);
    EXPECT_FALSE(empty->is_connex_elsewhere());

    // The trax goes: the row keeps no list of it (a read of the freed lists
    // would show under the address checker).
    delete trax_;
    trax_ = nullptr;
    EXPECT_FALSE(p->is_connex_elsewhere());
    EXPECT_TRUE(p->more->ins == nullptr || p->more->ins->empty());
    EXPECT_TRUE(p->more->outs == nullptr || p->more->outs->empty());
    group_->param_update_flags();
    EXPECT_STREQ(p->get_name(), "T01");
    EXPECT_EQ(p->get_type(), static_cast<UINT32>(param_type::None));
    EXPECT_EQ(p->value, nullptr);
    EXPECT_FALSE(p->is_saved());
    // The other trax's row still shows its own.
    EXPECT_EQ(group_->_params.get_param(1)->more->ins, other_->get_param_header()->more->ins);
}

TEST_F(Traxs, WhatRowShowsTheDescription)
{
    c_param* what = row(trax_, "What...");
    ASSERT_NE(what, nullptr);
    const struct {
        INT32 fn;
        C_PCHAR name, want;
    } rows[] = {{2, "", "SINUS"}, {65, "a\tb\nc", "NAME_REAL_SET \"abc\""}, {157, "host", "MACHINE_EQUAL_NAME(host)"}};
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Name.set(r.name);
        trax_->param_update_flags();
        EXPECT_STREQ(what->get_comment() ? what->get_comment() : "", r.want) << r.fn;
    }
}

TEST_F(Traxs, HeaderMirrorsTheFirstDrivenParameter)
{
    c_param* header = trax_->get_param_header();
    trax_->update_param_header();
    EXPECT_EQ(header->get_type(), static_cast<UINT32>(param_type::None));
    EXPECT_EQ(header->value, nullptr);
    // Each step leaves the first driven parameter named; its value storage,
    // type and numbers show in the header.
    const struct {
        C_PCHAR plug, unplug, first;
        UINT32 type;
        FLOAT32 min, max;
    } rows[] = {
        {"Offset", nullptr, "Offset", param_type::Fp32, -3.4028235e38f, 3.4028235e38f},
        {"Limit", nullptr, "Offset", param_type::Fp32, -3.4028235e38f, 3.4028235e38f},
        {nullptr, "Offset", "Limit", param_type::Symbolic, 0, 7},
        {"Gain", "Limit", "Gain", param_type::Fp32, 0, 1},
        {nullptr, "Gain", nullptr, param_type::None, 0, 0},
    };
    for (const auto& r : rows) {
        if (r.plug)
            drive(r.plug);
        if (r.unplug) {
            c_param* p = row(other_, r.unplug);
            c_connex* found = nullptr;
            for (c_connex* c : *header->more->ins)
                if (c->param == p)
                    found = c;
            ASSERT_NE(found, nullptr) << r.unplug;
            c_connex::remove(found);
        }
        trax_->update_param_header();
        EXPECT_EQ(header->get_type(), r.type) << (r.plug ? r.plug : r.unplug);
        if (r.first == nullptr) {
            EXPECT_EQ(header->storage(), nullptr);
            EXPECT_EQ(std::string(header->get_name()).substr(0, 14), "LocT01        ");
            continue;
        }
        EXPECT_EQ(header->storage(), row(other_, r.first)->storage());
        EXPECT_FLOAT_EQ(header->data->min, r.min);
        EXPECT_FLOAT_EQ(header->data->max, r.max);
    }
    // The value read through the header is the driven one.
    drive("Offset");
    other_->Offset = 0.375f;
    trax_->update_param_header();
    EXPECT_FLOAT_EQ(header->get_value_as_real(), 0.375f);
    EXPECT_NE(std::string(header->get_name()).find("o01"), std::string::npos) << header->get_name();
    // A driven object that goes away takes the mirror with it.
    c_trax* gone = c_obj_ui::obj_new<c_trax>(group_);
    ASSERT_NE(gone, nullptr);
    c_connex::remove(header->more->ins->front());
    c_connex::connect(gone, row(gone, "Max"), trax_, nullptr);
    trax_->update_param_header();
    EXPECT_EQ(header->storage(), row(gone, "Max")->storage());
    delete gone;
    EXPECT_EQ(header->storage(), nullptr);
    EXPECT_EQ(header->get_type(), static_cast<UINT32>(param_type::None));
    // The trax class's own description is left alone.
    EXPECT_EQ(group_->get(2)->get_param_header()->get_type(), static_cast<UINT32>(param_type::None));
}

TEST_F(Traxs, KeyboardModifierTypes)
{
    drive("Offset");
    const struct {
        INT32 fn;
        UINT32 keys;
        FLOAT32 want;
    } rows[] = {{113, 2, 1}, {113, 5, 0}, {114, 4, 1}, {114, 3, 0}, {115, 1, 1}, {115, 6, 0}};
    for (const auto& r : rows) {
        key_modifiers = r.keys;
        trax_->Fn = r.fn;
        EXPECT_EQ(run(), r.want) << r.fn << " keys " << r.keys;
    }
    key_modifiers = 0;
}

TEST_F(Traxs, TimeTextAndMidiInputTypes)
{
    // TIME with "mm:ss" at phase 125 writes the text 02:05.
    c_connex::connect(other_, row(other_, "Comment"), trax_, nullptr);
    drive("Offset");
    trax_->Fn = 120;
    trax_->Format.set("mm:ss");
    trax_->Freq = 0;
    trax_->Phase = 125;
    trax_->compute_fn_1d();
    EXPECT_STREQ(other_->Comment.c_str(), "02:05");
    EXPECT_EQ(other_->Offset, 0);
    EXPECT_EQ(trax_->out_0, 0);
    // MIDI controller reads, with and without the group's offsets; no
    // source gives 0.
    trax_->Format.set("%.2f");
    trax_midi_control_read = [](INT32 channel, INT32 control) { return channel * 0.01f + control * 0.0001f; };
    trax_->Fn = 92;
    trax_->Channel = 2;
    trax_->Control_id = 5;
    traxs_midi_channel_offset = 1;
    traxs_midi_control_offset = 10;
    EXPECT_NEAR(run(), 0.03f + 0.0015f, 1e-6);
    trax_->Fn = 93;
    EXPECT_NEAR(run(), 0.02f + 0.0005f, 1e-6);
    trax_midi_control_read = nullptr;
    EXPECT_EQ(run(), 0);
    traxs_midi_channel_offset = traxs_midi_control_offset = 0;
    // The MIDI output gets the channel, control and output value.
    static INT32 sent[3];
    trax_midi_send = [](INT32 channel, INT32 control, FLOAT32 value) {
        sent[0] = channel;
        sent[1] = control;
        sent[2] = static_cast<INT32>(value * 100);
    };
    trax_->Fn = 18;
    trax_->max_out = 1;
    trax_->max_channel_id = 3;
    trax_->max_control_id = 9;
    feed("Threshold");
    other_->Threshold = 0.5f;
    run();
    trax_midi_send = nullptr;
    EXPECT_EQ(sent[0], 3);
    EXPECT_EQ(sent[1], 9);
    EXPECT_EQ(sent[2], 50);
}

}  // namespace

// After the tree headers: the X headers define None and Bool.
#include "draw/feedback_capture.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// A trax's symbol in the cell drawing is a flat box: side s, height s / 10,
// centred on the origin; a group's is a cube of side s.
TEST_F(Traxs, CellSymbolIsAFlatBox)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_avoid = GOL::vertex_call_avoid;
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    GOL::state_cache.vertex_array = true;
    struct cell_case {
        FLOAT32 size;
        bool arrays;  // through vertex arrays, else one vertex a call
        bool group;   // the group's symbol, else the trax's
    };
    const cell_case cases[] = {{2.f, true, false}, {1.f, false, false}, {3.5f, true, false},
                               {3.5f, false, false}, {2.f, true, true},  {3.5f, false, true}};
    for (const cell_case& c : cases) {
        const FLOAT32 size = c.size;
        GOL::vertex_call_avoid = c.arrays;
        c_obj_ui* obj = c.group ? static_cast<c_obj_ui*>(group_) : trax_;
        const std::vector<fb_prim> prims = feedback_capture([&] { obj->draw_cell(size); });
        ASSERT_FALSE(prims.empty()) << "size " << size;
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (const fb_prim& p : prims)
            for (const fb_vertex& v : p.v) {
                const float xyz[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; k++) {
                    lo[k] = std::min(lo[k], xyz[k]);
                    hi[k] = std::max(hi[k], xyz[k]);
                }
            }
        const float want[3] = {size / 2, c.group ? size / 2 : size / 20, size / 2};
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(hi[k], want[k], 1e-3) << "size " << size << " axis " << k << " group " << c.group;
            EXPECT_NEAR(lo[k], -want[k], 1e-3) << "size " << size << " axis " << k << " group " << c.group;
        }
    }
    GOL::vertex_call_avoid = saved_avoid;
    qgl::glDisableClientState(GL_VERTEX_ARRAY);
    GOL::state_cache.vertex_array = false;
}

}  // namespace

// A group's update and a camera's update are each one profiling range
// (none for a group while the trax updates are not allowed).
TEST_F(Traxs, UpdatesAreProfilingRanges)
{
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    spy::update_switches();
    c_quorvelcam cam;
    const struct {
        C_PCHAR range;
        bool allowed;
        std::function<void()> work;
    } rows[] = {
        {"traxs::update", true, [this] { group_->update(0, 0); }},
        {"traxs::update", false, [this] { group_->update(0, 0); }},
        {"quorvelcam::update()", true, [&cam] { cam.update_view(0); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.range) + (r.allowed ? "" : " not allowed"));
        fake_calls.clear();
        traxs_update_allowed = r.allowed;
        r.work();
        traxs_update_allowed = true;
        const auto pushes = std::count_if(fake_calls.begin(), fake_calls.end(),
                                          [&](const fake_call& c) { return c.kind == 'P' && c.message == r.range; });
        const auto pops = std::count_if(fake_calls.begin(), fake_calls.end(), [](const fake_call& c) { return c.kind == 'p'; });
        EXPECT_EQ(pushes, r.allowed ? 1 : 0);
        EXPECT_EQ(pops, static_cast<long>(std::count_if(fake_calls.begin(), fake_calls.end(),
                                                        [](const fake_call& c) { return c.kind == 'P'; })));
    }
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
}

// The layers group, the module being loaded and the current module, deleted
// (a load's script may delete them), read as none: a trax file read after
// finds no local or module group of a deleted object.
TEST_F(Traxs, AnObjectBeingLoadedDeletedReadsAsNone)
{
    const struct {
        const char* name;
        decltype(module_current)* global;
    } globals[] = {
        {"layers_being_loaded", &layers_being_loaded},
        {"module_being_loaded", &module_being_loaded},
        {"module_current", &module_current},
    };
    for (const auto& c : globals) {
        c_obj_ui* const saved = *c.global;
        c_obj_ui* obj = c_obj_ui::obj_new<c_traxs>(app_);
        ASSERT_NE(obj, nullptr) << c.name;
        *c.global = obj;
        delete obj;
        EXPECT_EQ(*c.global, nullptr) << c.name;
        *c.global = saved;
    }
}

TEST_F(Traxs, SetNbSizesTheGroupOnce)
{
    print_probe probe;
    // The same count again: nothing.
    group_->set_nb(32);
    EXPECT_EQ(probe.count("set_nb should not be called this way for now"), 0);
    // Another count: said, and the slots, rows and traxs stay.
    group_->set_nb(8);
    EXPECT_EQ(probe.count("c_obj_ui_array_pt<class c_trax>::set_nb() set_nb should not be called this way for now"), 1);
    EXPECT_EQ(group_->get_nb(), 32);
    EXPECT_EQ(group_->_params.nb, 32);
    EXPECT_EQ(group_->find(0), trax_);
    EXPECT_EQ(group_->find(1), other_);

    // A group made without slots is sized by its first set_nb, its rows
    // named from the shared table.
    c_traxs* g = new c_traxs("Module Traxs", 0);
    EXPECT_EQ(g->get_nb(), 0);
    g->set_nb(40);
    EXPECT_EQ(g->get_nb(), 40);
    EXPECT_EQ(g->_params.nb, 40);
    ASSERT_NE(g->_params.get_param(39), nullptr);
    EXPECT_STREQ(g->_params.get_param(39)->get_name(), "T40");
    delete g;
}

// Disconnecting a group unplugs what its traxs drive and keeps what feeds
// them.
TEST_F(Traxs, UnplugAllLeavesWhatFeedsTheTraxs)
{
    // The other end is a trax of another group, which stays as it is.
    c_traxs* elsewhere = new c_traxs("Module Traxs", 2);
    c_trax* outside = elsewhere->get(0);
    ASSERT_NE(outside, nullptr);
    c_param* driven = row(outside, "Offset");
    c_param* feeding = row(outside, "Min");
    c_connex::connect(outside, driven, trax_, nullptr);
    c_connex::connect(trax_, nullptr, outside, feeding);
    // A row's own lists: what drives it, what it feeds.
    auto plugged = [](const c_param* p, bool driven_list) -> size_t {
        if (p == nullptr || p->more == nullptr)
            return 0;
        const std::vector<c_connex*>* list = driven_list ? p->more->outs : p->more->ins;
        return list ? list->size() : 0;
    };
    ASSERT_EQ(plugged(driven, true), 1u);
    ASSERT_EQ(plugged(feeding, false), 1u);
    group_->unplug_all();
    EXPECT_EQ(plugged(driven, true), 0u) << "what the trax drives is unplugged";
    EXPECT_EQ(plugged(feeding, false), 1u) << "what feeds the trax stays";
    delete elsewhere;
}
