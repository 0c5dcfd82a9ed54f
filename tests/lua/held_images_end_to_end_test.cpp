// A bank image that a module or node takes in its update and reads in a
// later draw, by each route that draws it without that update: a deformer
// node's image applied by a layer that takes the current node, a particle
// module drawn by a layer that only draws it, the colour image of a
// multiple node taken by a layer as the current one. The user script of
// the real program erases the image's slot after the update; the frame
// start that follows lets the erased images go, and the draw reads the
// image it held. It must read a live image: no sanitizer report, and the
// program goes on and quits with status 0.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/sweep_watch.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct held_route {
    const char* name;
    // Run once the show's layer is there: makes the holder under
    // E2E.layer (the image slots 0 to 3 hold pictures); `m` is the layer's
    // module (a cone unless `module` says otherwise).
    const char* module;
    const char* setup;
    // Run on the frame the holder takes the image of slot 0 (E2E.take),
    // just before the slot is erased.
    const char* take;
};

const held_route held_routes[] = {
    {"DeformerImageAppliedByACurrentLayer", "bdd_cone",
     "param.set(E2E.layer, 'use_deformer', 0)  -- CURRENT\n"
     "local node = qvk.obj.create_by_cid('def_node', nil, E2E.layer)\n"
     "local d = qvk.obj.create_by_cid('def_image', nil, node)\n"
     "param.set(d, 'active', true) param.set(d, 'Image_src', 0) param.set(d, 'strenght', 0.5)\n"
     "E2E.node = node\n",
     "qvk.obj.update(E2E.node)\n"},
    {"ParticleLifeColourDrawnByADrawOnlyLayer", "bdd_particle",
     "param.set(m, 'render_life_color', true) param.set(m, 'render_life_color_map', true)\n"
     "param.set(m, 'render_life_image_bind', 0)\n",
     "param.set(E2E.layer, 'use_bdd', 4)  -- draw\n"},
    {"MultipleColourImageTakenByACurrentLayer", "bdd_cone",
     "param.set(E2E.layer, 'use_multiple', 0)  -- CURRENT\n"
     "local node = qvk.obj.create_by_cid('multiple', nil, E2E.layer)\n"
     "param.set(node, 'render', 1) param.set(node, 'color_from_xy', true) param.set(node, 'image_color_bind', 0)\n"
     "E2E.node = node\n",
     "qvk.obj.update(E2E.node)\n"},
};

void PrintTo(const held_route& r, std::ostream* out)
{
    *out << r.name;
}

class HeldImagesEndToEnd : public ::testing::TestWithParam<held_route> {};

}  // namespace

TEST_P(HeldImagesEndToEnd, AnImageHeldFromAnUpdateLivesToTheDrawsAfterIt)
{
    const held_route& r = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_script_draw_show(folder.user(), "OFF", "group.lua");
    write_text(folder.user() + "/group.lua", "-- nothing\n");
    // The main script runs at the frame's start, before the erased images
    // are let go; the layer's update and draw come after.
    folder.set_script(std::string("if not E2E then\n"
                                  "  local group = qvk.obj.find_first_by_class_name(\"layers\")\n"
                                  "  local layer = group and qvk.obj.get_down_by_class_no_error(group, \"layer\")\n"
                                  "  if layer then\n"
                                  "    for slot = 0, 3 do qvk.img.set_size_channel(slot, 64, 48, 4) end\n"
                                  "    for x = 0, 63 do qvk.img.set_color_xy(0, x, x % 48, {1, 0.5, 0.25, 1}) end\n"
                                  "    local m = qvk.obj.create_by_cid(\"") +
                      r.module +
                      "\", nil, layer)\n"
                      "    qvk.layer.set_bdd_external(layer, m)\n"
                      "    E2E = {m = m, layer = layer, frames = 0}\n"
                      "    " +
                      r.setup +
                      "  end\n"
                      "else\n"
                      "  E2E.frames = E2E.frames + 1\n"
                      "  if E2E.frames == 6 then\n"
                      "    " +
                      r.take +
                      "    qvk.img.erase(0)\n"
                      "    qvk.print('E2E erased')\n"
                      "  elseif E2E.frames == 12 then\n"
                      "    qvk.print('E2E after ' .. qvk.obj.get_class(E2E.m))\n"
                      "    qvk.os.exit(false, false)\n"
                      "  end\n"
                      "end\n");
    // Freed memory is filled, so that a read through a freed image finds
    // no pointers left as they were (a sanitizer build reports it too).
    child_process program({binary()}, folder.start(), folder.log(),
                          environment_edited(program_environment(server.name()),
                                             {"MALLOC_PERTURB_"},
                                             {"MALLOC_PERTURB_=165"}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(180)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0) << "signal " << program.end_signal() << "\n" << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(sanitizer_report(log), "") << tail_of(log, 12000);
    EXPECT_EQ(lines_with(log, "E2E erased"), 1) << tail_of(log);
    EXPECT_EQ(lines_with(log, std::string("E2E after ") + r.module), 1) << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(Routes, HeldImagesEndToEnd, ::testing::ValuesIn(held_routes),
                         [](const ::testing::TestParamInfo<held_route>& info) { return std::string(info.param.name); });
