// The image-from-functions module: the value at a point and the current
// module, the combination rules, the channel bytes of its image, and the
// functions' files beside the module's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "base/print_probe.h"
#include "bdd/geometry/fn_3d.h"
#include "bdd/image/bdd_img_proc.h"
#include "bdd/img_bank.h"
#include "common/case_folder.h"
#include "image/bind_img.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

namespace {

class Proc : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        proc = c_obj_ui::obj_new<c_bdd_img_proc>(nullptr);
        // Two functions that differ everywhere.
        proc->fn1->output_min = proc->fn1->output_max = 0.25f;
        proc->fn2->output_min = proc->fn2->output_max = 0.75f;
    }
    void TearDown() override
    {
        bdd_img_proc_cur = nullptr;
        object_model_test::TearDown();
    }
    c_bdd_img_proc* proc = nullptr;
};

}  // namespace

TEST_F(Proc, InactiveGivesNothing)
{
    const FLOAT32 p[3] = {0.1f, 0.2f, 0.3f};
    EXPECT_EQ(c_bdd_img_proc::get_value_at(p), 0.0f);  // no module yet
    EXPECT_FALSE(proc->_active);
    proc->update();
    EXPECT_EQ(bdd_img_proc_cur, nullptr);
    proc->_active = 1;
    proc->update();
    EXPECT_EQ(bdd_img_proc_cur, proc);
    proc->_active = 0;
    EXPECT_EQ(c_bdd_img_proc::get_value_at(p), 0.0f);
}

// A value asked before the module picked its functions: its update runs
// then, but not from a worker thread (a deformer's points are moved there)
// nor inside the module's own update.
TEST_F(Proc, AValueAskedFirstUpdatesTheModuleOnTheViewThreadOutsideItsOwnUpdate)
{
    proc->_active = 1;
    bdd_img_proc_cur = proc;
    const FLOAT32 p[3] = {0.3f, 0.4f, 0.5f};
    {
        const c_obj_script_depth own(proc);
        ASSERT_TRUE(own.entered());
        c_bdd_img_proc::get_value_at(p);
        EXPECT_EQ(proc->first_fn, nullptr) << "updated inside its own update";
    }
    c_obj_ui::tree_thread_set(true);
    std::thread worker([&] { c_bdd_img_proc::get_value_at(p); });
    worker.join();
    EXPECT_EQ(proc->first_fn, nullptr) << "updated from a worker";
    EXPECT_FLOAT_EQ(c_bdd_img_proc::get_value_at(p), 0.25f);
    EXPECT_NE(proc->first_fn, nullptr);
    c_obj_ui::tree_thread_set(false);
}

TEST_F(Proc, RulesAndTheFlip)
{
    struct rule_case {
        INT32 type;
        bool flip;
        FLOAT32 factor;
        FLOAT32 want;
    };
    const rule_case cases[] = {
        {0, true, 0, 0.25f},     // "Raw fn1" stays fn1
        {1, true, 0, 0.75f},     // "Raw fn2"
        {2, true, 0, 0.75f},     // "Interpolate" at 0: the first function, fn2 when flipped
        {2, false, 0, 0.25f},
        {2, true, 0.5f, 0.5f},
        {3, true, 0, 0.1875f},   // "Mult"
        {4, true, 0, 0.25f},     // "Min"
        {5, false, 0, 0.75f},    // "Max"
        {42, true, 0, 0.0f},     // no such rule
    };
    proc->_active = 1;
    for (const rule_case& c : cases) {
        proc->type = c.type;
        proc->flip_fn = c.flip;
        proc->factor = c.factor;
        proc->update();
        const FLOAT32 p[3] = {0.3f, 0.4f, 0.5f};
        EXPECT_FLOAT_EQ(c_bdd_img_proc::get_value_at(p), c.want) << c.type << " " << c.flip;
    }
    // The destroyed module is no longer current.
    delete proc;
    EXPECT_EQ(bdd_img_proc_cur, nullptr);
    const FLOAT32 p[3] = {0, 0, 0};
    EXPECT_EQ(c_bdd_img_proc::get_value_at(p), 0.0f);
    proc = nullptr;
}

TEST_F(Proc, ChannelBytes)
{
    proc->_active = 1;
    proc->type = 0;
    proc->update();
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 2, qvk::RGBA_INT8, "test"), 0);
    proc->fill(&image);
    for (INT32 i = 0; i < 8; i++) {
        const UINT8* px = image.data + 4 * i;
        EXPECT_EQ(px[0], 64);  // 0.25 x 256
        EXPECT_EQ(px[1], 64);
        EXPECT_EQ(px[2], 64);
        EXPECT_EQ(px[3], 64);
    }
    proc->alpha = false;
    proc->fn1->output_min = proc->fn1->output_max = 1.0f;  // 256 wraps to 0
    proc->update();
    proc->fill(&image);
    for (INT32 i = 0; i < 8; i++) {
        EXPECT_EQ(image.data[4 * i], 0);
        EXPECT_EQ(image.data[4 * i + 3], 255);
    }
    proc->fn1->output_min = proc->fn1->output_max = 1.5f;  // the low 8 bits of 384
    proc->update();
    proc->fill(&image);
    EXPECT_EQ(image.data[0], 128);
}

TEST_F(Proc, FunctionsKeepTheirOwnFiles)
{
    qvk_test::case_folder folder;
    std::filesystem::create_directories(folder.path() / "a");
    const std::string base = (folder.path() / "a" / "m").string();
    proc->fn1->freq_factor = 3;
    proc->fn2->freq_factor = 7;
    proc->size_pixel_x = 32;
    ASSERT_EQ(c_obj_ui::save_to_file(proc, base.c_str(), proc->get_file_ext()), 0);
    EXPECT_TRUE(std::filesystem::exists(base + ".image_proc"));
    EXPECT_TRUE(std::filesystem::exists(base + "1.fn3d"));
    EXPECT_TRUE(std::filesystem::exists(base + "2.fn3d"));
    proc->fn1->freq_factor = 1;
    proc->fn2->freq_factor = 1;
    proc->size_pixel_x = 64;
    ASSERT_EQ(c_obj_ui::load_from_file(proc, base.c_str()), 0);
    EXPECT_EQ(proc->size_pixel_x, 32);
    EXPECT_EQ(proc->fn1->freq_factor, 3.0f);
    EXPECT_EQ(proc->fn2->freq_factor, 7.0f);
    // Each function took its file's own name, without folder or extension.
    const struct {
        c_obj_ui* fn;
        const char* name;
    } names[] = {{proc->fn1.get(), "m1"}, {proc->fn2.get(), "m2"}};
    for (const auto& n : names) {
        c_file_location* location = c_obj_ui::get_file_location(n.fn);
        ASSERT_NE(location, nullptr) << n.name;
        EXPECT_STREQ(location->name.c_str(), n.name);
        EXPECT_EQ(location->dir.len, 0) << n.name;
    }
}

namespace {

class palette_bank : public c_bind_img<c_img_2d> {
public:
    palette_bank() : c_bind_img<c_img_2d>(1, 4) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

}  // namespace

TEST_F(Proc, ThePaletteComesFromTheFirstRowAndKeepsTheImageOnTheProcessor)
{
    palette_bank bank;
    bdd_img_bank = &bank;
    c_img_2d* source = bank.get_img(1);
    ASSERT_EQ(source->set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test"), 0);
    const UINT8 pixels[16] = {10, 11, 12, 13, 20, 21, 22, 23, 90, 91, 92, 93, 94, 95, 96, 97};
    std::memcpy(source->data, pixels, sizeof(pixels));
    source->cpu_keep = 0;
    proc->_active = 1;
    proc->type = 0;
    proc->palette_use = true;
    proc->palette_bind = 1;
    proc->update();
    bdd_img_bank = nullptr;
    EXPECT_EQ(source->cpu_keep, 1);
    // Entries 0 .. 127 from column 0, 128 .. 255 from column 1 of the first row.
    EXPECT_EQ(std::memcmp(proc->palette[0], pixels, 4), 0);
    EXPECT_EQ(std::memcmp(proc->palette[200], pixels + 4, 4), 0);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"), 0);
    proc->fill(&image);
    // fn1 gives 0.25: entry 64, column 0.
    EXPECT_EQ(std::memcmp(image.data, pixels, 4), 0);
}

// A palette image with less data than its rows need: the update's own
// Houston line, then "data invalid"; the palette stays as it was.
TEST_F(Proc, AShortPaletteImageIsSaidUnderTheUpdatesName)
{
    palette_bank bank;
    bdd_img_bank = &bank;
    c_img_2d* source = bank.get_img(1);
    ASSERT_EQ(source->set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test"), 0);
    const UINT32 full = source->data_size;
    source->data_size = 4;
    proc->_active = 1;
    proc->type = 0;
    proc->palette_use = true;
    proc->palette_bind = 1;
    proc->palette[0][0] = 77;
    print_probe probe;
    proc->update();
    bdd_img_bank = nullptr;
    source->data_size = full;
    EXPECT_EQ(probe.count("c_bdd_img_proc::update() Houston we got a problem : image data_size 4 smaller"), 1);
    EXPECT_EQ(probe.count("c_img_base::is_valid()"), 0);
    EXPECT_EQ(probe.count("c_bdd_img_proc::update() data invalid"), 1);
    EXPECT_EQ(proc->palette[0][0], 77);
}
