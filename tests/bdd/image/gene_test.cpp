// The blank generator: the 3D shells voxel by voxel, the 2D fill through
// the bank, and when it fills again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_gene.h"
#include "image/img_3d.h"
#include "image_module_fixture.h"

namespace {

// Tests set cur to choose the slot that the module sees as the current layer's; slots 0 to 3 are
// used.
class c_gene_test_bank_3d : public c_bind_img<c_img_3d> {
public:
    c_gene_test_bank_3d() : c_bind_img<c_img_3d>(1, 4) {}
    INT32 get_index_cur() override { return cur; }
    INT32 get_index_ui() override { return 0; }
    INT32 cur = 0;
};

// Puts a 3D bank of its own behind the global pointer for each test, so that the module's updates
// land in volumes the test can inspect.
class Gene : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        saved_3d = bind_img_global.bank_3d;
        bank_3d = std::make_unique<c_gene_test_bank_3d>();
        bind_img_global.bank_3d = bank_3d.get();
        // The texture table needs an open GL context; the tests that only compute run without one.
        // Its 4 matches the bank's second argument.
        if (ctx->display_opened())
            c_tex3d_base::alloc(4);
    }
    void TearDown() override
    {
        // The global pointer is put back first and the bank destroyed last, so the pointer never
        // names a freed bank.
        bind_img_global.bank_3d = saved_3d;
        image_module_test::TearDown();
        bank_3d.reset();
    }
    // Counts the voxels that are exactly 255; any other value counts as dark.
    static INT64 lit(const c_img_3d* v)
    {
        INT64 n = 0;
        for (INT32 k = 0; k < v->depth; k++)
            for (INT32 j = 0; j < v->height; j++)
                for (INT32 i = 0; i < v->width; i++)
                    n += at(v, i, j, k) == 255;
        return n;
    }
    // One byte per voxel, so this suits RED_INT8 only. Slices hold height rows of stride bytes: in
    // a 32-cube with stride 32, voxel (4, 10, 10) is byte (10 * 32 + 10) * 32 + 4 = 10564.
    static UINT8 at(const c_img_3d* v, INT32 i, INT32 j, INT32 k)
    {
        return v->data[(static_cast<size_t>(k) * v->height + j) * v->stride + i];
    }
    std::unique_ptr<c_gene_test_bank_3d> bank_3d;
    c_bind_img<c_img_3d>* saved_3d = nullptr;
};

}  // namespace

TEST_F(Gene, ShellsOfTable)
{
    struct shell_case {
        const char* name;
        bool sphere;
        FLOAT32 min, max;
        INT64 lit;
        bool corner_lit, centre_lit;
    };
    // The counts fit distances taken from voxel 16 in steps of 1/16, so index 0 lies at 1 and
    // index 31 at 15/16. The hollow cube leaves out both limits: 31 cubed voxels below 1, less 17
    // cubed up to 0.5, is 29791 - 4913 = 24878. The sphere keeps its surface: 17071 voxels inside
    // and the three at distance exactly 1, such as (0, 16, 16), make 17074.
    const shell_case cases[] = {
        {"full sphere", true, 0, 1, 17074, false, true},
        {"hollow cube", false, 0.5f, 1, 24878, false, false},
        {"cube with min above max", false, 1, 0.5f, 0, false, false},
        {"sphere with min above max keeps the band between", true, 1, 0, 17074, false, true},
    };
    for (const shell_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new module for each case, so no setting carries over from the one before.
        auto gene = std::make_unique<c_bdd_img_gene>();
        gene->sphere = c.sphere;
        gene->min = c.min;
        gene->max = c.max;
        c_img_3d volume;
        ASSERT_EQ(0, volume.set_format_and_alloc(32, 32, 32, qvk::RED_INT8, "test"));
        ASSERT_TRUE(gene->compute_3d(&volume));
        EXPECT_EQ(c.lit, lit(&volume));
        EXPECT_EQ(c.corner_lit, at(&volume, 0, 0, 0) == 255);
        EXPECT_EQ(c.centre_lit, at(&volume, 16, 16, 16) == 255);
        if (!c.sphere && c.lit != 0) {
            // The outermost layer (distance exactly 1) stays dark.
            for (INT32 i = 0; i < 32; i++)
                EXPECT_EQ(0, at(&volume, i, 5, 0)) << i;
            // Offsets of 12, 6 and 6 from the centre: the largest gives 12 / 16 = 0.75, between
            // the limits 0.5 and 1.
            EXPECT_EQ(255, at(&volume, 4, 10, 10));
        }
    }
}

// Both a null pointer and an image that was never allocated must give false; neither needs a GL
// context.
TEST_F(Gene, NoImageIsRefused)
{
    auto gene = std::make_unique<c_bdd_img_gene>();
    EXPECT_FALSE(gene->compute_3d(nullptr));
    c_img_3d empty;
    EXPECT_FALSE(gene->compute_3d(&empty));
}

// The 2D fill, its refill on a size change and not on a shell change.
TEST_F(Gene, PlainImageInTheLayersSlot)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto gene = std::make_unique<c_bdd_img_gene>();
    gene->tex_3d = false;
    gene->size_asked_x = 8;
    gene->size_asked_y = 4;
    gene->update();
    c_img_2d* image = bank->img_at(0);
    ASSERT_NE(nullptr, image);
    ASSERT_EQ(8, image->width);
    ASSERT_EQ(qvk::RGBA_INT8, image->format);
    for (INT32 y = 0; y < 4; y++)
        for (INT32 x = 0; x < 8; x++) {
            // Rows are stepped by stride, not by width * 4, so any padding at a row's end is
            // passed over.
            const UINT8* p = image->data + y * image->stride + x * 4;
            ASSERT_EQ(0x00, p[0]) << x << " " << y;
            ASSERT_EQ(0xFF, p[1]);
            ASSERT_EQ(0xFF, p[2]);
            ASSERT_EQ(0xFF, p[3]);
        }
    // The id stands for the fill: it must stay when only min changes, which shapes the 3D shells
    // alone, and differ once the size does.
    const UINT32 first = image->unique_id;
    gene->min = 0.5f;
    gene->update();
    EXPECT_EQ(first, bank->img_at(0)->unique_id);
    gene->size_asked_x = 16;
    gene->update();
    EXPECT_NE(first, bank->img_at(0)->unique_id);
    EXPECT_EQ(16, bank->img_at(0)->width);
}

// 3D: the default module fills the layer's volume slot once; a size change
// refills, min alone does not; a new slot is filled too, the old one kept.
TEST_F(Gene, VolumeInTheLayersSlot)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto gene = std::make_unique<c_bdd_img_gene>();
    gene->update();
    c_img_3d* volume = bank_3d->img_at(0);
    ASSERT_NE(nullptr, volume);
    ASSERT_EQ(32, volume->depth);
    // The default settings give the same count as the full sphere of ShellsOfTable.
    EXPECT_EQ(17074, lit(volume));
    const UINT32 first = volume->unique_id;
    gene->min = 0.9f;
    gene->update();
    EXPECT_EQ(first, bank_3d->img_at(0)->unique_id);
    // Had the volume been computed again, a min of 0.9 would have hollowed it, so the old count
    // shows that the voxels were left alone.
    EXPECT_EQ(17074, lit(bank_3d->img_at(0)));
    gene->size_asked_z = 16;
    gene->update();
    EXPECT_EQ(16, bank_3d->img_at(0)->depth);
    // The refill for the new depth also takes up the min of 0.9 set earlier, so the count falls
    // below 8537 for both reasons.
    EXPECT_LT(lit(bank_3d->img_at(0)), 17074 / 2);
    // Slot 1 is still empty, so the update must fill it although no setting has changed.
    bank_3d->cur = 1;
    gene->update();
    ASSERT_NE(nullptr, bank_3d->img_at(1));
    EXPECT_EQ(16, bank_3d->img_at(1)->depth);
    EXPECT_EQ(1, gene->last_bind_3d);
    EXPECT_EQ(16, bank_3d->img_at(0)->depth);
}

// A volume of the slot that fails the checks is said under the update's
// name and not filled: its data short of its rows, or no pixels at all.
TEST_F(Gene, AVolumeThatFailsItsChecksIsSaidUnderTheUpdate)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct check_case {
        const char* name;
        bool short_data;  // else no pixels
        std::vector<std::string> lines;
    };
    // 1024 is a single slice of 32 rows of 32 bytes, while the whole volume needs 32 * 32 * 32 =
    // 32768.
    const check_case cases[] = {
        {"data short of its rows", true,
         {"c_bdd_img_gene::update() Houston we got a problem : image data_size 1024 smaller than what it is "
          "supposed to be 32768",
          "c_bdd_img_gene::update() data invalid"}},
        {"no pixels", false, {"c_bdd_img_gene::update() data invalid"}},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a slot of its own, so the second does not meet the first one's volume.
        bank_3d->cur = c.short_data ? 2 : 3;
        c_img_3d* volume = bank_3d->get_img(bank_3d->cur);
        ASSERT_NE(nullptr, volume);
        // The size and format are those the default module asks for, so the update finds nothing
        // to remake and reaches its checks with this volume.
        ASSERT_EQ(0, volume->set_format_and_alloc(32, 32, 32, qvk::RED_INT8, "test"));
        // The fill writes 0 or 255, so a 7 still there afterwards proves that nothing was written.
        std::memset(volume->data, 7, static_cast<size_t>(volume->data_size));
        // Kept because the case spoils these fields: the buffer is still checked through this
        // pointer after data is null, and both are put back at the end.
        UINT8* pixels = volume->data;
        const UINT32 size = volume->data_size;
        if (c.short_data)
            volume->data_size = static_cast<UINT32>(volume->stride) * 32;
        else
            volume->data = nullptr;
        auto gene = std::make_unique<c_bdd_img_gene>();
        print_probe probe;
        gene->update();
        for (const std::string& line : c.lines)
            EXPECT_EQ(1, probe.count(line)) << line;
        EXPECT_EQ(0, probe.count("c_bdd_img_gene::compute_3d()"));
        EXPECT_EQ(7, pixels[0]) << "filled";
        // The size is recorded only for a volume that was filled; here it must still be 0.
        EXPECT_EQ(0, gene->last_size[0]) << "the size counts as filled";
        // The volume stays in the bank until TearDown, so it must own its buffer again by then.
        volume->data = pixels;
        volume->data_size = size;
    }
}
