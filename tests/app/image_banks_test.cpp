// The application's image banks: the current and user-interface indices
// read from the layer tree, the slot that -1 stands for in the bank
// operations, the sizing with its texture table, and the release.
#include <gtest/gtest.h>

#include <map>

#include "app/action.h"
#include "app/image_banks.h"
#include "base/print_probe.h"
#include "files/temp_folder.h"
#include "gol/core/gl_fake.h"
#include "gol/tex/tex_names.h"
#include "image/bank_settings.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "object/object_model_fixture.h"
#include "gol/core/fbo.h"
#include "gol/tex/texturing.h"
#include "render/render_state_helpers.h"
#include "tree/layer.h"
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

// ---------------------------------------------------------------- files, loader threads, binds

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "files/dir.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/texturing.h"
#include "object/bind.h"

namespace {

class ImageBankFiles : public ImageBanks {
protected:
    void SetUp() override
    {
        ImageBanks::SetUp();
        c_img_2d::c_init();
        char name[] = "/tmp/qvk_banks_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        ASSERT_EQ(c_dir::push_def(dir.c_str()), 0);
        saved_npot = GOL::texture_npot_allow;
    }
    void TearDown() override
    {
        GOL::texture_npot_allow = saved_npot;
        c_dir::pop_def();
        std::error_code e;
        std::filesystem::remove_all(dir, e);
        ImageBanks::TearDown();
    }
    // A w x 1 TGA picture whose pixels all have the grey value.
    std::string picture(const char* name, INT32 w, UINT8 grey)
    {
        c_img_2d image;
        image.set_format_and_alloc(w, 1, qvk::RGB_INT8, "test");
        for (UINT32 i = 0; i < image.data_size; i++)
            image.data[i] = grey;
        const std::string base = dir + "/" + name;
        image.write(o_str(base.c_str()), 0);
        return base + ".tga";
    }
    std::string dir;
    bool saved_npot = false;
    // The set-up enters the case's folder; the case leaves it.
    files_test::cwd_keep cwd_;
};

}  // namespace

TEST_F(ImageBankFiles, LoadTextureNamesTheSlotOrRefuses)
{
    c_bind_img_2d bank(2, 4);
    c_img_2d* before = bank.get_or_create(3);
    EXPECT_EQ(bank.load_texture(3, "", false), -9);
    EXPECT_EQ(bank.img_at(3), before);
    EXPECT_EQ(bank.load_texture(8, "x.tga", false), -4);
    const std::string path = picture("one", 5, 40);
    EXPECT_EQ(bank.load_texture(3, path.c_str(), false), 0);
    ASSERT_NE(bank.img_at(3), nullptr);
    EXPECT_EQ(bank.img_at(3)->width, 5);
    EXPECT_STREQ(bank.get_file_name(3)->c_str(), "one.tga");
    // A missing file empties the slot.
    EXPECT_EQ(bank.load_texture(3, (dir + "/none.tga").c_str(), false), -1);
    EXPECT_EQ(bank.img_at(3), nullptr);
}

// Background stepping: each frame step moves the cursor on inside its range
// and reads the slot there when it holds nothing; a slot whose file is
// missing is not tried again until the file appears; off, or no steps,
// nothing moves.
TEST_F(ImageBankFiles, BackgroundSteppingReadsOneSlotAfterAnother)
{
    c_bind_img_2d bank(2, 4);
    picture("a", 3, 10);
    picture("b", 4, 20);
    bank.set_file_name(2, "a.tga");
    bank.set_file_name(3, "b.tga");
    bank.set_file_name(4, "late.tga");
    bank.step_first = 2;
    bank.step_last = 4;
    bank.step_count = 1;
    bank.background_step();
    EXPECT_EQ(bank.step_cursor, -1) << "stepping is off";
    bank.step_on = true;
    print_probe probe;
    struct step_case {
        INT32 cursor;
        INT32 width_2, width_3, width_4;  // 0: no image
    };
    const step_case steps[] = {{2, 3, 0, 0}, {3, 3, 4, 0}, {4, 3, 4, 0}, {2, 3, 4, 0}, {3, 3, 4, 0}, {4, 3, 4, 0}};
    int n = 0;
    auto width = [&](INT32 slot) { return bank.img_at(slot) ? bank.img_at(slot)->width : 0; };
    int late_lines = -1;
    for (const step_case& c : steps) {
        bank.background_step();
        EXPECT_EQ(bank.step_cursor, c.cursor) << "step " << n;
        EXPECT_EQ(width(2), c.width_2) << "step " << n;
        EXPECT_EQ(width(3), c.width_3) << "step " << n;
        EXPECT_EQ(width(4), c.width_4) << "step " << n;
        if (n == 2)
            late_lines = probe.count("late.tga");
        n++;
    }
    EXPECT_EQ(probe.count("late.tga"), late_lines) << "the missing file is not read again while it does not change";
    EXPECT_EQ(width(5), 0) << "outside the range";
    // The file appears: read when the cursor comes back to it.
    picture("late", 6, 30);
    bank.step_count = 3;
    bank.background_step();
    EXPECT_EQ(bank.step_cursor, 4);
    EXPECT_EQ(width(4), 6);
    bank.step_count = 0;
    bank.background_step();
    EXPECT_EQ(bank.step_cursor, 4) << "no steps asked";
}

TEST_F(ImageBankFiles, ListFileFillsOneSlotPerName)
{
    c_bind_img_2d bank(2, 4);
    const std::string list = dir + "/list.txt";
    std::ofstream(list) << "\n   \n  pic.tga\n";
    EXPECT_EQ(bank.bank_load_list(2, list.c_str()), 0);
    INT32 named = 0;
    for (INT32 i = 0; i < bank.size; i++)
        if (bank.get_file_name(i)->len > 0)
            named++;
    EXPECT_EQ(named, 1);
    EXPECT_STREQ(bank.get_file_name(2)->c_str(), "pic.tga");
    // Saved back: one line a slot.
    const std::string saved = dir + "/saved.txt";
    EXPECT_EQ(bank.bank_save(1, 3, saved.c_str()), 0);
    std::ifstream in(saved);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "\npic.tga\n\n");
    print_probe probe;
    EXPECT_EQ(bank.bank_load_list(0, (dir + "/absent.txt").c_str()), -1);
    EXPECT_TRUE(probe.has("don't exist"));
    std::ofstream(dir + "/plain.txt") << "x";
    print_probe refused;
    EXPECT_EQ(bank.bank_save(0, 1, (dir + "/plain.txt/x").c_str()), -1);
    EXPECT_TRUE(refused.has("c_bind_img<class c_img_2d>::bank_save() file list"));
}

TEST_F(ImageBankFiles, LoaderThreadsReadInTheBackgroundAndAreJoinedOnClear)
{
    c_bind_img_2d bank(2, 4);
    for (INT32 i = 0; i < 6; i++) {
        const std::string name = "async" + std::to_string(i);
        bank.load_texture_async(i, picture(name.c_str(), i + 1, static_cast<UINT8>(10 * i)).c_str());
    }
    EXPECT_FALSE(bank.threads.empty());
    for (int wait = 0; wait < 6000 && bank.queue_length() > 0; wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(bank.queue_length(), 0);
    for (INT32 i = 0; i < 6; i++) {
        c_img_2d* image = bank.img_at(i);
        ASSERT_NE(image, nullptr) << i;
        EXPECT_EQ(image->width, i + 1);
        EXPECT_EQ(image->data[0], 10 * i);
    }
    // A new sleep of the settings is the running loaders' sleep from the
    // next read on.
    const INT32 sleep_before = image_loader_2d.thread_sleep;
    image_loader_2d.thread_sleep = 7;
    bank.load_texture_async(0, picture("async_again", 2, 5).c_str());
    EXPECT_EQ(bank.reader_thread_sleep.load(), 7);
    image_loader_2d.thread_sleep = sleep_before;
    for (int wait = 0; wait < 6000 && bank.queue_length() > 0; wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    print_probe probe;
    bank.clear();
    EXPECT_TRUE(bank.threads.empty());
    EXPECT_TRUE(probe.has("Successfully joined thread: bind_img_load_loop"));
}

// The texture binds of the mapping go to the layer selected in the user
// interface: its bind rows take the index, and the index the mapping reads
// back is that layer's in effect.
TEST_F(ImageBankFiles, BindForMapSetsTheSelectedLayerFromTheIndex)
{
    bank_2d_nb = 8;
    bank_2d_size = 32;
    bind_img_banks_create();
    const texturing_services saved_service = texturing_service;
    static INT32 dimension = 0;
    // Any object stands for the mapping node of the layer in focus; its mode
    // is dimension. The node the drawing left current maps nothing.
    static c_obj_ui* mapping = nullptr;
    c_layer stand_in, drawn;
    mapping = &stand_in;
    render_node_pointers& map_nodes = render_node_ptrs(render_node_kind::map);
    const render_node_pointers saved_nodes = map_nodes;
    map_nodes.focused = &stand_in;
    map_nodes.current = &drawn;
    texturing_service.map_current = []() -> c_obj_ui* { return nullptr; };
    texturing_service.map_mode = [](c_obj_ui* node) { return node == mapping ? dimension : 0; };
    // No selected layer: nothing is set, the index reads -1.
    dimension = 2;
    bind_tex_for_map_dim(2, 70);
    EXPECT_EQ(tex_index_for_map(), -1);

    c_layer layer;
    ui_layer = &layer;
    bind_tex_for_map_dim(2, 70);
    EXPECT_EQ(layer.bank_2d, 2);
    EXPECT_EQ(layer.bind_2d, 6);
    EXPECT_EQ(layer.bind_2d_out, 70);
    EXPECT_EQ(tex_index_for_map(), 70);
    // The layer's offset comes off the bank and column and back on the slot.
    layer.bind_2d_offset = 5;
    bind_tex_for_map_dim(2, 70);
    EXPECT_EQ(layer.bank_2d, 2);
    EXPECT_EQ(layer.bind_2d, 1);
    EXPECT_EQ(layer.bind_2d_out, 70);
    layer.bind_2d_offset = 0;
    // Bank 6, column 2, reads the previous frame buffer's entry 2.
    GOL::fbo_output_set_color(2, 900);
    bind_tex_for_map_dim(2, 6 * 32 + 2);
    EXPECT_EQ(layer.bank_2d, 6);
    EXPECT_EQ(layer.bind_2d, 2);
    EXPECT_EQ(layer.bind_2d_out, 900);
    GOL::fbo_outputs_reset();
    bind_tex_for_map_dim(1, 25);
    EXPECT_EQ(layer.bind_1d, 1);
    bind_tex_for_map_dim(1, -1);
    EXPECT_EQ(layer.bind_1d, 11);
    layer.bind_1d_res = 4;
    layer.bind_3d_res = 3;
    const struct {
        INT32 dimension, want;
    } reads[] = {{1, 4}, {3, 3}, {0, -1}};
    for (const auto& r : reads) {
        dimension = r.dimension;
        EXPECT_EQ(tex_index_for_map(), r.want) << r.dimension;
    }
    // The bank uploaded for the interface is the selected layer's in effect.
    const INT32 saved_bank_cur = c_layer::bank_2d_cur;
    const struct {
        INT32 bank_2d, bank_cur, first;
    } uploads[] = {{2, 0, 64}, {-1, 3, 96}};
    for (const auto& u : uploads) {
        layer.bank_2d = u.bank_2d;
        c_layer::bank_2d_cur = u.bank_cur;
        print_probe probe;
        bank_move_to_gpu_ui();
        EXPECT_TRUE(probe.has("From bind 2d " + std::to_string(u.first) + " Loading 32 textures")) << u.bank_2d;
    }
    c_layer::bank_2d_cur = saved_bank_cur;
    ui_layer = nullptr;
    mapping = nullptr;
    map_nodes = saved_nodes;
    texturing_service = saved_service;
    // The tables: 13 is table 1, -1 table 11.
    EXPECT_EQ(color_table_1d(13), color_table_1d(1));
    EXPECT_EQ(color_table_1d(-1), color_table_1d(11));
    const UINT8* ramp = color_table_1d(6);
    EXPECT_EQ(ramp[4 * 2 + 3], 28);
    EXPECT_EQ(ramp[4 * 16 + 3], 0xE0);
    EXPECT_EQ(ramp[4 * 12 + 3], 0xFF);
}

TEST_F(ImageBankFiles, ShapedImagesAndSaves)
{
    GOL::texture_npot_allow = false;
    c_bind_img_2d bank(2, 4);
    c_img_2d* image = bank.get_img(1, qvk::RGBA_INT8, 640, 480, false, nullptr, "test");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 1024);
    EXPECT_EQ(image->height, 512);
    EXPECT_EQ(image->cpu_keep, 1);
    EXPECT_EQ(bank.get_img(1, qvk::RGBA_INT8, 600, 400, false, nullptr, "test"), image);
    c_img_2d* exact = bank.get_img(1, qvk::RGBA_INT8, 300, 300, true, nullptr, "test");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->width, 512);
    EXPECT_EQ(exact->height, 512);
    // The red-blue twin matches for video frames.
    EXPECT_EQ(bank.get_img_ignore_bgr(1, qvk::BGRA_INT8, 100, 100, false, nullptr), exact);
    {
        print_probe probe;
        EXPECT_EQ(bank.save_img(5, "empty", 0), -3);
        EXPECT_TRUE(probe.has("no image in bind 5 to save as empty"));
    }
    const FLOAT32 red[4] = {1, 0, 0, 1};
    c_img_2d* small = bank.get_img(2, qvk::RGB_INT8, 4, 4, true, red, "test");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(bank.save_img(2, (dir + "/saved").c_str(), 0), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/saved.tga"));
    // Swap exchanges images and names.
    bank.swap(1, 2);
    EXPECT_EQ(bank.img_at(1), small);
    EXPECT_EQ(bank.img_at(2), exact);
}

// A slot given its first image says which ask made it.
TEST_F(ImageBankFiles, NewSlotImagesNameTheirMaker)
{
    struct maker_case {
        const char* name;
        bool twin_ask;
        const char* want;
    };
    const maker_case cases[] = {
        {"plain ask", false, "c_bind_img_2d::get_img() create new image 3"},
        {"red-blue twin ask", true, "c_bind_img_2d::get_img_ignore_bgr() create new image 3"},
    };
    for (const maker_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_bind_img_2d bank(2, 4);
        print_probe probe;
        c_img_2d* image = c.twin_ask ? bank.get_img_ignore_bgr(3, qvk::BGRA_INT8, 8, 8, true, nullptr)
                                     : bank.get_img(3, qvk::BGRA_INT8, 8, 8, true, nullptr, "test");
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(probe.has(c.want));
    }
}

TEST_F(ImageBankFiles, ReplacedImagesWaitForTheViewThread)
{
    c_bind_img_2d bank(2, 4);
    c_img_2d* held = bank.get_or_create(0);
    held->set_format_and_alloc(2, 2, qvk::RGB_INT8, "test");
    bank.load_texture_async(0, picture("later", 3, 9).c_str());
    for (int wait = 0; wait < 6000 && bank.queue_length() > 0; wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(bank.img_at(0), held);
    // The image the view thread may still hold is alive until it frees it.
    ASSERT_EQ(bank.retired.size(), 1u);
    EXPECT_EQ(bank.retired[0], held);
    EXPECT_EQ(held->width, 2);
    bank.free_retired();
    EXPECT_TRUE(bank.retired.empty());
    bank.clear();
}

// The last read asked for a slot stands, whether the loaders read it or the
// view thread at once, and whichever finishes first: a queued read that a
// later one superseded is dropped when it ends, so the image the view thread
// read (and may have drawn on) stays the slot's.
TEST_F(ImageBankFiles, TheLastReadAskedForASlotStands)
{
    struct read_case {
        const char* what;
        bool first_queued;
        bool second_queued;
    };
    const read_case cases[] = {
        {"a queued read, then one at once", true, false},
        {"two queued reads", true, true},
        {"a read at once, then a queued one", false, true},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        c_bind_img_2d bank(2, 4);
        const std::string first = picture("first", 3, 30), second = picture("second", 7, 70);
        bank.loaders_held.store(true);
        c_img_2d* at_once = nullptr;
        for (const auto& [queued, name] : {std::pair{c.first_queued, first}, std::pair{c.second_queued, second}}) {
            if (queued) {
                bank.load_texture_async(1, name.c_str());
            } else {
                ASSERT_EQ(bank.load_texture(1, name.c_str(), false), 0);
                at_once = bank.img_at(1);
            }
        }
        bank.loaders_held.store(false);
        for (int wait = 0; wait < 6000 && bank.queue_length() > 0; wait++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(bank.queue_length(), 0);
        c_img_2d* image = bank.img_at(1);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 7);
        EXPECT_EQ(image->data[0], 70);
        if (!c.second_queued) {
            EXPECT_EQ(image, at_once);
        }
        bank.free_retired();
        bank.clear();
    }
}

TEST_F(ImageBankFiles, RefusedAllocationsAndCopiesAreReported)
{
    GOL::texture_npot_allow = true;
    c_bind_img_2d bank(2, 4);
    // Too many bytes, and a format without a layout: refused at each ask,
    // the image refused before never handed back as fitting.
    struct refused_ask {
        qvk::PIXEL_FORMAT format;
        INT32 width, height;
    };
    const refused_ask asks[] = {{qvk::RGBA_FP32, 1 << 20, 1 << 20}, {qvk::UNKNOWN, 8, 4}};
    for (const refused_ask& a : asks)
        for (int ask = 1; ask <= 2; ask++) {
            print_probe probe;
            EXPECT_EQ(bank.get_img(1, a.format, a.width, a.height, true, nullptr, "test"), nullptr)
                << pixel_format_get(a.format).name << ", ask " << ask;
            EXPECT_TRUE(probe.has("can't allocate image 1")) << pixel_format_get(a.format).name << ", ask " << ask;
        }
    const bool can = GOL::copy_image_sub_can, allow = GOL::copy_image_sub_allow;
    GOL::copy_image_sub_can = GOL::copy_image_sub_allow = false;
    {
        print_probe probe;
        bank.copy_tex_to_tex(0, 1, false, false);
        EXPECT_TRUE(probe.has("we can't use copy_image_sub_data_2d() : skip copy"));
    }
    GOL::copy_image_sub_can = GOL::copy_image_sub_allow = true;
    GOL::tex_tables_release();
    c_tex2d_base::alloc(bank.size);
    {
        print_probe probe;
        bank.copy_tex_to_tex(3, 1, false, false);
        EXPECT_TRUE(probe.has("texture source 3 have no format : skip copy"));
    }
    GOL::copy_image_sub_can = can;
    GOL::copy_image_sub_allow = allow;
}

// ---------------------------------------------------------------- with a real GL context

#include "gol/core/gl_test_context.h"
#include "gol/tex/tex_fixture.h"
#include "gol/tex/texture.h"

namespace {

class ImageBankGpu : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        tex_settings_plain();
        c_img_2d::c_init();
        char name[] = "/tmp/qvk_bank_gpu_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        ASSERT_EQ(c_dir::push_def(dir.c_str()), 0);
    }
    void TearDown() override
    {
        c_dir::pop_def();
        tex_tables_reset();
        saved.restore();
        std::error_code e;
        std::filesystem::remove_all(dir, e);
        object_model_test::TearDown();
    }
    tex_settings_saved saved;
    std::string dir;
    // The set-up enters the case's folder; the case leaves it.
    files_test::cwd_keep cwd_;
};

}  // namespace

TEST_F(ImageBankGpu, NamedSlotIsReadAndUploadedWhenBound)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bind_img_2d bank(2, 4);
    bank.refresh();
    c_img_2d source;
    ASSERT_EQ(source.set_format_and_alloc(6, 4, qvk::RGBA_INT8, "test"), 0);
    for (UINT32 i = 0; i < source.data_size; i++)
        source.data[i] = static_cast<UINT8>(i * 7 + 3);
    ASSERT_EQ(source.write(o_str((dir + "/pic").c_str()), 0), 0);
    const std::string list = dir + "/list.txt";
    std::ofstream(list) << (dir + "/pic.tga") << "\n";
    ASSERT_EQ(bank.bank_load_list(5, list.c_str()), 0);
    EXPECT_EQ(bank.img_at(5), nullptr);
    bank.load_data_and_move_to_gpu(5);
    ASSERT_NE(bank.img_at(5), nullptr);
    EXPECT_EQ(c_tex2d_base::get_cur_index(), 5);
    EXPECT_EQ(c_tex2d_base::table[5].width, 6);
    c_img_2d back;
    ASSERT_EQ(back.set_format_and_alloc(6, 4, qvk::RGBA_INT8, "test"), 0);
    back.move_from_gpu();
    EXPECT_EQ(0, std::memcmp(back.data, source.data, source.data_size));

    // The colour tables: table 0 at start, 13 gives table 1.
    init_color_tables_1d();
    UINT8 texels[32 * 4] = {};
    qgl::glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(0, std::memcmp(texels, color_table_1d(0), sizeof texels));
    load_color_table_1d(13);
    qgl::glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(0, std::memcmp(texels, color_table_1d(1), sizeof texels));
    EXPECT_EQ(texels[8 * 4 + 0], 0x40);
    EXPECT_EQ(texels[4 * 4 + 3], 0x00);
}

// A computed volume in the current 3D slot is declared computed and
// uploaded to that slot's texture, as a computed 2D image is.
TEST_F(ImageBankGpu, ComputedVolumeIsStampedAndUploaded)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bind_img_3d bank(1, 4);
    bank.refresh();
    c_img_3d* volume = bank.get_img(0, 4, 4, 2, true, "test");
    ASSERT_NE(volume, nullptr);
    for (UINT32 i = 0; i < volume->data_size; i++)
        volume->data[i] = static_cast<UINT8>(i * 5 + 1);
    volume->file_name.set("read_from_a_file.raw");
    volume->changed = 0;
    volume->cpu_keep = 0;
    const UINT32 before = volume->unique_id;
    bank.cur_img_changed(false);
    EXPECT_EQ(volume->file_name.len, 0);
    EXPECT_NE(volume->unique_id, before);
    EXPECT_EQ(volume->cpu_keep, 1);
    EXPECT_EQ(volume->no_data, 0);
    // Uploaded: the slot's texture has the volume's size and pixels.
    EXPECT_EQ(volume->changed, 0);
    EXPECT_EQ(c_tex3d_base::get_cur_index(), 0);
    EXPECT_EQ(c_tex3d_base::table[0].width, 4);
    EXPECT_EQ(c_tex3d_base::table[0].depth, 2);
    std::vector<UINT8> back(volume->data_size, 0);
    qgl::glPixelStorei(GL_PACK_ALIGNMENT, 4);
    qgl::glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(0, std::memcmp(back.data(), volume->data, volume->data_size));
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

// Action 12: the interface slot's image read again from its file, named
// relative to the default folder; a slot the bank does not hold gives the
// bank's error box and changes nothing.
TEST_F(ImageBankFiles, ReloadActionRereadsTheInterfaceImage)
{
    c_bind_img_2d bank(2, 4);
    c_bind_img_2d* const saved = bind_img_2d;
    bind_img_2d = &bank;
    const std::string path = picture("shown", 5, 40);
    ASSERT_EQ(bank.load_texture(0, path.c_str(), false), 0);
    ASSERT_EQ(bank.img_at(0)->width, 5);
    // The file changes on disk (a later time, so that the reader sees it).
    picture("shown", 7, 90);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    c_dir::change("/", false);
    EXPECT_TRUE(do_action(12));
    ASSERT_NE(bank.img_at(0), nullptr);
    EXPECT_EQ(bank.img_at(0)->width, 7);
    EXPECT_EQ(bank.img_at(0)->data[0], 90);

    // The shown layer names slot 18 of a bank of 8.
    layers[layer_at(0)] = {18, 2};
    ui_layer = layer_at(0);
    c_img_2d* before = bank.img_at(0);
    print_probe probe;
    EXPECT_TRUE(do_action(12));
    EXPECT_TRUE(probe.has("in C++ c_bind_img<class c_img_2d>::refresh_ui() Bug for Wux : hd_img == NULL."));
    EXPECT_EQ(bank.img_at(0), before);
    bind_img_2d = saved;
}
