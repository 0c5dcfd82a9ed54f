// The data-driven deformers: the water simulation (its grid, picture, drops
// and one step per clock time), the function deformer over the current
// image-from-functions module, the sound-data frames and their layout, the
// image deformer's sampling spots and modes, and the periodic curves; for
// the kinds that may split, the same bytes with the node's workers or not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/parallel.h"
#include "base/print_probe.h"
#include "bdd/deformer/def_curve.h"
#include "bdd/deformer/def_data.h"
#include "bdd/deformer/def_fn.h"
#include "bdd/deformer/def_image.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_water.h"
#include "bdd/image/bdd_img_proc.h"
#include "bdd/img_bank.h"
#include "draw/sin_table.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// Absolute tolerance for moves that come out of sampled heights or curve values. Coordinates that
// must stay untouched are compared exactly instead, with EXPECT_EQ or memcmp.
constexpr double TOL = 1e-4;

// The current index is pinned to 0, so the tests reach the pictures by slot number alone and no
// outside state can shift which slot is meant.
class c_kinds_test_bank : public c_bind_img<c_img_2d> {
public:
    c_kinds_test_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// Sets _active by hand on a directly constructed object. The caller gets a raw pointer and must
// pass it to a unique_ptr or insert it into a node.
template <class T>
T* made()
{
    T* d = new T();
    d->_active = 1;
    return d;
}

// A fresh model, a bank of 16 slots as the modules' bank, the clock and the
// shared drop put back after each case.
class DeformerDataKinds : public object_model_test {
protected:
    // The clock values are saved before they are overwritten, and the drop state is reset because
    // it is static and would carry over from an earlier case. The start values 10 and 9.99 give
    // the first frame the same 0.01 step that next_frame() uses by default.
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_now = clock_time, saved_last = time_last;
        bank = std::make_unique<c_kinds_test_bank>();
        bdd_img_bank = bank.get();
        c_def_water::drop_reset();
        clock_time = 10, time_last = 9.99;
    }
    // The global pointers are cleared before the bank is destroyed, so nothing is left pointing at
    // a freed bank. The base fixture goes down last, mirroring SetUp.
    void TearDown() override
    {
        c_def_water::drop_reset();
        bdd_img_proc_cur = nullptr;
        bdd_img_bank = nullptr;
        bank.reset();
        clock_time = saved_now, time_last = saved_last;
        object_model_test::TearDown();
    }
    // Slot `slot` holds a width x height "RGB Int8" picture of fill(x, y).
    c_img_2d* put(INT32 slot, INT32 width, INT32 height, const std::function<void(INT32, INT32, UINT8*)>& fill)
    {
        // Rows are addressed through stride, not width x 3, because a row may be padded. The
        // pixels are written directly into data, so the picture has to be declared filled and
        // stamped by hand afterwards.
        c_img_2d* image = bank->get_img(slot);
        EXPECT_EQ(0, image->set_format_and_alloc(width, height, qvk::RGB_INT8, "test"));
        for (INT32 y = 0; y < height; y++)
            for (INT32 x = 0; x < width; x++)
                fill(x, y, image->data + static_cast<size_t>(y) * image->stride + 3 * static_cast<size_t>(x));
        image->no_data = 0;
        image->stamp();
        return image;
    }
    c_img_2d* put_grey(INT32 slot, INT32 size, UINT8 grey)
    {
        return put(slot, size, size, [grey](INT32, INT32, UINT8* p) { p[0] = p[1] = p[2] = grey; });
    }
    // The next frame of the program clock.
    void next_frame(double step = 0.01)
    {
        // The old clock value must be kept before the clock moves: time_last is then exactly one
        // step behind, and that difference is the step that decides whether a drop starts.
        time_last = clock_time;
        clock_time += step;
    }
    std::unique_ptr<c_kinds_test_bank> bank;
    double saved_now = 0, saved_last = 0;
};

// Copies the input into the output first, so a coordinate the deformer leaves alone compares equal
// to the input. This can not tell "not written" from "written unchanged"; the tests that need that
// difference call apply() directly on an output filled with a marker value.
void apply_one(c_deformer& d, const FLOAT32 in[3], FLOAT32 out[3])
{
    std::memcpy(out, in, 3 * sizeof(FLOAT32));
    d.apply(in, out, 1);
}

// ------------------------------------------------------------------ water

c_def_water* white_water(INT32 size)
{
    // Slot 1 receives the picture and the source stays at its default, which the tests fill
    // through slot 0. The caller owns the result.
    auto* d = made<c_def_water>();
    d->size_x = d->size_y = size;
    d->image_dst = 1;
    d->axe_src = 2;  // the grid over (x, y)
    return d;
}

}  // namespace

TEST_F(DeformerDataKinds, WaterWithoutImageIsNotReadyAndWritesNothing)
{
    std::unique_ptr<c_def_water> d(made<c_def_water>());
    d->update();
    EXPECT_FALSE(d->ready);
    const FLOAT32 src[3] = {0.1f, 0.2f, 0.3f};
    FLOAT32 dst[3] = {7, 7, 7};
    d->apply(src, dst, 1);
    EXPECT_EQ(dst[0], 7.f);
    EXPECT_EQ(d->cur, nullptr) << "no grid without a source";
    // No bank at all: the same.
    bdd_img_bank = nullptr;
    // The deformer must look at the global bank pointer again on each update, because here the
    // bank disappears between two updates of the same object.
    d->update();
    EXPECT_FALSE(d->ready);
}

TEST_F(DeformerDataKinds, WaterWhiteImageFillsTheGridAndThePicture)
{
    put_grey(0, 16, 255);
    // The destination holds older bytes, which the border keeps.
    put(1, 16, 16, [](INT32, INT32, UINT8* p) { p[0] = p[1] = p[2] = 7; });
    c_img_2d* picture = bank->get_img(1);
    const UINT32 id_before = picture->unique_id;
    std::unique_ptr<c_def_water> d(white_water(16));
    d->update();
    ASSERT_TRUE(d->ready);
    FLOAT32 pts[3] = {0, 0, 0};
    // The grid steps and the picture is written inside apply(), not update(), so one point has to
    // be pushed through before the heights can be read. Source and destination are the same array
    // here, which the call has to allow.
    d->apply(pts, pts, 1);
    for (INT32 y = 0; y < 16; y++)
        for (INT32 x = 0; x < 16; x++) {
            // The outermost ring of cells is never fed by the image: on a 16 x 16 grid only 1 to
            // 14 take the white height 1, and 0 and 15 stay at 0.
            const bool inner = x >= 1 && x <= 14 && y >= 1 && y <= 14;
            EXPECT_EQ(d->height_at(x, y), inner ? 1.0f : 0.0f) << x << "," << y;
        }
    ASSERT_EQ(picture->format, qvk::RGB_INT8);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->height, 16);
    EXPECT_NE(picture->unique_id, id_before) << "the picture is marked changed";
    for (INT32 y = 0; y < 16; y++)
        for (INT32 x = 0; x < 16; x++) {
            const UINT8* p = picture->data + static_cast<size_t>(y) * picture->stride + 3 * static_cast<size_t>(x);
            if (x == 0 || y == 0 || x == 15 || y == 15) {
                EXPECT_EQ(p[0], 7) << "border unwritten " << x << "," << y;
                EXPECT_EQ(p[2], 7) << "border unwritten " << x << "," << y;
            } else if (x >= 2 && x <= 13 && y >= 2 && y <= 13) {
                // Cells 2 to 13 have equal heights all round, so both slopes are 0 and are stored
                // as the middle value 128, with blue at full 255.
                EXPECT_EQ(p[0], 128) << x << "," << y;
                EXPECT_EQ(p[1], 128) << x << "," << y;
                EXPECT_EQ(p[2], 255) << x << "," << y;
            } else if (x == 14 && y < 14) {
                // Column 14 has the border height 0 on its right, so red drops from 128 to 64. The
                // corner cell (14, 14) is left out of this check.
                EXPECT_EQ(p[0], 64) << "the gradient to the border " << y;
            }
        }
    EXPECT_EQ(d->out_field_min, 0.f) << "dampening 1: every propagated height is 0";
    EXPECT_EQ(d->out_field_max, 0.f);
}

TEST_F(DeformerDataKinds, WaterMovesCopiesAndRestarts)
{
    put_grey(0, 16, 255);
    std::unique_ptr<c_def_water> d(white_water(16));
    // strenght 0: an exact copy while the grid steps.
    const FLOAT32 src[6] = {0.1f, 0.2f, 0.3f, -2, 5, 1};
    FLOAT32 dst[6] = {};
    d->update();
    d->apply(src, dst, 2);
    EXPECT_EQ(std::memcmp(src, dst, sizeof src), 0);
    // The id is taken after the first apply, so the comparison below sees only the second frame.
    // The clock must move in between, since the grid steps once per clock time.
    const UINT32 id = bank->get_img(1)->unique_id;
    next_frame();
    d->update();
    d->apply(src, dst, 2);
    EXPECT_NE(bank->get_img(1)->unique_id, id) << "the grid steps with strenght 0";

    struct move_case {
        const char* what;
        FLOAT32 in[3];
        FLOAT32 strenght, offset;
        INT32 axe_dst;
        FLOAT32 want;  // the moved coordinate
    };
    // The x coordinate maps to tu = (x + 4) / 8: 0 gives 0.5, 4 gives 1, -4 gives 0, and 6 gives
    // 1.25, which wraps to 0.25. With strenght 255 a point moves by the height itself, which is 1
    // in the inner cells and 0 on the border, and offset is added on top. So tu = 1 with offset
    // 0.25 moves by 0 + 0.25.
    const move_case cases[] = {
        {"centre cell", {0, 0, 3}, 255, 0, 1, 1},
        {"offset added", {0, 0, 3}, 255, 0.5f, 1, 1.5f},
        {"along z", {0, 0, 3}, 255, 0, 2, 1},
        {"tu = 1 samples the last column (border, 0)", {4, 0, 0}, 255, 0.25f, 1, 0.25f},
        {"tu = 1.25 samples as 0.25", {6, 0, 0}, 255, 0, 1, 1},
        {"the left border", {-4, 0, 0}, 255, 0, 1, 0},
    };
    for (const move_case& c : cases) {
        // These settings change without a new update or clock step, so they must be read at apply
        // time, and all rows sample the same grid.
        d->strenght = c.strenght, d->offset = c.offset, d->axe_dst = c.axe_dst;
        FLOAT32 out[3];
        apply_one(*d, c.in, out);
        EXPECT_NEAR(out[c.axe_dst], c.in[c.axe_dst] + c.want, TOL) << c.what;
        for (INT32 k = 0; k < 3; k++) {
            if (k == c.axe_dst)
                continue;
            EXPECT_EQ(out[k], c.in[k]) << c.what;
        }
    }
    // Gradient: the grid steps, no point is written.
    d->Gradient = true;
    FLOAT32 kept[3] = {9, 9, 9};
    next_frame();
    d->update();
    d->apply(src, kept, 1);
    EXPECT_EQ(kept[0], 9.f);
    d->Gradient = false;

    // restart_trig: every height 0 (dampening 2 would otherwise carry the
    // old heights on), and the trigger reads 0 after.
    d->update_img = false, d->dampening = 2;
    d->restart_trig = true;
    next_frame();
    d->update();
    d->apply(src, dst, 2);
    EXPECT_FALSE(d->restart_trig);
    for (INT32 y = 0; y < 16; y++)
        for (INT32 x = 0; x < 16; x++)
            ASSERT_EQ(d->height_at(x, y), 0.f) << x << "," << y;
    // The same without the trigger keeps a trace of the white frames.
    std::unique_ptr<c_def_water> e(white_water(16));
    for (int f = 0; f < 2; f++) {
        next_frame();
        e->update();
        e->apply(src, dst, 2);
    }
    e->update_img = false, e->dampening = 2;
    next_frame();
    e->update();
    e->apply(src, dst, 2);
    EXPECT_NE(e->height_at(8, 8), 0.f);
}

TEST_F(DeformerDataKinds, WaterDropsFromTheSharedGenerator)
{
    // A black source adds no height, so whatever shows up in the grid comes from the drop.
    put_grey(0, 8, 0);
    struct drop_case {
        double step;
        bool starts;
    };
    // The first draw is 621621 / (2^32 - 1) = 0.0001447: a drop starts when
    // drop_by_sec x step is above it.
    for (const drop_case& c : {drop_case{0.0001, false}, drop_case{0.01, true}}) {
        // Generator, phase and cell are static and shared by the deformers, so each row resets
        // them. Without this the second row would compare against the second draw instead of the
        // first.
        c_def_water::drop_reset();
        std::unique_ptr<c_def_water> d(made<c_def_water>());
        d->drop = true, d->update_img = false, d->image_dst = 1, d->axe_src = 2;
        next_frame(c.step);
        d->update();
        FLOAT32 p[3] = {0, 0, 0};
        d->apply(p, p, 1);
        EXPECT_EQ(c_def_water::drop_phase > 0, c.starts) << c.step;
        if (!c.starts) {
            EXPECT_EQ(c_def_water::drop_rand.state, 621621u) << "one draw";
            continue;
        }
        // The cell is stored as row x width + column on the default 128 wide grid: 37 x 128 + 83 =
        // 4819, which is read back below as height_at(83, 37).
        EXPECT_EQ(c_def_water::drop_cell, 37 * 128 + 83);
        EXPECT_EQ(d->height_at(83, 37), 0.f) << "written from the next step on";
        next_frame(0.01);
        d->update();
        d->apply(p, p, 1);
        // One 0.01 step after the start the phase reads 0.49, and the height is the sine of that
        // part of a turn, about 0.063.
        EXPECT_NEAR(d->height_at(83, 37), sin_turn(0.49), 1e-5);
        EXPECT_NEAR(c_def_water::drop_phase, 0.49f, 1e-6);
        // A second apply in the same frame (a node on two layers): no step,
        // the drop does not advance, the points move by the same grid.
        d->strenght = 255;
        // The middle of cell (83, 37) in point space. The grid spans -4 to 4 over 128 cells, so
        // one cell is 1/16 wide and column 83 is centred at 83.5 / 16 - 4 = 1.21875.
        const FLOAT32 at[3] = {83.5f / 16 - 4, 37.5f / 16 - 4, 0};
        FLOAT32 first[3], second[3];
        apply_one(*d, at, first);
        apply_one(*d, at, second);
        EXPECT_NEAR(c_def_water::drop_phase, 0.49f, 1e-6);
        EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
        EXPECT_NEAR(first[1], at[1] + sin_turn(0.49), 1e-5);
        // A grid that can not hold the shared cell leaves it alone.
        d->size_x = d->size_y = 8;
        next_frame(0.01);
        d->update();
        d->apply(p, p, 1);
        EXPECT_EQ(d->width, 8);
        for (INT32 y = 0; y < 8; y++)
            for (INT32 x = 0; x < 8; x++)
                EXPECT_EQ(d->height_at(x, y), 0.f);
    }
}

TEST_F(DeformerDataKinds, WaterRefusesGridsItCanNotHoldAndNeverSplits)
{
    put_grey(0, 8, 255);
    std::unique_ptr<c_def_water> d(made<c_def_water>());
    // 1048576 squared is 2^40 cells, more than a 32-bit count can hold, so the refusal has to come
    // in update(), before any grid is sized. The probe is created first so that it catches the
    // printed line.
    d->size_x = d->size_y = 1048576;
    print_probe probe;
    d->update();
    EXPECT_FALSE(d->ready);
    EXPECT_TRUE(probe.has("can not be held"));
    c_def_node node;
    c_def_water* w = made<c_def_water>();
    node.insert_deformer(0, w);
    node.update();
    ASSERT_TRUE(node.ready);
    const bool saved = use_parallel;
    use_parallel = true;
    // The other data kinds do split at this same count of 1003 points in SplitGivesTheSameBytes.
    // Water may not, because its apply() also steps the grid and the shared drop. The global flag
    // is put back by hand, as the fixture does not save it.
    EXPECT_FALSE(node.splits(1003));
    use_parallel = saved;
}

// --------------------------------------------------------------- function

TEST_F(DeformerDataKinds, FunctionFollowsTheCurrentModule)
{
    std::unique_ptr<c_def_fn> d(made<c_def_fn>());
    d->strenght = 2, d->freq = 3, d->axe_dst = 2;
    d->update();
    ASSERT_TRUE(d->ready);
    const FLOAT32 p[3] = {0.3f, -0.2f, 0.7f};
    FLOAT32 out[3] = {5, 5, 5};
    {
        // The probe lives in its own block, so it sees just the two calls made without a module.
        // Two applies must give one printed line, and the marker value 5 shows that dst was not
        // written.
        print_probe probe;
        d->apply(p, out, 1);
        d->apply(p, out, 1);
        EXPECT_EQ(out[0], 5.f) << "no module: dst untouched";
        EXPECT_EQ(probe.count("bdd_img_proc_cur is NULL in c_def_fn::apply()"), 1) << "once, then counted";
    }
    c_bdd_img_proc* proc = c_obj_ui::obj_new<c_bdd_img_proc>(nullptr);
    proc->_active = 1;
    proc->update();
    ASSERT_EQ(bdd_img_proc_cur, proc);
    // The module becomes the current one through its own update, so the deformer has to be updated
    // after it to pick up the link that is checked at the end.
    d->update();
    // freq scales the point before sampling: with freq 3, (0.3, -0.2, 0.7) is looked up at (0.9,
    // -0.6, 2.1). The expected value comes from the same get_value_at(), so the test pins the
    // spot, the strenght factor and the axis, not the pattern itself.
    const FLOAT32 q[3] = {3 * p[0], 3 * p[1], 3 * p[2]};
    const FLOAT32 v = c_bdd_img_proc::get_value_at(q);
    apply_one(*d, p, out);
    EXPECT_EQ(out[0], p[0]);
    EXPECT_EQ(out[1], p[1]);
    EXPECT_FLOAT_EQ(out[2], p[2] + 2 * v);
    // The mix differs from point to point, so the sample spot shows.
    const FLOAT32 far[3] = {4.1f, 2.3f, -1.7f};
    FLOAT32 out_far[3];
    apply_one(*d, far, out_far);
    EXPECT_NE(out_far[2] - far[2], out[2] - p[2]);
    // Scrolling along y by move_speed x clock x freq.
    d->move_speed = 0.5f, d->move_axe = 1;
    d->update();
    // With the clock at 10 this is 0.5 x 10 x 3 = 15. The phase already contains freq, so it is
    // added to the scaled coordinate q[1], not to p[1]: the lookup moves from y = -0.6 to 14.4.
    EXPECT_FLOAT_EQ(d->phase, static_cast<FLOAT32>(0.5 * clock_time * 3));
    const FLOAT32 moved[3] = {q[0], q[1] + d->phase, q[2]};
    apply_one(*d, p, out);
    EXPECT_FLOAT_EQ(out[2], p[2] + 2 * c_bdd_img_proc::get_value_at(moved));
    // An inactive module moves nothing.
    proc->_active = 0;
    apply_one(*d, p, out);
    EXPECT_EQ(std::memcmp(out, p, sizeof out), 0);
    // The module must clear the global pointer when it is destroyed, and the deformer's next
    // update must drop its own link, or both would point at freed memory.
    delete proc;
    EXPECT_EQ(bdd_img_proc_cur, nullptr);
    d->update();
    EXPECT_EQ(d->linked, nullptr) << "the link row follows the module away";
}

// ------------------------------------------------------------- sound data

namespace {

// A data deformer of n samples whose result frame is 0, 1, .. n - 1 plus
// 100 (so that force_zero does not act).
c_def_data* counted_data(INT32 n)
{
    auto* d = made<c_def_data>();
    d->sample_nb = n, d->data_src = 2;
    // result has no room until size_frames() has run, so this must come before the fill. The frame
    // is then written directly, without passing any sound through process_frame().
    d->size_frames();
    for (INT32 i = 0; i < n; i++)
        d->result[0][static_cast<size_t>(i)] = 100.0f + static_cast<FLOAT32>(i);
    return d;
}

// The sample a point at x picks.
INT32 picked(c_def_data& d, FLOAT32 x)
{
    const FLOAT32 p[3] = {x, 0, 0};
    FLOAT32 o[3];
    apply_one(d, p, o);
    // The point starts at y = 0 and the frame holds 100 + index, so the moved y minus 100 is the
    // index. Rounding removes any float error. This holds only while the move goes along y and
    // strenght does not rescale the frame.
    return static_cast<INT32>(std::lround(o[1] - 100));
}

// Writes the frame into the slot of this frame and processes it, then
// moves on to the next frame.
void feed(c_def_data& d, const std::vector<FLOAT32>& frame)
{
    // The copy does not check sizes: the frame must hold sample_nb values, or it runs into the
    // next slot. The counter moves last because both frame_slot(0) and process_frame(0) work on
    // the frame it currently names.
    std::copy(frame.begin(), frame.end(), d.frame_slot(0));
    d.process_frame(0);
    d.counter++;
}

}  // namespace

TEST_F(DeformerDataKinds, SoundDataPicksTheSampleAlongTheAxis)
{
    const INT32 n = 8;
    struct pick_case {
        const char* what;
        FLOAT32 t;
        INT32 sample;
    };
    // The rows follow t x 8 less a small step, cut toward zero and wrapped into 0..7. So 0.5 lands
    // just under 4 and gives 3, 0.51 gives 4.08 and so 4, and 1 gives 7 instead of running over.
    // -1.5/8 gives about -1.5, cut to -1, which wraps to 7.
    const pick_case cases[] = {
        {"t 0", 0, 0},
        {"t 1 picks the last", 1, n - 1},
        {"t just above 1 wraps", 1.001f, 0},
        {"t between -1/n and 0", -0.5f / n, 0},
        {"t -1.5/n", -1.5f / n, n - 1},
        {"t 0.5", 0.5f, n / 2 - 1},
        {"t 0.51", 0.51f, n / 2},
    };
    std::unique_ptr<c_def_data> d(counted_data(n));
    for (const pick_case& c : cases)
        EXPECT_EQ(picked(*d, c.t), c.sample) << c.what;
    // "SOUND_WAVE" reverses the order in normal mode.
    d->data_src = 3;
    EXPECT_EQ(picked(*d, -1), n - 1);
    EXPECT_EQ(picked(*d, -0.26f), 2);
    // ... but not in lissajou mode, where no small step is taken.
    d->lissajou = true, d->lissajou_fake = true, d->lissajou_fake_interval = -1;
    const FLOAT32 p[3] = {0.26f, 0, 0};
    FLOAT32 o[3];
    apply_one(*d, p, o);
    EXPECT_EQ(o[2], 102.f) << "sample 2 on z";
    EXPECT_EQ(o[0], 101.f) << "shifted by -1 on x";
    EXPECT_EQ(o[1], 0.f) << "axe_dst keeps its coordinate";
    const FLOAT32 p0[3] = {0, 0, 0};
    apply_one(*d, p0, o);
    // Sample 0 shifted by -1 gives index -1, which must wrap to 7 and not be used as it is: 100 +
    // 7 = 107.
    EXPECT_EQ(o[0], 100.f + n - 1) << "a negative shift wraps";
    // One sample: every point takes it.
    std::unique_ptr<c_def_data> one(counted_data(1));
    for (FLOAT32 x : {-3.f, 0.f, 0.4f, 1.f, 7.5f})
        EXPECT_EQ(picked(*one, x), 0) << x;
}

TEST_F(DeformerDataKinds, SoundDataForceZeroAndAbs)
{
    struct sign_case {
        const char* what;
        bool force_zero, abs;
        // e is the point's own y, f the one sample of the frame, want the resulting y.
        FLOAT32 e, f, want;
    };
    // force_zero looks at the sample, not the sum: 0.005 is below 0.01 and sends the point to 0
    // even though it stood at 4. abs adds the two magnitudes and gives the sum the sign of the
    // product, so -2 and 3 make -5 while -2 and -3 make 5. A zero counts as positive, so 0 and 3
    // make 3.
    const sign_case cases[] = {
        {"plain sum", false, false, -2, 3, 1},
        {"force_zero below 0.01", true, false, 4, 0.005f, 0},
        {"force_zero above", true, false, 4, 0.02f, 4.02f},
        {"abs -2 3", false, true, -2, 3, -5},
        {"abs 2 -3", false, true, 2, -3, -5},
        {"abs -2 -3", false, true, -2, -3, 5},
        {"abs 2 3", false, true, 2, 3, 5},
        {"abs zero is positive", false, true, 0, 3, 3},
    };
    for (const sign_case& c : cases) {
        std::unique_ptr<c_def_data> d(made<c_def_data>());
        d->sample_nb = 1, d->data_src = 2;
        d->size_frames();
        d->result[0][0] = c.f;
        d->force_zero = c.force_zero, d->abs = c.abs;
        const FLOAT32 p[3] = {0.3f, c.e, 9};
        FLOAT32 o[3];
        apply_one(*d, p, o);
        EXPECT_FLOAT_EQ(o[1], c.want) << c.what;
        EXPECT_EQ(o[0], p[0]) << c.what;
        EXPECT_EQ(o[2], p[2]) << c.what;
    }
}

TEST_F(DeformerDataKinds, SoundDataFiltersAndCombinesFrames)
{
    struct frame_case {
        const char* what;
        // Runs after the frames are sized for 5 samples, so it may change how a frame is processed
        // but not sample_nb. The frames and want below have to keep to 5 values.
        std::function<void(c_def_data&)> set;
        std::vector<std::vector<FLOAT32>> frames;  // oldest first
        // The result after the last frame only. Thresholds keep what exceeds them: with 2, Abs
        // turns -4 into 2 and 3 into 1, while Clamp_0 turns -4 into 0 and 5 into 3. Envelope at
        // 0.5 halves the sum of the previous and the new magnitude, leaving the first sample
        // alone: (2 + 4) / 2 = 3, (3 + 4) / 2 = 3.5, then 1.75 and 0.875.
        std::vector<FLOAT32> want;
    };
    // Average_3 means each sample with the two after it: 1, 2, 3 give 2 and 2, 3, 4 give 3, and
    // the last three entries hold that 3. Max with decay weakens a frame by its age over interval:
    // an 8 that is one, two or three frames old counts as 6, 4 or 2 when interval is 4.
    const frame_case cases[] = {
        {"Average_3", [](c_def_data& d) { d.data_filter = 3; }, {{1, 2, 3, 4, 5}}, {2, 3, 3, 3, 3}},
        {"Average_8 on a frame too short", [](c_def_data& d) { d.data_filter = 8; }, {{1, 2, 3, 4, 5}},
         {1, 2, 3, 4, 5}},
        {"scale and offset", [](c_def_data& d) { d.strenght = 2, d.offset = 1; }, {{1, 2, 3, 4, 5}},
         {3, 5, 7, 9, 11}},
        {"Abs threshold", [](c_def_data& d) { d.abs_clamp = 1, d.abs_clamp_value = 2; }, {{-4, -1, 0, 3, 2}},
         {2, 0, 0, 1, 0}},
        {"Clamp_0 threshold", [](c_def_data& d) { d.abs_clamp = 2, d.abs_clamp_value = 2; }, {{-4, -1, 2, 3, 5}},
         {0, 0, 0, 1, 3}},
        {"Envelope", [](c_def_data& d) { d.data_filter = 1, d.data_filter_value = 0.5f; }, {{-2, 4, -4, 0, 0}},
         {-2, 3, 3.5f, 1.75f, 0.875f}},
        {"Max with decay over 4 frames",
         [](c_def_data& d) { d.sound_process = 3, d.interval = 4; },
         {{0, 0, 8, 0, 0}, {0, 8, 0, 0, 0}, {8, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},
         {6, 4, 2, 0, 1}},
        {"Max", [](c_def_data& d) { d.sound_process = 2, d.interval = 2; }, {{5, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
         {5, 1, 1, 1, 1}},
        {"Average of 2", [](c_def_data& d) { d.sound_process = 1, d.interval = 2; }, {{4, 0, 2, 0, 0}, {2, 2, 2, 2, 2}},
         {3, 1, 2, 1, 1}},
        {"strobe 2 holds frames 1 and 2", [](c_def_data& d) { d.sound_process = 1, d.strobe = 2; },
         {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}}, {1, 1, 1, 1, 1}},
        {"strobe 2 lets frame 3 through", [](c_def_data& d) { d.sound_process = 1, d.strobe = 2; },
         {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}, {4, 4, 4, 4, 4}}, {4, 4, 4, 4, 4}},
        {"Interpolate with equal key frames holds the older",
         [](c_def_data& d) { d.sound_process = 4, d.interval = 4; }, {{3, 3, 3, 3, 3}, {9, 9, 9, 9, 9}},
         {3, 3, 3, 3, 3}},
        {"shaped between min and max", [](c_def_data& d) { d.shape_bias = 0.25f; }, {{0, 1, 2, 3, 4}},
         {0, 4 * 0.25f / (2 * 0.75f + 1), 4 * 0.5f / (2 * 0.5f + 1), 4 * 0.75f / (2 * 0.25f + 1), 4}},
    };
    for (const frame_case& c : cases) {
        std::unique_ptr<c_def_data> d(made<c_def_data>());
        // strenght 1 and offset 0 make the processed frame equal to the raw one, so each row shows
        // just the effect of its own settings.
        d->sample_nb = 5, d->strenght = 1, d->offset = 0;
        d->size_frames();
        c.set(*d);
        for (const auto& f : c.frames)
            feed(*d, f);
        // Strobe 2 processes one frame in three: counting from 0, frames 0 and 3 pass, so the
        // third fed frame still shows 1 and the fourth shows 4. Shaping with bias 0.25 maps t to t
        // / (2 (1 - t) + 1) between the frame's minimum 0 and maximum 4, so 1, 2, 3 become 0.4, 1,
        // 2 and both ends stay.
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_FLOAT_EQ(d->result[0][i], c.want[i]) << c.what << " " << i;
    }
}

TEST_F(DeformerDataKinds, SoundDataFramesFollowSampleNb)
{
    std::unique_ptr<c_def_data> d(made<c_def_data>());
    d->update();
    EXPECT_TRUE(d->ready) << "ready also without a sound input";
    EXPECT_EQ(d->counter, 1);
    EXPECT_EQ(d->frame_nb, 512);
    EXPECT_EQ(d->ring[0].size(), 128u * 512u);
    d->result[0][3] = 5;
    // A frame of the ring other than the one the next update writes.
    const INT32 kept_frame = (d->counter + 64) % 128;
    d->ring[0][static_cast<size_t>(kept_frame) * 512 + 3] = 7;
    // Sample 100 lies beyond the coming size of 64 and sample 3 within it, so one mark must be
    // lost and the other kept.
    d->ring[0][static_cast<size_t>(kept_frame) * 512 + 100] = 9;
    const INT32 counter = d->counter;
    d->sample_nb = 64;
    d->size_frames();
    EXPECT_EQ(d->frame_nb, 64);
    EXPECT_EQ(d->ring[0].size(), 128u * 64u);
    ASSERT_EQ(d->result[0].size(), 64u);
    // The change resets neither the counter nor the ring: each frame keeps
    // its first samples.
    EXPECT_EQ(d->counter, counter);
    EXPECT_EQ(d->result[0][3], 5.f) << "kept";
    // The frames are packed, so a resize has to move each one and not just cut the buffer: the
    // mark travels from 65 x 512 + 3 = 33283 to 65 x 64 + 3 = 4163.
    EXPECT_EQ(d->ring[0][static_cast<size_t>(kept_frame) * 64 + 3], 7.f) << "kept";
    d->sample_nb = 512;
    d->size_frames();
    EXPECT_EQ(d->ring[0][static_cast<size_t>(kept_frame) * 512 + 3], 7.f) << "kept";
    EXPECT_EQ(d->ring[0][static_cast<size_t>(kept_frame) * 512 + 100], 0.f) << "cut by the smaller size";
    d->sample_nb = 64;
    d->update();
    EXPECT_EQ(d->frame_nb, 64);
    EXPECT_TRUE(d->ring[1].empty()) << "no second stream outside lissajou";
    d->lissajou = true;
    d->update();
    EXPECT_EQ(d->ring[1].size(), 128u * 64u);
    ASSERT_EQ(d->result[1].size(), 64u);
    d->lissajou_fake = true;
    d->update();
    EXPECT_TRUE(d->ring[1].empty()) << "the fake reads the first stream only";
    d->lissajou = false;
    // Without sound the frame stays zero: the points do not move.
    const FLOAT32 p[3] = {0.3f, 0.4f, 0.5f};
    FLOAT32 o[3];
    apply_one(*d, p, o);
    EXPECT_EQ(std::memcmp(o, p, sizeof o), 0);
}

// ------------------------------------------------------------------ image

namespace {

// 256 x 256: red = x, green = y, blue 0.
c_img_2d* xy_picture(c_kinds_test_bank& bank)
{
    // The colour encodes the position: red / 255 is close to u and green / 255 close to v, so the
    // colour added to a point tells where the image was sampled.
    c_img_2d* image = bank.get_img(0);
    EXPECT_EQ(0, image->set_format_and_alloc(256, 256, qvk::RGB_INT8, "test"));
    for (INT32 y = 0; y < 256; y++)
        for (INT32 x = 0; x < 256; x++) {
            UINT8* p = image->data + static_cast<size_t>(y) * image->stride + 3 * static_cast<size_t>(x);
            p[0] = static_cast<UINT8>(x), p[1] = static_cast<UINT8>(y), p[2] = 0;
        }
    image->no_data = 0;
    image->stamp();
    return image;
}

c_def_image* colour_image()
{
    auto* d = made<c_def_image>();
    // With these settings x and y are used directly as u and v, and the sampled red, green and
    // blue are added unscaled to x, y and z. Each test row then changes one thing from this plain
    // mapping.
    d->axe_src = 2, d->use_RGB = true, d->strenght = 1, d->origin_at_image_center = false;
    d->scale_by_model = false;
    return d;
}

}  // namespace

TEST_F(DeformerDataKinds, ImageSamplingSpots)
{
    xy_picture(*bank);
    struct spot_case {
        const char* what;
        std::function<void(c_def_image&)> set;
        FLOAT32 in[3];
        FLOAT32 u, v;
    };
    // Origin is subtracted and scale divides: 0.5 - 0.25 = 0.25, and 1 / 2 = 0.5. Rotation counts
    // in turns about the image centre: (0.75, 0.5) is (0.25, 0) from it, a quarter turn makes that
    // (0, -0.25), so the spot is (0.5, 0.25). Outside the image 1.25 wraps to 0.25, or stops at 1
    // when clamped.
    const spot_case cases[] = {
        {"scale 1 origin 0", [](c_def_image&) {}, {0.25f, 0.75f, 3}, 0.25f, 0.75f},
        {"origin at the image centre", [](c_def_image& d) { d.origin_at_image_center = true; }, {0, 0, 3}, 0.5f, 0.5f},
        {"scale_u 2", [](c_def_image& d) { d.scale_u = 2; }, {1, 0.5f, 0}, 0.5f, 0.5f},
        {"scale_factor 2", [](c_def_image& d) { d.scale_factor = 2; }, {1, 0.5f, 0}, 0.5f, 0.25f},
        {"origin in image units", [](c_def_image& d) { d.origin[0] = 0.25f; }, {0.5f, 0.5f, 0}, 0.25f, 0.5f},
        {"rotation 0.25", [](c_def_image& d) { d.rotation = 0.25f; }, {0.75f, 0.5f, 0}, 0.5f, 0.25f},
        {"rotation 1 as 0", [](c_def_image& d) { d.rotation = 1; }, {0.75f, 0.5f, 0}, 0.75f, 0.5f},
        {"axe_src X: (y, z)", [](c_def_image& d) { d.axe_src = 0; }, {0.9f, 0.25f, 0.75f}, 0.25f, 0.75f},
        {"wrapped outside", [](c_def_image&) {}, {1.25f, 0.5f, 0}, 0.25f, 0.5f},
        {"clamped outside", [](c_def_image& d) { d.clamped = true; }, {1.25f, 0.5f, 0}, 1, 0.5f},
    };
    for (const spot_case& c : cases) {
        std::unique_ptr<c_def_image> d(colour_image());
        c.set(*d);
        d->update();
        ASSERT_TRUE(d->ready) << c.what;
        FLOAT32 o[3];
        apply_one(*d, c.in, o);
        // The tolerance covers the coarseness of the picture: a byte step and a pixel are each
        // about 0.004 wide, so 0.01 leaves room for about two of them.
        EXPECT_NEAR(o[0] - c.in[0], c.u, 0.01) << c.what;
        EXPECT_NEAR(o[1] - c.in[1], c.v, 0.01) << c.what;
        EXPECT_NEAR(o[2] - c.in[2], 0, 1e-6) << c.what;
    }
}

TEST_F(DeformerDataKinds, ImageModes)
{
    put_grey(0, 8, 128);
    put_grey(1, 8, 255);
    // Value mode with white_multiply: mid-grey adds 0.25 S.
    std::unique_ptr<c_def_image> d(made<c_def_image>());
    d->strenght = 2, d->white_multiply = true, d->offset = 0.5f;
    d->update();
    ASSERT_TRUE(d->ready);
    const FLOAT32 p[3] = {0.3f, 1, 0.6f};
    FLOAT32 o[3];
    apply_one(*d, p, o);
    // Grey 128 is 0.50196 and not exactly a half, so the expected values use the fraction: with
    // white_multiply y becomes 1 + 0.5039 + 0.5, without it 1 + 1.0039 + 0.5.
    const FLOAT32 g = 128.f / 255.f;
    EXPECT_NEAR(o[1], 1 + g * g * 2 + 0.5f, 1e-5);
    EXPECT_EQ(o[0], p[0]);
    d->white_multiply = false;
    apply_one(*d, p, o);
    EXPECT_NEAR(o[1], 1 + g * 2 + 0.5f, 1e-5);
    // Colour mode on white with S 1 adds (1, 1, 1), in place too.
    d->Image_src = 1, d->use_RGB = true, d->strenght = 1;
    d->update();
    FLOAT32 same[3] = {p[0], p[1], p[2]};
    d->apply(same, same, 1);
    for (INT32 k = 0; k < 3; k++)
        EXPECT_NEAR(same[k], p[k] + 1, 1e-6) << k;
    // Gradient mode on a flat image moves nothing.
    d->use_RGB = false, d->Gradient = true, d->Normal = 1;
    d->update();
    apply_one(*d, p, o);
    for (INT32 k = 0; k < 3; k++)
        EXPECT_NEAR(o[k], p[k], 1e-6) << k;
    // scale_factor 0 leaves it unready, whatever the image.
    d->scale_factor = 0;
    d->update();
    EXPECT_FALSE(d->ready);
    // No image: unready; apply prints its line and writes nothing.
    std::unique_ptr<c_def_image> none(made<c_def_image>());
    none->Image_src = 5;
    none->update();
    EXPECT_FALSE(none->ready);
    // Created after the update, so the line found must have been printed by apply() itself.
    print_probe probe;
    FLOAT32 kept[3] = {4, 4, 4};
    none->apply(p, kept, 1);
    EXPECT_EQ(kept[0], 4.f);
    EXPECT_TRUE(probe.has("no image source"));
}

TEST_F(DeformerDataKinds, ImageGradientFollowsTheSlope)
{
    xy_picture(*bank);
    std::unique_ptr<c_def_image> d(made<c_def_image>());
    d->axe_src = 2, d->origin_at_image_center = false, d->Gradient = true, d->strenght = 1, d->axe_dst = 2;
    d->update();
    ASSERT_TRUE(d->ready);
    // The middle of the picture, away from the edge where a wrapped image jumps from red 255 back
    // to 0 and the slope would change sign.
    const FLOAT32 p[3] = {0.5f, 0.5f, 0};
    FLOAT32 o[3];
    apply_one(*d, p, o);
    // Red grows along u only: the push goes along x (e1 of Z), not y.
    EXPECT_GT(o[0] - p[0], 0.f);
    EXPECT_NEAR(o[1] - p[1], 0, 1e-6);
    EXPECT_EQ(o[2], p[2]);
    // Normal alone (S 0) moves across the gradient: along the iso-lines.
    d->strenght = 0, d->Normal = 1;
    apply_one(*d, p, o);
    EXPECT_NEAR(o[0] - p[0], 0, 1e-6);
    EXPECT_LT(o[1] - p[1], 0.f);
}

// An image shorter than its size needs is said by the image check under its
// own name, whether the update or the apply finds it, and nothing is written.
TEST_F(DeformerDataKinds, AShortImageIsSaidByTheImageCheck)
{
    struct route_case {
        const char* name;
        bool at_apply;     // shortened after the update, found by the apply
        UINT32 data_size;  // a size of its own per row, so no line is a repeat
    };
    const route_case routes[] = {{"the update", false, 1}, {"the apply", true, 2}};
    for (const route_case& r : routes) {
        SCOPED_TRACE(r.name);
        c_img_2d* image = xy_picture(*bank);
        std::unique_ptr<c_def_image> d(colour_image());
        if (r.at_apply) {
            d->update();
            ASSERT_TRUE(d->ready);
        }
        // The pixels stay in place and only the stated size shrinks, far below the 196608 bytes
        // that 256 x 256 RGB needs. The true size is put back at the end of the row because the
        // slot is used again.
        const UINT32 kept_size = image->data_size;
        image->data_size = r.data_size;
        print_probe probe;
        const FLOAT32 p[3] = {0.25f, 0.75f, 3};
        FLOAT32 o[3] = {7, 7, 7};
        if (r.at_apply) {
            d->apply(p, o, 1);
        } else {
            d->update();
            EXPECT_FALSE(d->ready);
        }
        EXPECT_EQ(o[0], 7.f);
        EXPECT_EQ(probe.count("c_img_base::is_valid() Houston we got a problem : image data_size " +
                              std::to_string(r.data_size) + " smaller than what it is supposed to be "),
                  1)
            << testing::PrintToString(probe.lines());
        // Counts the message under any wording, so a second report of the same image from
        // elsewhere would fail even though the exact line above appears once.
        EXPECT_EQ(probe.count("Houston"), 1) << testing::PrintToString(probe.lines());
        image->data_size = kept_size;
    }
}

// ---------------------------------------------------------- periodic curve

TEST_F(DeformerDataKinds, PeriodicCurveShapes)
{
    // At clock 0 no time shift enters, so each row depends on the point alone.
    clock_time = 0;
    struct curve_case {
        const char* what;
        INT32 curve;
        FLOAT32 flip;
        FLOAT32 in[3];
        FLOAT32 move;  // along y
    };
    // The period is 1. The triangle climbs from -1 at 0 to 1 at the flip point 0.25 and falls back
    // to -1 at 1, so 0.625, halfway down, gives 0, and -0.75 wraps to 0.25. The square is -1
    // before its flip point and 1 after. Banana scales with the point's own y: 2 moves by 2, and 0
    // does not move.
    const curve_case cases[] = {
        {"Sinus x 0", 0, 0.5f, {0, 0, 0}, 1},
        {"Sinus x 0.25", 0, 0.5f, {0.25f, 0, 0}, 0},
        {"Sinus x 0.5", 0, 0.5f, {0.5f, 0, 0}, -1},
        {"Sinus x -1", 0, 0.5f, {-1, 0, 0}, 1},
        {"Triangle r 0", 1, 0.25f, {0, 0, 0}, -1},
        {"Triangle r 0.25", 1, 0.25f, {0.25f, 0, 0}, 1},
        {"Triangle r 0.625", 1, 0.25f, {0.625f, 0, 0}, 0},
        {"Triangle r 1", 1, 0.25f, {1, 0, 0}, -1},
        {"Triangle negative h", 1, 0.25f, {-0.75f, 0, 0}, 1},
        {"Square first half", 2, 0.5f, {0.25f, 0, 0}, -1},
        {"Square second half", 2, 0.5f, {0.75f, 0, 0}, 1},
        {"Banana at y 0", 3, 0, {0, 0, 0}, 0},
        {"Banana at y 2", 3, 0, {0, 2, 0}, 2},
        {"Banana at y 2 half a period on", 3, 0, {0.5f, 2, 0}, 0},
    };
    for (const curve_case& c : cases) {
        std::unique_ptr<c_def_curve> d(made<c_def_curve>());
        d->Curve = c.curve, d->Flip_point = c.flip, d->Space_Frequency = 1, d->Strength = 1;
        d->update();
        ASSERT_TRUE(d->ready);
        FLOAT32 o[3];
        apply_one(*d, c.in, o);
        EXPECT_NEAR(o[1] - c.in[1], c.move, TOL) << c.what;
        EXPECT_EQ(o[0], c.in[0]) << c.what;
        EXPECT_EQ(o[2], c.in[2]) << c.what;
    }
}

TEST_F(DeformerDataKinds, PeriodicCurveModesTimeAndLimits)
{
    clock_time = 0;
    std::unique_ptr<c_def_curve> d(made<c_def_curve>());
    const FLOAT32 p[3] = {0.3f, -0.4f, 2};
    FLOAT32 o[3];
    d->update();
    apply_one(*d, p, o);
    EXPECT_EQ(std::memcmp(o, p, sizeof o), 0) << "at ina nothing moves";
    d->Space_Frequency = 1, d->Strength = 1;
    // Time: a quarter period later the crest has moved by 0.25.
    d->Time_Factor = 1;
    // The curve at x = 0.25 was 0 at clock 0. With Time_Factor 1 a quarter second shifts it so
    // that this point now reads what x = 0 read, the crest 1.
    clock_time = 0.25;
    d->update();
    const FLOAT32 crest[3] = {0.25f, 0, 0};
    apply_one(*d, crest, o);
    EXPECT_NEAR(o[1], 1, TOL);
    d->Time_Factor = 0;
    d->Phase_Offset = 0.5f;
    d->update();
    const FLOAT32 zero[3] = {0, 0, 0};
    apply_one(*d, zero, o);
    EXPECT_NEAR(o[1], -1, TOL) << "Phase_Offset half a period";
    d->Phase_Offset = 0;
    // Min_XYZ 0: points behind the plane get the plane's value.
    d->Min_XYZ = 0;
    d->update();
    const FLOAT32 behind[3] = {-0.5f, 0, 0};
    apply_one(*d, behind, o);
    EXPECT_NEAR(o[1], 1, TOL);
    // Puts the limit near the lowest float, so it no longer cuts anything in the checks that
    // follow.
    d->Min_XYZ = -3.4e38f;
    // Sphere source and sphere move: radially away from the centre.
    d->src_mode = 2, d->dst_mode = 2;
    d->update();
    const FLOAT32 on_y[3] = {0, 1, 0};
    apply_one(*d, on_y, o);
    EXPECT_NEAR(o[1], 2, TOL);
    apply_one(*d, zero, o);
    EXPECT_EQ(std::memcmp(o, zero, sizeof o), 0) << "the centre itself does not move";
    // Cylinder move about y: radially in the zx plane.
    d->dst_mode = 1;
    const FLOAT32 on_x[3] = {1, 0, 0};
    apply_one(*d, on_x, o);
    EXPECT_NEAR(o[0], 2, TOL);
    EXPECT_NEAR(o[1], 0, TOL);
    // add-to-source clear: the move alone.
    d->dst_mode = 0, d->src_mode = 0;
    d->add_to_source = false;
    apply_one(*d, p, o);
    EXPECT_EQ(o[0], 0.f);
    EXPECT_EQ(o[2], 0.f);
    // The sinus is a sine started a quarter turn on: x = 0.3 gives 0.55 turns, about -0.309. The
    // point's own y of -0.4 is not part of the result.
    EXPECT_NEAR(o[1], sin_turn(0.3 + 0.25), TOL);
}

// ---------------------------------------------------------------- threads

TEST_F(DeformerDataKinds, SplitGivesTheSameBytes)
{
    const bool saved_parallel = use_parallel;
    use_parallel = true;
    c_cpu::c_init();
    ASSERT_NE(g_cpu, nullptr);
    // Overrides the detected processor count, so the split also happens on a machine with few
    // cores. c_init() has to run first because it creates g_cpu.
    g_cpu->internal.logical_processors = 8;
    clock_time = 1.5;
    xy_picture(*bank);
    c_bdd_img_proc* proc = c_obj_ui::obj_new<c_bdd_img_proc>(nullptr);
    proc->_active = 1;
    proc->update();
    std::mt19937 random(4321);
    std::uniform_real_distribution<FLOAT32> value(-3, 3);
    // 1003 points do not divide evenly by 8 (125 x 8 leaves 3), so uneven shares are covered too.
    // The fixed seed keeps the points the same from run to run.
    std::vector<FLOAT32> src(3 * 1003);
    for (FLOAT32& v : src)
        v = value(random);
    // Factories rather than objects, because each pass builds a new node and gives it a deformer
    // of its own. The function deformer needs the active module created above, and the image kinds
    // read the picture in slot 0.
    const std::function<c_deformer*()> kinds[] = {
        [] { auto* d = made<c_def_fn>(); d->strenght = 0.5f, d->move_speed = 0.3f; return d; },
        [] {
            auto* d = made<c_def_data>();
            d->sample_nb = 64, d->data_src = 2;
            d->size_frames();
            for (INT32 i = 0; i < 64; i++)
                d->result[0][static_cast<size_t>(i)] = static_cast<FLOAT32>(i % 7) * 0.1f;
            return d;
        },
        [] { auto* d = made<c_def_image>(); d->strenght = 0.5f, d->linear = true; return d; },
        [] { auto* d = made<c_def_image>(); d->Gradient = true, d->strenght = 1, d->ellipse = true; return d; },
        [] { auto* d = made<c_def_curve>(); d->Space_Frequency = 0.7f, d->Strength = 0.4f, d->src_mode = 2; return d; },
        [] { auto* d = made<c_def_curve>(); d->Curve = 1, d->Space_Frequency = 1.3f, d->Strength = 1, d->dst_mode = 1; return d; },
    };
    for (const auto& make : kinds) {
        c_def_node node;
        c_deformer* d = make();
        node.insert_deformer(0, d);
        node.update();
        ASSERT_TRUE(node.ready) << d->get_class_name();
        // The data deformer's update read no sound: its frame is as set.
        std::vector<FLOAT32> one(src.size(), 0.f), split(src.size(), 0.f);
        node.parallel = false;
        c_def_node::apply(&node, one.data(), src.data(), 1003);
        node.parallel = true;
        // Without this check both runs could take the single path and the byte comparison would
        // prove nothing.
        ASSERT_TRUE(node.splits(1003)) << d->get_class_name();
        c_def_node::apply(&node, split.data(), src.data(), 1003);
        EXPECT_EQ(std::memcmp(one.data(), split.data(), one.size() * sizeof(FLOAT32)), 0) << d->get_class_name();
        // Guards against a deformer that does nothing: two plain copies of the source would also
        // be equal to each other.
        EXPECT_NE(std::memcmp(one.data(), src.data(), one.size() * sizeof(FLOAT32)), 0)
            << d->get_class_name() << " moves some point";
    }
    delete proc;
    c_cpu::c_free();
    use_parallel = saved_parallel;
}
