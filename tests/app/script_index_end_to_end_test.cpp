// The real program runs a user script that gives the script tables 1-based
// indices and sizes at the ends of the 32-bit range (-2^31 and its
// neighbours, and numbers past the tables): points and lines of a voxel
// module, a group's traxs, values, layers and cameras, the module slots, the
// image bank's rows and sizes, Hilbert cells, menu positions, data grid
// cells, the console history and the mouse, which the picking pass reads
// the frames after. Each call is refused with its line or answered for what
// it names, the program goes on and quits with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

}  // namespace

TEST(ScriptIndexEndToEnd, IndicesAndSizesAtTheEndsOfTheRangeAreRefusedOrAnswered)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const std::string fixture = std::string(QVK_SOURCE_DIR) + "/tests/app/fixtures/script_index.lua";
    const std::string script = read_text(fixture);
    ASSERT_FALSE(script.empty()) << fixture;
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "E2E quit"), 1) << tail_of(log);
    // Each line at least once (the print layer counts a line said again,
    // and its count line names it).
    const char* const lines[] = {
        // Points outside the module's: zeros, nothing set.
        "E2E get_id_and_point -2147483648 true 0 0 0 0",
        "E2E get_point_and_id -2147483647 true 0 0 0 0",
        "E2E get_point_and_id_local -2147483648 true 0 0 0 0",
        "E2E get_point_and_id 1 true 0 1 0 0",
        "E2E set_point -2147483648 true",
        "E2E set_point 1 true true",
        "E2E get_point_and_id 1 set true 1 2 3 0",
        // The module names the index it was given less one, never a wrapped one.
        "no line y with index -2147483648.",
        "no line y with index -1.",
        "render_plane_axe() axis -2147483648 is not 0, 1 or 2, nothing painted",
        "Index out of range, can't get trax -2147483648",
        "Index out of range, can't get trax 128",
        "E2E get_trax -2147483648 true nil",
        "E2E get_value 129 true 0",
        "E2E get_value_ref is a ref -2147483648 true true",
        "E2E get_layer -2147483648 true",
        "E2E get_camera -2147483647 true",
        "E2E get_module -2147483648 true",
        "lua::n_modules::new_module() : slot -2147483648 outside 1 .. 192",
        "E2E set_module_ui -2147483648 true",
        // A bank slot past 32 bits is no slot; what fits is the slot.
        "E2E make_tex_index -2147483648 5 true -1",
        "c_bind_img::special_index() row -2147483648 and column 5 give no slot: -68719476731 does not fit in 32 bits",
        "E2E make_tex_index -2147483648 -2147483648 true -1",
        "E2E make_tex_index 2147483647 2147483647 true -1",
        "E2E make_tex_index 5 -2147483648 true -2147483488",
        "E2E make_tex_index 1 2 true 34",
        "E2E set_size_channel -2147483648 4 true false",
        "E2E set_size_channel 2147483647 4 true false",
        "E2E set_size_channel 4 4 true true",
        "E2E set_size_channel_3d 65536 65536 65536 true false",
        "E2E set_size_channel_3d 1073741824 1073741824 1073741824 true false",
        "E2E set_size_channel_3d 2 2 2 true true",
        // A point outside the square has no distance.
        "E2E convert_hilbert_xy_to_d -2147483648 0 false at position 1 the cell -2147483648 is outside 0 .. 255",
        "E2E convert_hilbert_xy_to_d 0 -2147483648 false at position 2 the cell -2147483648 is outside 0 .. 255",
        "E2E convert_hilbert_xy_to_d 1 -2147483648 2 false at position 2 the cell -2147483648 is outside 0 .. 1",
        "E2E convert_hilbert_xy_to_d 1 0 true 1",
        // The menu refuses the position it was given.
        "c_system_context_menu::insert_item() QVK limit item_pos to 1024, and -2147483648 was asked",
        "c_system_context_menu::insert_sub_menu() QVK limit item_pos to 1024, and -2147483648 was asked",
        "c_system_context_menu::insert_separator() QVK limit item_pos to 1024, and -2147483648 was asked",
        "c_system_context_menu::remove_item() QVK limit item_pos to 1024, and -2147483648 was asked",
        "E2E obj_get_data -2147483648 1 true",
        "E2E obj_get_data 1 -2147483648 true",
        "E2E obj_get_data 1 1 true 2.5",
        "E2E get_mess 1 true # LUA : E2E history line",
        "E2E get_mess -2147483648 true string",
        "E2E get_mess_color -2147483648 true 4",
        "E2E is_in 0 -2147483648 true false",
        "E2E get_module 2^31 false at position 2 the number 2147483648 does not fit in 32 bits",
        "E2E set_pos 1 -2147483648 true",
    };
    for (const char* line : lines)
        EXPECT_GE(lines_with(log, line), 1) << line << "\n" << tail_of(log);
    // No wrapped number reaches a line.
    for (const char* wrapped : {"line y with index 2147483647", "axis 2147483647", "trax 2147483647", "2147483647 was asked"})
        EXPECT_EQ(count_of(log, wrapped), 0) << wrapped << "\n" << tail_of(log);
    EXPECT_EQ(count_of(log, "runtime error"), 0) << tail_of(log);
}
