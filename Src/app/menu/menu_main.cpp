// The fixed context menus (menu_main.h): the build of the main menu and its
// sub menus, and the callbacks of their items. Sections: the build helpers,
// build_all, the typed callbacks, c_menu::main. View thread only.
#include "app/menu/menu_main.h"


#include <cstdio>
#include <vector>

#include "app/action.h"
#include "app/app_settings.h"
#include "app/menu/bdd_class_menu.h"
#include "app/image_banks.h"
#include "app/menu/lua_menu.h"
#include "app/main_start.h"
#include "app/menu/menu_deformer.h"
#include "app/program_info.h"
#include "base/box.h"
#include "app/input/param_activate.h"
#include "app/thread/window_modes.h"
#include "base/heap_check.h"
#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/deformer/def_node.h"
#include "bdd/geometry/bdd_gene_fractal.h"
#include "bdd/geometry/bdd_gene_level.h"
#include "bdd/geometry/spots_image.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/gl_module_settings.h"
#include "device/device_settings.h"
#include "device/neat.h"
#include "files/env/app_helpers.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "files/folders/dir_parser.h"
#include "files/env/file_dialogs.h"
#include "files/folders/find_dup.h"
#include "files/env/quit.h"
#include "gol/shader/glsl.h"
#include "image/img_2d.h"
#include "math/math_utils.h"
#include "math/noise_tools.h"
#include "math/rand.h"
#include "math/spots.h"
#include "draw/turb_dist_graph.h"
#include "object/bind.h"
#include "object/param_file.h"
#include "object/param_focus.h"
#include "object/self_check.h"
#include "object/factory.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "net/midi.h"
#include "net/midi_store.h"
#include "app/thread/named_threads.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/materials.h"
#include "draw/font_bank.h"
#include "sound/sound_settings.h"
#include "capture/capture_report.h"
#include "tree/layer.h"
#include "video/texture/tex_video.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/layers.h"
#include "tree/trax_types.h"

// Builds a tree of numbered context menus once at start and turns a picked number into work. Each
// menu is tied to one callback taking an int, so an item's id is all that a pick carries, and the
// ids given in build_all must agree with the tests in the callbacks. Most callbacks first store
// themselves and the id, which lets repeat_last_command run the same pick again. Loading and
// saving go through a dialog: the pick starts it, and a handler registered by menus_plug does the
// file work once a name is known. The ids of the built menus are kept in menu_ids, whose
// builtin_main also marks the build as done.
menu_ids_rec menu_ids;
// These three are references, not copies: a write through either name changes the same variable.
// Note that menu_param_list_id is bound to menu_id_tree.
INT32& menu_main_id = menu_id_main;
INT32& menu_tree_param_id = menu_id_tree_param;
INT32& menu_param_list_id = menu_id_tree;
// Null until a callback has recorded itself, and repeat_last_command does nothing while it is
// null.
context_menu_callback menu_last_callback = nullptr;
INT32 menu_last_item = 0;
// The two choices outlive the pick that set them: bank_load and bank_save write them before the
// dialog starts, and image_bank_load and image_bank_save read them when the file name arrives.
INT32 menu_bank_load_choice = 0;
INT32 menu_bank_save_choice = 0;
// Indexed by texture dimension minus one, then 0 for minification and 1 for magnification. The
// values are item ids of the filter menus, so the start value 1 is LINEAR everywhere.
INT32 menu_texture_filter[3][2] = {{1, 1}, {1, 1}, {1, 1}};

namespace {

// ------------------------------------------------------------ build helpers

// An entry of a menu being built: an item, a separator or a sub menu.
struct entry {
    // Only the pointer is held, so the text must stay valid until make has handed it to the menu;
    // string literals do.
    C_PCHAR text;
    // For an item this is the number its menu's callback receives; for a sub menu it is the id
    // returned by the build of that menu; for a separator it is 0 and make does not read it.
    INT32 id;
    enum kind_t { item, separator, sub } kind;
};

entry it(C_PCHAR text, INT32 id)
{
    return {text, id, entry::item};
}
entry sep()
{
    return {"", 0, entry::separator};
}
entry sub(C_PCHAR text, INT32 menu_id)
{
    return {text, menu_id, entry::sub};
}

// A new menu with the callback holding the entries; its id.
int make(context_menu_callback callback, const std::vector<entry>& entries)
{
    // The add calls below take no menu id: they go to the menu created last. Sub menus therefore
    // have to be complete before their parent is made, and a caller may keep adding to the
    // returned menu only until it creates another one.
    const int id = menu::create(callback);
    for (const entry& e : entries) {
        if (e.kind == entry::item)
            menu::add_item(e.text, e.id, 0);
        else if (e.kind == entry::separator)
            menu::add_separator();
        else
            menu_add_sub_menu(e.text, e.id);
    }
    return id;
}

// The image-bank list: two fixed items, then "00".."63" with ids 2 up.
int make_bank_list(context_menu_callback callback, C_PCHAR first, C_PCHAR second)
{
    // Ids 0 and 1 are taken by the fixed items, whose meaning depends on the callback, so the
    // numbered entries are shifted by two. The entry "05" has id 7, and the callbacks subtract 2
    // to get 5 back.
    const int id = make(callback, {it(first, 0), it(second, 1)});
    // The count is taken when the menu is built. Without the image bank only the two fixed items
    // remain.
    INT32 count = bind_img_2d ? bind_img_2d->size : 0;
    if (count > 64)
        count = 64;
    char label[8];
    for (INT32 i = 0; i < count; i++) {
        std::snprintf(label, sizeof label, "%02d", (int)i);
        menu::add_item(label, i + 2, 0);
    }
    return id;
}

// The bank menus' callbacks: the chosen entry becomes the bank's current;
// a video list item also goes to the video texture updated last.
void video_choose(int n)
{
    if (g_video_bind)
        g_video_bind->set_cur(n);
    // The cast yields null when there is no last texture or it is of another type, and then only
    // the bank's current entry changes.
    if (c_tex_video* texture = dynamic_cast<c_tex_video*>(c_layer::tex_video_last.get()))
        texture->video_src = n;
}
template <c_shaders** bank>
void shader_choose(int n)
{
    // The bank is a template argument because a menu callback receives nothing but the item id;
    // each bank so gets a function of its own. The pointer is read at the pick, not at the build,
    // so a bank that is still missing is simply skipped.
    if (*bank)
        (*bank)->set_current(n);
}
template <c_shaders** bank>
int make_shader_menu()
{
    // An id of 0 or less from menu_build counts as a failure. The empty menu made instead gives
    // the main menu a real id to attach, so its entry is still there.
    if (*bank) {
        const INT32 id = (*bank)->menu_build(&shader_choose<bank>);
        if (id > 0)
            return id;
    }
    return menu::create(&shader_choose<bank>);
}

// A bank's menu (items from id 0), or an empty menu without the bank.
int make_bank_menu(c_bind* bank, INT32 first, context_menu_callback callback)
{
    // The first argument is the id of the bank's first entry and has to match what the callback
    // subtracts: the image bank passes 20512 because its items share main with many others, while
    // banks with a callback of their own start at 0.
    if (bank) {
        const INT32 id = bank->menu_build(first, callback);
        if (id > 0)
            return id;
    }
    return menu::create(callback);
}

// The global materials node's bank menu (its bank made when missing); an
// empty menu without the node.
void material_none(int)
{
}
int material_menu()
{
    c_materials* table = c_materials::global;
    // A null table stops the test before make_bind is called, and make_bind returns 0 on success.
    // Any failure on the way ends in the empty menu, whose callback does nothing.
    if (table && table->make_bind() == 0) {
        const INT32 id = table->menu_build();
        if (id > 0)
            return id;
    }
    return menu::create(&material_none);
}

void record(context_menu_callback callback, int n)
{
    // Called at the start of a callback, before the item's work, so that the work can still
    // replace menu_last_item. deformer_start_stop relies on this to make a repeat do the opposite
    // of the last pick.
    menu_last_callback = callback;
    menu_last_item = n;
}

}  // namespace

namespace c_menu {

// ------------------------------------------------------------ build_all

void build_all()
{
    // A second call returns at once, so the menus and their ids are made a single time. The mark
    // is set near the end of the build, by the assignment of the main menu's id.
    if (menu_ids.builtin_main > 0)
        return;
    menu_ids_rec& m = menu_ids;
    // From here the order runs from the leaves to the root, because sub needs the id of a menu
    // that exists. The load and save lists are each used in two places, under Open or Save as and
    // under Bank.
    const int load_list = make_bank_list(&bank_load, "In Current", "At Current_Bind");
    const int save_list = make_bank_list(&bank_save, "Current", "ALL");

    // The ids under Open and Save as are data type numbers, not positions: open and save_as hand
    // them unchanged to the dialogs. "Bsp..." has id 17, the type for which menus_plug registers a
    // loader, so changing an id here changes which kind of file is read.
    const int open_image = make(&open, {it("Texture...", 0), it("Texture 3D (vtk)...", 1),
                                        it("Image Bind List...", 10), it("Anim Param...", 25),
                                        it("Image Proc Param...", 26)});
    const int open_bdd = make(&open, {it("3D Model...", 29), it("Triangle Object...", 30),
                                      it("Motion Capture data..", 42), it("Motion Capture Actor..", 57),
                                      it("Face...", 24), it("Tube...", 7), it("Tube Height map...", 3),
                                      it("Particle...", 20), it("Particle Emission Mask...", 4),
                                      it("Particle Emission Image...", 5), it("Particle Color map...", 6),
                                      it("Boid...", 66), it("Bsp...", 17), it("Array...", 34),
                                      it("Text 2D...", 31), it("Sound...", 43), it("Movie...", 52),
                                      it("FBX...", 102)});
    const int open_menu = make(
        &open, {sub("Image", open_image), sub("Image Bank", load_list), sub("Bdd", open_bdd), it("Font...", 69),
                it("Video...", 70), it("Shader...", 93), it("Deformer List...", 9), it("Deformer...", 8),
                it("Camera...", 11), it("Feedback...", 27), it("Rendering...", 13), it("Color Transfer...", 19),
                it("Light Group...", 14), it("Lights Switch...", 48), it("Model...", 50), it("Fog...", 18), sep(),
                it("Quorvel Global Pref...", 12), it("All Traxs...", 32), it("One Layer...", 35),
                it("Environment...", 15), sep(), it("Demo...", 16)});

    const int save_image = make(&save_as, {it("Snapshot...", 2), it("Volume 3D...", 101),
                                           it("Image Bind List...", 10), it("Anim Param...", 25),
                                           it("Image Proc Param...", 26), it("Lenticular...", 28),
                                           it("Image C++...", 60)});
    const int save_bdd = make(&save_as, {it("Triangle Object...", 30), it("Face...", 24), it("Boid...", 66),
                                         it("Tube...", 7), it("Particle...", 20), it("Array...", 34),
                                         it("Text 2D...", 31), it("Wavefront Obj file...", 29)});
    const int save_menu = make(
        &save_as, {sub("Image", save_image), sub("Image Bank", save_list), sub("Bdd", save_bdd),
                   it("Deformer List...", 9), it("Deformer...", 8), it("Camera...", 11), it("Feedback...", 27),
                   it("Rendering...", 13), it("Color Transfer...", 19), it("Light Group...", 14),
                   it("Lights Switch...", 48), it("Model...", 50), it("Fog...", 18), sep(),
                   it("Quorvel Global Pref...", 12), it("All Traxs...", 32), it("One Layer...", 35),
                   it("Environment...", 15)});

    // The ids start at 20512 because main takes 20512 to 22559 as image bank entries, which is
    // room for 2048 of them.
    const int bind_menu = make_bank_menu(bind_img_2d ? bind_img_2d->bind_ui : nullptr, 20512, &main);
    const int on_board = make_bank_list(&bank_on_board, "Current", "ALL");
    const int bank = make(&bank_on_board, {sub("Load", load_list), sub("Save", save_list), sub("On Board", on_board)});

    const int layer = make(&main, {it("Focus current", 3302)});
    const int group = make(&main, {it("Focus current", 3201)});
    const int module = make(&main, {it("Focus current", 3101)});
    const int inverse_menu = make(&inverse, {it("Image", 0), it("Alpha", 4), it("Red", 1), it("Green", 2),
                                             it("Blue", 3)});
    const int image = make(&main, {sub("Bind", bind_menu), sub("Bank", bank), sub("Inverse", inverse_menu),
                                   it("DifRea Point", 2502), it("DifRea Stripe", 2503), it("DifRea do", 2504),
                                   it("DifRea load_image", 2505)});

    // The labels follow the ids: an id is 2000 plus ten times the factor. ".1" is 2001, "2.0" is
    // 2020 and the separate "3.0" is 2030; lights_item turns them back into the number.
    static const C_PCHAR intensity_labels[] = {".1",  ".2",  ".3",  ".4",  ".5",  ".6",  ".7",
                                               ".8",  ".9",  "1.0", "1.1", "1.2", "1.3", "1.4",
                                               "1.5", "1.6", "1.7", "1.8", "1.9", "2.0"};
    const int intensity = make(&main, {});
    // These items must be added before local_viewer is created, since add_item fills the menu made
    // last.
    for (int i = 0; i < 20; i++)
        menu::add_item(intensity_labels[i], 2001 + i, 0);
    menu::add_item("3.0", 2030, 0);
    const int local_viewer = make(&main, {it("Off", 110), it("On", 111)});
    const int two_side = make(&main, {it("Off", 112), it("On", 113)});
    const int attenuation = make(&main, {it("Off", 120), it("On", 121)});
    const int light = make(&main, {it("Toggle Light\tkey l,L", 1900), it("Toggle Psy", 1910),
                                   sub("Intensity", intensity), sub("Local Viewer", local_viewer),
                                   sub("Two side", two_side), sub("Attenuation", attenuation)});
    char label[96];
    // Appended to the light menu, still the last one created. Ids 100 to 106 stand for lights 0 to
    // 6, and main maps them to seven consecutive actions.
    for (int n = 0; n <= 6; n++) {
        std::snprintf(label, sizeof label, "Toggle light %d\tkey %d", n, n);
        menu::add_item(label, 100 + n, 0);
    }

    // The position in the list is the value stored in menu_texture_filter. Magnification gets the
    // short list because OpenGL has no mipmap filters for it; the 1D minification menu also offers
    // just these two.
    const std::vector<entry> two_filters = {it("NEAREST", 0), it("LINEAR", 1)};
    const std::vector<entry> six_filters = {it("NEAREST", 0),
                                            it("LINEAR", 1),
                                            it("NEAREST_MIPMAP_NEAREST", 2),
                                            it("LINEAR_MIPMAP_NEAREST", 3),
                                            it("NEAREST_MIPMAP_LINEAR", 4),
                                            it("LINEAR_MIPMAP_LINEAR", 5)};
    const int min_1d = make(&texture_filter_1d_min, two_filters);
    const int mag_1d = make(&texture_filter_1d_mag, two_filters);
    const int min_2d = make(&texture_filter_2d_min, six_filters);
    const int mag_2d = make(&texture_filter_2d_mag, two_filters);
    const int min_3d = make(&texture_filter_3d_min, six_filters);
    const int mag_3d = make(&texture_filter_3d_mag, two_filters);
    const int tex_1d = make(&main, {sub("Magnification", mag_1d), sub("Minification", min_1d)});
    const int tex_2d = make(&main, {sub("Magnification", mag_2d), sub("Minification", min_2d)});
    const int tex_3d = make(&main, {sub("Magnification", mag_3d), sub("Minification", min_3d)});
    const int texture = make(&main, {it("Toggle Anim", 1700), sub("Texture 1D", tex_1d), sub("Texture 2D", tex_2d),
                                     sub("Texture 3D", tex_3d)});

    // The generic primitive module's fractal menu (an empty one when it
    // can't be made).
    int fractal = fractal_menu_build();
    // An id of 0 or less means the menu could not be made. An empty one takes its place so that
    // the "Fractal" entry below has a menu to open.
    if (fractal <= 0)
        fractal = menu::create(&main);

    m.bdd_class = bdd_class_menu_id();
    if (m.bdd_class <= 0)
        m.bdd_class = menu::create(&bdd_class);

    const int material = material_menu();
    const int font = make_bank_menu(font_bank, 0, &font_bind_menu_pick);
    const int video = make_bank_menu(g_video_bind, 0, &video_choose);
    const int vertex_shader = make_shader_menu<&shader_bank_vertex>();
    const int geometry_shader = make_shader_menu<&shader_bank_geometry>();
    const int pixel_shader = make_shader_menu<&shader_bank_fragment>();
    const int compute_shader = make_shader_menu<&shader_bank_compute>();
    const int text = make_bank_menu(g_text_bind, 0, &text_bind_menu_select);

    // Has to come before the next statement, which reads the Add, Focus On and Remove menu ids out
    // of menu_ids while it builds the entries.
    deformer_menus_build();
    m.deformer = make(&main, {it("Start", 2300), it("Stop", 2301), sub("Add", m.deformer_add),
                              sub("Focus On", m.deformer_focus), sub("Remove", m.deformer_remove),
                              it("Remove ALL", 2302)});

    // Apart from "Focus on", an id is 1200 plus the focal value, so a new value needs no new code
    // in main as long as it lies between 1 and 199.
    const int focal = make(&main, {it("Focus on", 1200), it("10", 1210), it("40", 1240), it("50", 1250),
                                   it("80", 1280), it("120", 1320), it("150", 1350), it("179", 1379),
                                   it("180", 1380)});
    const int format_menu = make(&format, {it("Full Screen", 24)});
    // The id of each size is its row in window_size_table, which the format callback passes on as
    // the window mode. The loop runs while format_menu is still the menu being filled, so it must
    // stay ahead of the camera menu.
    for (INT32 r = 0; r < WINDOW_MODE_FULLSCREEN; r++) {
        const window_size_entry& e = window_size_table[r];
        // The custom mode shows its name without a size. For the others the name is cut at 64
        // characters: with a space, two numbers of at most 11 characters, the "x" and the final
        // zero that makes 89, which fits the 96 bytes of the label.
        if (r == WINDOW_MODE_CUSTOM)
            std::snprintf(label, sizeof label, "%.64s", e.name);
        else
            std::snprintf(label, sizeof label, "%.64s %dx%d", e.name, (int)(e.width * window_scale_factor),
                          (int)(e.height * window_scale_factor));
        menu::add_item(label, r, 0);
    }
    const int camera = make(&main, {sub("Format", format_menu), sub("Focal", focal),
                                    it("Toggle Perspective\tkey v", 1401),
                                    it("Toggle Orbiting\tkey Shift Ctrl F4", 1402),
                                    it("Toggle Orbiting play\tkey Ctrl F4", 1403), it("Toggle Flying\tkey V", 1404),
                                    it("Toggle Axes\tkey a,A", 1405), it("Toggle Origins\tkey alt a,A", 1406),
                                    it("Toggle Stereo", 1407)});
    const int clear_color = make(&main, {it("Custom", 1600), it("Black", 1601), it("Grey 25%", 1602),
                                         it("Grey 50%", 1603), it("Grey 75%", 1604), it("White", 1605), sep(),
                                         it("Red", 1606), it("Green", 1607), it("blue", 1608), sep(),
                                         it("Cyan", 1609), it("Yellow", 1610), it("Magenta", 1611)});
    const int rendering = make(&main, {sub("Clear Color", clear_color), it("Toggle Blending", 1500),
                                       it("Toggle Culling\tkey c,C", 1501), it("Toggle Line on top", 1502),
                                       it("Toggle Point on top", 1503), it("Toggle Random on Color", 1504)});
    const int frame_rate = make(&main, {it("Real Time", 2400), it("Fixed Time", 2401),
                                        it("Print every frame\tkey p", 1800),
                                        it("Print every 100 frames\tkey P", 1801), it("Test SwapBuffer", 1802),
                                        it("Show missed field", 1803)});

    const int calibration = make(&main, {it("Default", 2860), it("Open", 2861), it("Close", 2862)});
    const int neat_visu = make(&main, {it("Toggle", 2850), it("No", 2851), it("Curves", 2852), it("Sliders", 2853),
                                       it("Full", 2854)});
    const int neat = make(&main, {sub("Visualization", neat_visu), sub("Calibration", calibration),
                                  it("Start", 2800), it("Stop", 2801)});
    const int tracker = make(&main, {sub("Neat", neat)});
    const int visualization = make(&main, {it("Toggle trax view", 2101)});
    const int debug = make(
        &main, {it("Check Heap", 2201), it("Send Midi test", 2202), it("Verbose All Off", 2203),
                it("Toggle Verbose Param", 2204), it("Toggle Verbose Param Load", 2205),
                it("Toggle Verbose Event", 2206), it("Toggle Verbose Keyboard", 2207),
                it("Toggle Verbose Mouse", 2208), it("Toggle Verbose Callback", 2209),
                it("Toggle Verbose Memory Alloc", 2210), it("Toggle Verbose Midi", 2211),
                it("Toggle Verbose Fft", 2212), it("Toggle Verbose Capture", 2213),
                it("Toggle Verbose Net in", 2214), it("Toggle Verbose Net out", 2215),
                it("Set Demo Log On", 2216), it("Print Orphan Object", 2218), it("print processes", 2219),
                it("test math", 2220)});

    const int test_menu = make(&test, {it("Test math", 0), it("Test random generator", 1), it("registry", 2),
                                       it("factory", 3), it("Hierarchy", 4), it("Check Obj_ui", 5),
                                       it("Obj_ui create delete", 6), it("Test dir parser", 7)});
    const int turbulence = make(&main, {it("Focus", 2900), it("Test", 2901), it("Save", 2902), it("Normalize", 2903),
                                        it("Toggle Visualization", 2904)});
    const int dev = make(&main, {sub("Turbulence", turbulence)});
    const int command = make(&main, {it("Detect dup", 3600)});
    const int wux = make(&main, {sub("Command", command), sub("Test", test_menu), sub("Dev", dev)});

    // Runs before the main menu is put together because the "Global" entry reads m.focus_list.
    create_focus_menus();

    m.builtin_main = make(
        &main, {sub("Open", open_menu),       sub("Save as", save_menu),
                sep(),                        sub("Tracker", tracker),
                sub("Global", m.focus_list),  sep(),
                sub("Module", module),        sub("Group", group),
                sub("Layer", layer),          sep(),
                sub("Bdd", m.bdd_class),      sub("Fractal", fractal),
                sub("Deformer", m.deformer),  sep(),
                sub("Image", image),          sub("Video", video),
                sep(),                        sub("Vertex Shader", vertex_shader),
                sub("Pixel Shader", pixel_shader), sub("Geometry Shader", geometry_shader),
                sub("Compute Shader", compute_shader), sep(),
                sub("Material", material),    sub("Font", font),
                sub("Text", text),            sep(),
                sub("Frame Rate", frame_rate), sub("Camera", camera),
                sub("Light", light),          sub("Rendering", rendering),
                sub("Texture", texture),      sep(),
                sub("Visualization", visualization), sub("Debug", debug),
                sub("Wux", wux),              sep(),
                it("Readme", 2),              it("About", 3400),
                it("Quit", 3500),             sep(),
                it("Exit no save", 3501),     it("Exit no save no shut", 3502)});
    // This also sets menu_id_main, the variable behind the reference.
    menu_main_id = m.builtin_main;
    build_param();
}

void repeat_last_command()
{
    // The callback records itself again on the way, so repeating can go on, and an item that
    // swapped menu_last_item alternates between its two states.
    if (menu_last_callback)
        menu_last_callback(menu_last_item);
}

// ------------------------------------------------------------ typed callbacks

void open(int n)
{
    record(&open, n);
    // A texture is read into the current layer's slot: the bank's current
    // index follows it first (slot 0 without a current layer).
    const bool layer = c_layer::cur() != nullptr;
    if (n == 0 && bind_img_2d && bind_img_2d->bind_ui)
        bind_img_2d->bind_ui->set_cur(layer ? c_layer::bind_2d_cur : 0);
    // The 3D bank is handled like the 2D one: its current index has to be set before the dialog
    // starts, because the dialog call itself carries only the data type.
    if (n == 1 && bind_img_3d && bind_img_3d->bind_ui)
        bind_img_3d->bind_ui->set_cur(layer ? c_layer::bind_3d_cur : 0);
    dialog_load_by_value_begin(n, nullptr);
}

void save_as(int n)
{
    record(&save_as, n);
    dialog_save_by_value_begin(n, nullptr);
}

void bank_load(int n)
{
    record(&bank_load, n);
    // Stored before the dialog begins, since the loader gets a file name but not the menu item.
    // Type 65 is the one that menus_plug ties to image_bank_load.
    menu_bank_load_choice = n;
    dialog_load_by_value_begin(65, nullptr);
}

void bank_save(int n)
{
    record(&bank_save, n);
    // Same hand-over as for loading, with a variable of its own, so a load choice and a save
    // choice do not overwrite each other.
    menu_bank_save_choice = n;
    dialog_save_by_value_begin(65, nullptr);
}

void bank_on_board(int n)
{
    record(&bank_on_board, n);
    if (bind_img_2d == nullptr)
        return;
    // Ids follow make_bank_list: 0 is "Current", 1 is "ALL", and from 2 up the bank number is the
    // id minus 2, so "03" arrives as 5.
    if (n == 1)
        bank_move_to_gpu_all();
    else if (n == 0)
        bank_move_to_gpu_ui();
    else if (n >= 2)
        bank_move_to_gpu_bank(n - 2);
}

void inverse(int n)
{
    record(&inverse, n);
    c_img_2d* image = bind_img_2d ? bind_img_2d->img_at(-1) : nullptr;
    if (image == nullptr)
        return;
    // Item 0 inverts the whole image. The others name one component by id minus 1: red 1 gives 0,
    // green 2 gives 1, blue 3 gives 2 and alpha 4 gives 3, although the menu lists alpha before
    // red.
    if (n == 0)
        c_img_2d::inverse(image);
    else if (n >= 1 && n <= 4)
        c_img_2d::compo_inverse(image, n - 1);
}

void format(int n)
{
    record(&format, n);
    // The bound is the number of modes, not the fullscreen index at which the menu's loop stops,
    // so modes that have their own fixed item pass too.
    if (n >= 0 && n < WINDOW_MODE_NB)
        window_mode_set(n);
}

// The "Neat" items on the two Neat interfaces that exist: Start, Stop (an
// active one with its port open closes it, with the close's one switch line), the
// visualisation toggle (mode - 1, wrapped to 0..3) and the default
// calibration.
void neat_command(int n)
{
    for (c_neat* neat : {neat_one, neat_two}) {
        if (neat == nullptr)
            continue;
        if (n == 2800) {
            neat->start();
        } else if (n == 2801) {
            // An interface that is inactive or whose port is not open is left as it is, so a
            // second Stop changes nothing and prints nothing.
            if (neat->_active && neat->is_open) {
                // The close says its switch line.
                neat->close();
                neat->is_open = false;
                neat->want_open = false;
            }
        } else if (n == 2850) {
            // The mask makes the step down wrap: 0 minus 1 is -1, and -1 & 3 is 3, so repeated
            // picks run 3, 2, 1, 0 and then 3 again.
            neat->visualisation_mode = (neat->visualisation_mode - 1) & 3;
        } else {
            neat->reset_filters();
        }
    }
}

// The generators' period test takes seconds: it runs on its own thread.
void test_random_start()
{
    // The lambda captures nothing, so it converts to the plain function pointer a thread start
    // needs, and the null argument is ignored.
    begin_thread("Test random", [](void*) { rand_period_test(); }, nullptr);
}

void test(int n)
{
    record(&test, n);
    switch (n) {
    case 0: math_module_test(); return;
    case 1: test_random_start(); return;
    case 2: registry_test(); return;
    case 3: factory_list(); return;
    case 4: {
        c_factory_base* f = c_factory_base::get_factory_by_name("obj_ui");
        check_hierarchy(f);
        if (f)
            print_class_tree(f);
        return;
    }
    case 5: c_factory_base::check_all_obj(); return;
    case 6: create_destroy_idle(); return;
    case 7: {
        o_str folder;
        // A result of 0 means the dialog ended with a choice; the length is tested as well so that
        // an empty path is not walked.
        if (dialog_folder(folder, "pick up a folder to test dir parser", nullptr) == 0 && folder.len > 0)
            c_dir_parser::print_tree(folder.c_str());
        return;
    }
    default: return;
    }
}

// Defines one callback per dimension and filter kind, because the item id alone would not tell
// which of the six menus was used. The d and k arguments are the two indexes of
// menu_texture_filter.
#define QVK_FILTER_CALLBACK(fn, d, k)                                                                                   \
    void fn(int n)                                                                                                      \
    {                                                                                                                   \
        record(&fn, n);                                                                                                 \
        menu_texture_filter[d][k] = n;                                                                                  \
    }
// Each line must match the menu that build_all ties to it. Picking LINEAR_MIPMAP_LINEAR under
// Texture 2D, Minification calls the function for 1, 0 with 5 and so sets
// menu_texture_filter[1][0] to 5.
QVK_FILTER_CALLBACK(texture_filter_1d_min, 0, 0)
QVK_FILTER_CALLBACK(texture_filter_1d_mag, 0, 1)
QVK_FILTER_CALLBACK(texture_filter_2d_min, 1, 0)
QVK_FILTER_CALLBACK(texture_filter_2d_mag, 1, 1)
QVK_FILTER_CALLBACK(texture_filter_3d_min, 2, 0)
QVK_FILTER_CALLBACK(texture_filter_3d_mag, 2, 1)
#undef QVK_FILTER_CALLBACK

}  // namespace c_menu

// ------------------------------------------------------------ c_menu::main

namespace {

// The verbose switches of the "Debug" items, in item order (2204 up).
struct verbose_switch {
    C_PCHAR name;
    bool* flag;
};
// A row's index is its item id minus 2204, so rows and menu items must be kept in the same order.
// The capture switch has to stay last, at index 9, because "Verbose All Off" treats that row on
// its own.
const verbose_switch verbose_switches[] = {
    {"Param Verbose", &param_verbose},     {"List load Verbose", &param_list_load_verbose},
    {"Verbose Event", &verbose_event},     {"Verbose Keyboard", &verbose_keyboard},
    {"Verbose Mouse", &verbose_mouse},     {"Verbose Callback", &verbose_callback},
    {"Memory Verbose", &verbose_memory},   {"Midi Verbose", &g_midi.verbose.master},
    {"FFT Verbose", &fft_verbose},         {"Capture Verbose", &capture_verbose},
};
// main indexes the table with ids 2204 to 2213, which is 0 to 9. A row removed without changing
// that range would be read past the end, so the build stops here instead.
static_assert(std::size(verbose_switches) == 10);

void verbose_set(const verbose_switch& s, bool on)
{
    if (s.flag)
        *s.flag = on;
    print_switch_bool(s.name, on);
}

// The numbered actions of the fixed items.
struct item_action {
    INT32 item;
    INT32 action;
};
// Items that do no more than run a numbered action. A new one needs a line here and a menu entry,
// but no case in main. 2214 and 2215 follow the verbose items in the menu yet are actions, not
// rows of verbose_switches.
const item_action item_actions[] = {
    {1401, 23},  {1402, 32},  {1403, 33},  {1404, 24},  {1405, 5},   {1406, 105}, {1407, 37},
    {1500, 151}, {1501, 52},  {1502, 152}, {1503, 153}, {1504, 154}, {1700, 149}, {1900, 77},
    {2101, 167}, {2214, 99},  {2215, 100}, {2400, 157}, {2401, 158}, {3101, 72},  {3201, 69},
    {3302, 66},
};

void heap_check_report()
{
    // A walk of the allocator's records of the main heap (base/heap_check.h):
    // the line says what was walked and what was not.
    const heap_walk_result r = heap_walk();
    // A heap that was not walked is reported first: it is neither good nor damaged, and the
    // figures printed at the end would mean nothing.
    if (!r.walked) {
        print_bad_news("Heap not checked: %s", r.why);
        return;
    }
    if (r.damaged) {
        print_error("Heap damaged: %s", r.why);
        return;
    }
    print_good_news("Heap is Ok: %llu records walked in the main heap (%llu bytes, %llu free in %llu records); "
                    "not walked: %llu bytes in the other arenas' heaps, %llu blocks mapped on their own (%llu bytes)",
                    (unsigned long long)r.records, (unsigned long long)r.bytes, (unsigned long long)r.free_bytes,
                    (unsigned long long)r.free_records, (unsigned long long)r.other_bytes,
                    (unsigned long long)r.mapped_records, (unsigned long long)r.mapped_bytes);
}

void deformer_start_stop(int n)
{
    const bool want = n == 2300;
    c_def_node* node = deformer_menu_node();
    if (node == nullptr) {
        // The missing node is reported, but the function goes on to the swap at its end. A node
        // already in the wanted state is left alone, with no line printed.
        print_error("c_obj_ui::set_active() on Null obj_ui");
    } else if (node->_active != want) {
        node->_active = want;
        C_PCHAR label = node->get_label();
        // The node's own label is used when it has one; a null or empty label falls back to the
        // label of its class.
        print_switch_bool(label && *label ? label : node->get_class_label(), want);
    }
    // Replaces the id that main recorded, so repeating the last command after Start runs Stop, and
    // the next repeat runs Start again.
    menu_last_item = want ? 2301 : 2300;
}

bool lights_item(int n)
{
    c_lights* lights = c_lights::cur();
    if (n >= 110 && n <= 121) {
        // True means that the item belongs to the lights and main must stop there. It is returned
        // without lights too, otherwise the id would run on to main's message about unused items.
        if (lights == nullptr)
            return true;
        if (n == 110 || n == 111)
            lights->local_viewer = n == 111;
        else if (n == 112 || n == 113)
            lights->two_side = n == 113;
        else if (n == 120 || n == 121)
            lights->flag_atte = n == 121;
        else
            return false;
        return true;
    }
    if (n == 1910) {
        if (lights)
            lights->psy_next();
        return true;
    }
    if (n >= 2000 && n <= 2099) {
        // The last part of the id is the factor in tenths: 2015 gives 1.5 and 2030 gives 3.0.
        if (lights)
            lights->intensity_factor = (FLOAT32)((n - 2000) * 0.1);
        return true;
    }
    return false;
}

// The spot simulation's commands on the 2D bank's current image (2502 to
// 2505). The simulation image is looked up in the bank first: one the bank
// no longer holds is forgotten. After a display, its slot is uploaded.
INT32 spots_slot_of(const c_img_2d* image)
{
    // A null image is refused first, because an empty slot would compare equal to it and be
    // returned as a match.
    if (bind_img_2d == nullptr || image == nullptr)
        return -1;
    // Pointers are compared but never followed, so this may be asked about an image that has been
    // destroyed since. The answer is its slot, or -1.
    for (size_t i = 0; i < bind_img_2d->slots.size(); ++i)
        if (bind_img_2d->slots[i] == image)
            return static_cast<INT32>(i);
    return -1;
}

void spots_command(int n)
{
    if (bind_img_2d == nullptr)
        return;
    // Must happen before any simulation call, so that none of them works on an image the bank has
    // dropped.
    if (spots_slot_of(n_spots::sim_image) < 0)
        n_spots::sim_image = nullptr;
    c_img_2d* image = nullptr;
    // "DifRea do" continues the running simulation and needs no source image, so nothing is looked
    // up or loaded for it.
    if (n != 2504)
        image = bind_img_2d->img_at_loaded(bind_img_2d->get_index_valid(-1));
    // Point and stripe only start the simulation and leave before the display; the third argument
    // selected here is stripe.
    if (n == 2502 || n == 2503) {
        n_spots::start(image, n == 2503);
        return;
    }
    if (n == 2504)
        semi_equilibria_iterate();
    else
        n_spots::init_from_image(image);
    // The shown image may be in a slot other than the current one, so its place is searched again.
    // With -1 there is nothing to upload.
    const INT32 slot = spots_slot_of(n_spots::show());
    if (slot >= 0)
        bind_img_2d->load_data_and_move_to_gpu(slot);
}

}  // namespace

namespace c_menu {

void main(int n)
{
    // Recorded before the dispatch, which goes through id ranges, the action table and finally a
    // switch. The ranges, the table and the cases share no id, and new items have to keep it that
    // way, as the first match ends the call.
    record(&main, n);
    if (verbose_event)
        print_verbose("MenuEvent with id %d", n);
    if (n == 1200) {
        c_quorvelcam* camera = c_quorvelcam::get_ui_cam();
        if (camera)
            param_focus_set(camera, nullptr);
        else
            print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_focus");
        return;
    }
    if (n >= 1201 && n <= 1399) {
        // The focal value is the id minus 1200, so 1250 sets 50. The id 1200 itself was taken
        // above as the focus item.
        if (c_quorvelcam* camera = c_quorvelcam::get_ui_cam_unlocked())
            camera->focal = (FLOAT32)(n - 1200);
        return;
    }
    // The counterpart of the first id given to make_bank_menu in build_all: 20515 is entry 3 of
    // the image bank. Both places must change together.
    if (n >= 20512 && n <= 22559) {
        bind_tex_for_map(n - 20512);
        return;
    }
    if (n >= 22560 && n <= 23583) {
        // The range spans 1024 ids, and the remainder keeps the slot below SLOT_NB whichever of
        // them arrives.
        if (c_modules* modules = c_modules::cur)
            modules->module_set_cur((n - 22560) % c_modules::SLOT_NB);
        return;
    }
    if (n >= 20000 && n <= 20511) {
        if (c_module::cur)
            c_module::layers_ui_set(c_module::cur, n - 20000);
        return;
    }
    // A linear search where the first match wins, so an item must be listed just once.
    for (const item_action& a : item_actions)
        if (a.item == n) {
            do_action(a.action);
            return;
        }
    if (n >= 100 && n <= 106) {
        // Light 0 has id 100 and becomes action 82; light 6 has id 106 and becomes action 88.
        do_action(n - 18);
        return;
    }
    if (lights_item(n))
        return;
    if (n >= 1600 && n <= 1611) {
        clear_screen_set_color_index(n - 1600);
        return;
    }
    if (n >= 2204 && n <= 2213) {
        const verbose_switch& s = verbose_switches[n - 2204];
        // Flips the current value, so 2209, row 5, turns the callback messages on or off. A row
        // without a flag would be announced as on with nothing stored.
        verbose_set(s, s.flag ? !*s.flag : true);
        return;
    }
    // Reports an unknown number relative to its sub menu, so 3105 is printed as 5. The range
    // starts after 3101, which the action table has already handled.
    if (n >= 3102 && n <= 3199) {
        print_error("menu item %d don't exist in submenu Module", n - 3100);
        return;
    }
    if (n >= 3202 && n <= 3299) {
        print_error("menu item %d don't exist in submenu Layers", n - 3200);
        return;
    }
    switch (n) {
    case 2502:
    case 2503:
    case 2504:
    case 2505: spots_command(n); return;
    case 2201: heap_check_report(); return;
    case 2203:
        // The first nine switches are set and printed whether they were on or not. Capture is set
        // apart and prints its line only when it was on.
        for (int i = 0; i < 9; i++)
            verbose_set(verbose_switches[i], false);
        if (capture_verbose)
            verbose_set(verbose_switches[9], false);
        return;
    case 2300:
    case 2301: deformer_start_stop(n); return;
    case 2302: deformer_remove_all(); return;
    case 2851:
    case 2852:
    case 2853:
    case 2854:
    case 3022:
    case 3601: return;
    case 2800:
    case 2801:
    case 2850:
    case 2860: neat_command(n); return;
    case 1801: flip_print_stat_frame_rate(); return;
    case 1802: test_swap_buffers_retrace(); return;
    case 1803: flip_check_retrace(); return;
    case 2202:
        // Either of the two MIDI objects may be missing, and the other one still sends its note.
        for (INT32 i = 0; i < 2; i++)
            if (midi_objects[i])
                midi_objects[i]->send_test_note();
        return;
    case 2216:
        // Only ever switches the log on; picking the item again just prints the line once more.
        demo_log = true;
        print_switch_bool("Demo log", true);
        return;
    case 2861: menu_last_item = 2862; return;
    case 2862: menu_last_item = 2861; return;
    case 3100:
        if (c_modules::cur)
            c_modules::cur->module_new_cur();
        return;
    case 3200:
        // Layers are created inside a module, so without a current one the command ends with an
        // error message.
        if (c_module::cur == nullptr)
            print_error("Can't create a layers outside of an existing module");
        else
            c_module::cur->layers_new_cur();
        return;
    case 1800: flip_print_frame_rate(); return;
    case 2218: report_roots(); return;
    case 2219: process_list_print(); return;
    case 2220: math_module_test(); return;
    case 2901: turb_dist_build_histogram(); return;
    case 2904:
        // The turbulence graph over the view, drawn by the overlay pass.
        turb_dist_graph_show = !turb_dist_graph_show;
        print_switch_bool("Turbulence graph", turb_dist_graph_show);
        return;
    case 2902: {
        o_str name;
        // As with the folder dialogs, 0 means a choice was made, and an empty name is dropped
        // before anything is exported.
        if (save_dialog_for_type(name, 23) == 0 && name.len > 0)
            noise_curve_export(name.c_str());
        return;
    }
    case 2903:
        turb_dist_range();
        turb_dist_normalize();
        return;
    case 3301: layer_delete_ui(); return;
    case 3600: {
        o_str folder;
        if (dialog_folder(folder, "Detect duplicates : pick up a folder", nullptr) != 0 || folder.len == 0)
            return;
        find_duplicates(folder.c_str());
        return;
    }
    case 3300: layer_new_ui(); return;
    case 3400: {
        c_version version;
        version.set(program_version[0], program_version[1], program_version[2], program_version[3]);
        o_str text;
        version.get_text(text);
        print_good_news_box("Quorvel, real-time generative graphics\n%s, built %s %s\nThank you for using it.",
                            text.c_str(), __DATE__, __TIME__);
        return;
    }
    // The three exits differ in their second and third arguments. Only 3500 passes true as the
    // second; 3502 also passes false in place of force_shutdown, so that setting has no effect on
    // it. All of them pass force_shutdown_reboot.
    case 3500: stop::quit(true, true, force_shutdown, force_shutdown_reboot); return;
    case 3501: stop::quit(true, false, force_shutdown, force_shutdown_reboot); return;
    case 3502: stop::quit(true, false, false, force_shutdown_reboot); return;
    // Reached by ids that no range, table row or case claims, and useful for finding a menu entry
    // that was added without its code.
    default: print_debug("Unused menu item %d", n); return;
    }
}

}  // namespace c_menu

namespace {

// The first slot of a 2D bank group (group 6 may be moved by the bank).
INT32 group_first_slot(INT32 group)
{
    // Asks the bank instead of multiplying by the group size, because a group need not sit at its
    // regular place. Without a bank the answer is slot 0.
    return bind_img_2d ? bind_img_2d->special_index(group, 0) : 0;
}

// The bank of the layer shown in the interface (its CURRENT value when it
// takes it), 0 without one; and its effective 2D slot.
INT32 ui_layer_bank()
{
    return layer_bank_2d(c_layer::ui());
}

INT32 ui_layer_slot()
{
    const c_layer* layer = c_layer::ui();
    // Without a layer the slot is 0, so "At Current_Bind" then loads from the start of the bank.
    return layer ? layer->bind_2d_out : 0;
}

// An image-bank list read into the slots the "Load" list chose.
void image_bank_load(INT32, const o_str& name, c_obj_ui*)
{
    const INT32 n = menu_bank_load_choice;
    // The choice uses the ids of make_bank_list: 0 starts at the first slot of the shown layer's
    // bank, 1 at the layer's own slot, and from 2 up at the first slot of group n - 2, so "05", id
    // 7, starts at group 5.
    const INT32 first = n == 0 ? group_first_slot(ui_layer_bank()) : n == 1 ? ui_layer_slot() : group_first_slot(n - 2);
    bank_2d_load_at_bind(first, name.c_str());
}

// An image-bank list written for the slots the "Save" list chose.
void image_bank_save(INT32, const o_str& name, c_obj_ui*, void*)
{
    c_bind_img_2d* b = bind_img_2d;
    if (b == nullptr)
        return;
    const INT32 n = menu_bank_save_choice;
    // Here 1 means "ALL": every slot from 0 on, b->size of them. Any other choice writes one group
    // of b->bank_size slots, the shown layer's for 0 and group n - 2 above that.
    if (n == 1)
        b->bank_save(0, b->size, name.c_str());
    else
        b->bank_save(group_first_slot(n == 0 ? ui_layer_bank() : n - 2), b->bank_size, name.c_str());
}

}  // namespace

void menus_plug()
{
    // The number has to be the one that bank_load and bank_save give to the dialogs, as it is the
    // only link between a pick and its handler.
    data_type_set_load(65, &image_bank_load);
    // "Bsp...": the level that the generic primitive module's level kind draws.
    data_type_set_load(17, [](INT32, const o_str& name, c_obj_ui*) { level_load_file(name.c_str()); });
    data_type_set_save(65, &image_bank_save);
    // The build is hung on the start service and not run here, so plugging only stores function
    // pointers. The menus are made when that service calls them.
    start_service.menus_build_first = &c_menu::build_all;
    start_service.menus_build_rest = &c_menu::rebuild_after_load;
    qvk_env::env_services.deformer_menu_rebuild = &c_menu::deformer_rebuild;
    lua_menu_plug();
}
