// The application's image banks: the current and user-interface indices
// read from the layer tree, the slot that -1 stands for in the bank
// operations, the sizing with its texture table, and the release.
#include <gtest/gtest.h>

#include <map>

#include "app/image_banks.h"
#include "base/print_probe.h"
#include "gol/gl_fake.h"
#include "gol/tex_names.h"
#include "image/bank_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "object/object_model_fixture.h"
#include "tree/layer_current.h"
#include "tree/trax_compute3.h"

namespace {

// Layers stand-ins: distinct addresses with their effective slots.
struct layer_slots {
    INT32 slot_2d;
    INT32 slot_3d;
};
std::map<const c_layer*, layer_slots> layers;
c_layer* ui_layer = nullptr;

char layer_storage[4];
c_layer* layer_at(int i)
{
    return reinterpret_cast<c_layer*>(&layer_storage[i]);
}

INT32 read_2d(const c_layer* layer)
{
    return layers.at(layer).slot_2d;
}
INT32 read_3d(const c_layer* layer)
{
    return layers.at(layer).slot_3d;
}
c_layer* read_ui()
{
    return ui_layer;
}

// Texture names for the tables without a GL context.
GLuint next_name = 100;
void APIENTRY gen_textures(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; i++)
        names[i] = next_name++;
}
int deleted = 0;
void APIENTRY delete_textures(GLsizei n, const GLuint*)
{
    deleted += n;
}

class ImageBanks : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        layers.clear();
        layers[layer_at(0)] = {18, 2};
        layers[layer_at(1)] = {7, 5};
        layers[layer_at(2)] = {-1, 1};
        ui_layer = nullptr;
        bind_img_layers.layer_ui = &read_ui;
        bind_img_layers.slot_2d = &read_2d;
        bind_img_layers.slot_3d = &read_3d;
        layer_current_set(nullptr, nullptr);
        qgl::table.glGenTextures = &gen_textures;
        qgl::table.glDeleteTextures = &delete_textures;
        saved_2d_nb = bank_2d_nb;
        saved_2d_size = bank_2d_size;
        saved_3d_nb = bank_3d_nb;
        saved_3d_size = bank_3d_size;
    }
    void TearDown() override
    {
        bind_img_banks_release();
        GOL::tex_tables_release();
        bind_img_layers = bind_img_layer_access();
        layer_current_set(nullptr, nullptr);
        bank_2d_nb = saved_2d_nb;
        bank_2d_size = saved_2d_size;
        bank_3d_nb = saved_3d_nb;
        bank_3d_size = saved_3d_size;
        object_model_test::TearDown();
    }
    gl_fake gl;
    INT32 saved_2d_nb = 0, saved_2d_size = 0, saved_3d_nb = 0, saved_3d_size = 0;
};

}  // namespace

TEST_F(ImageBanks, IndicesFollowTheCurrentAndTheShownLayer)
{
    c_bind_img_2d bank_2d(4, 8);
    c_bind_img_3d bank_3d(2, 4);
    // No layer at all: slot 0, no message.
    {
        print_probe probe;
        EXPECT_EQ(bank_2d.get_index_cur(), 0);
        EXPECT_EQ(bank_2d.get_index_ui(), 0);
        EXPECT_EQ(bank_3d.get_index_cur(), 0);
        EXPECT_EQ(bank_3d.get_index_ui(), 0);
        EXPECT_TRUE(probe.quiet());
    }
    layer_current_set(layer_at(0), "layer 0");
    EXPECT_EQ(bank_2d.get_index_cur(), 18);
    EXPECT_EQ(bank_3d.get_index_cur(), 2);
    EXPECT_EQ(bank_2d.get_index_ui(), 0);
    // Showing another layer moves both UI indices and leaves the current.
    ui_layer = layer_at(1);
    EXPECT_EQ(bank_2d.get_index_ui(), 7);
    EXPECT_EQ(bank_3d.get_index_ui(), 5);
    EXPECT_EQ(bank_2d.get_index_cur(), 18);
    // The shown layer destroyed: both UI indices 0 again.
    ui_layer = nullptr;
    EXPECT_EQ(bank_2d.get_index_ui(), 0);
    EXPECT_EQ(bank_3d.get_index_ui(), 0);
    // The value is given unchanged, even outside the bank.
    layer_current_set(layer_at(2), "layer 2");
    EXPECT_EQ(bank_2d.get_index_cur(), -1);
    // Without the layer tree's readers a layer reads as none.
    bind_img_layers.slot_2d = nullptr;
    EXPECT_EQ(bank_2d.get_index_cur(), 0);
}

TEST_F(ImageBanks, MinusOneIsTheSlotOfTheLayerBeingDrawn)
{
    c_bind_img_2d bank(4, 8);
    c_img_2d* slot_18 = bank.get_or_create(18);
    c_img_2d* slot_0 = bank.get_or_create(0);
    layer_current_set(layer_at(0), "layer 0");
    EXPECT_EQ(bank.img_at(-1), slot_18);
    // After the render field: no current layer, -1 is slot 0, silently.
    layer_current_set(nullptr, nullptr);
    print_probe probe;
    EXPECT_EQ(bank.img_at(-1), slot_0);
    EXPECT_TRUE(probe.quiet());
}

TEST_F(ImageBanks, ALayerSlotOfMinusOneNamesNoSlot)
{
    c_bind_img_2d bank(1, 4);
    c_img_2d* slot_0 = bank.get_or_create(0);
    bank.get_or_create(3);
    layer_current_set(layer_at(2), "layer 2");
    print_probe probe;
    EXPECT_EQ(bank.img_at(-1), nullptr);
    EXPECT_EQ(bank.img_cur(), nullptr);
    EXPECT_TRUE(probe.has("c_bind_img<class c_img_2d>::get_index_valid( -1 ) index too low, start at 0"));
    // The index check falls back to slot 0.
    EXPECT_EQ(bank.get_index_valid(-1), 0);
    EXPECT_EQ(bank.get_or_create(-1), slot_0);
}

TEST_F(ImageBanks, RefreshSizesTheBankAndItsTextureTable)
{
    c_bind_img_2d bank(2, 3);
    bank.refresh();
    EXPECT_EQ(bank.size, 6);
    EXPECT_EQ(c_tex2d_base::count, 6);
    ASSERT_NE(c_tex2d_base::table, nullptr);
    EXPECT_NE(c_tex2d_base::table[6].name, 0u);
    EXPECT_EQ(c_tex2d_base::index_cur, -3);
    c_bind_img_3d volumes(1, 5);
    volumes.refresh();
    EXPECT_EQ(c_tex3d_base::count, 5);
    // A second refresh keeps the bank's size and gives a new table.
    deleted = 0;
    bank.refresh();
    EXPECT_EQ(bank.size, 6);
    EXPECT_EQ(deleted, 7);
}

TEST_F(ImageBanks, CreatedFromTheStartingPreferencesAndReleasedOnce)
{
    bank_2d_nb = 3;
    bank_2d_size = 4;
    bank_3d_nb = 2;
    bank_3d_size = 2;
    bind_img_banks_create();
    ASSERT_NE(bind_img_2d, nullptr);
    ASSERT_NE(bind_img_3d, nullptr);
    EXPECT_EQ(bind_img_2d->size, 12);
    EXPECT_EQ(bind_img_3d->size, 4);
    EXPECT_EQ(c_tex2d_base::count, 12);
    EXPECT_EQ(c_tex3d_base::count, 4);
    c_bind_img_2d* first = bind_img_2d;
    bind_img_banks_create();
    EXPECT_EQ(bind_img_2d, first);
    bind_img_2d->get_or_create(2);
    INT32 objects = c_obj::nb;
    bind_img_banks_release();
    EXPECT_EQ(bind_img_2d, nullptr);
    EXPECT_EQ(bind_img_3d, nullptr);
    EXPECT_LT(c_obj::nb, objects);
    print_probe probe;
    bind_img_banks_release();
    EXPECT_EQ(bind_img_2d, nullptr);
    EXPECT_TRUE(probe.quiet());
}

TEST_F(ImageBanks, TraxColourReadsTheNearestPixelWhileTheBankExists)
{
    EXPECT_EQ(g_trax_point_sources.image_color, nullptr);
    bank_2d_nb = 1;
    bank_2d_size = 4;
    bank_3d_nb = 1;
    bank_3d_size = 1;
    bind_img_banks_create();
    ASSERT_NE(g_trax_point_sources.image_color, nullptr);
    // Slot 2: red then blue.
    c_img_2d* image = c_img_2d::create(nullptr, 2, 1, qvk::RGB_INT8, "test");
    ASSERT_NE(image, nullptr);
    const FLOAT32 red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
    image->set_xy_color3r(0, 0, red);
    image->set_xy_color3r(1, 0, blue);
    bind_img_2d->set_img(2, image);
    struct colour_case {
        FLOAT32 u;
        bool clamp;
        const FLOAT32* want;
    };
    const colour_case cases[] = {{0.25f, false, red}, {0.75f, false, blue}, {1.25f, false, red}, {1.25f, true, blue},
                                 {-0.25f, true, red}};
    for (const colour_case& c : cases) {
        FLOAT32 out[3] = {9, 9, 9};
        ASSERT_TRUE(g_trax_point_sources.image_color(2, c.u, 0, c.clamp, out)) << "u " << c.u;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(out[k], c.want[k], 1e-6) << "u " << c.u << " clamp " << c.clamp << " component " << k;
    }
    // An empty slot without a file name: no image.
    FLOAT32 out[3] = {9, 9, 9};
    EXPECT_FALSE(g_trax_point_sources.image_color(1, 0.5f, 0.5f, false, out));
    bind_img_banks_release();
    EXPECT_EQ(g_trax_point_sources.image_color, nullptr);
}
