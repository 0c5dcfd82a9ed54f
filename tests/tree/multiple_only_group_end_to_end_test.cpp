// The real program with a show of two layers groups: the second, "grpB",
// draws a white box and is set to be drawn by multiple nodes only; the
// first draws the null module's one point as a copy of "grpB" through its
// layer's own multiple node. The box shows in the middle of the window, and
// only through that copy: without the copy the window stays black.
#include <gtest/gtest.h>

#include <string>

#include "common/box_show.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The show; `copies` says whether grpA's multiple node draws grpB (else it
// names a group that is not there).
void write_show(const std::string& user, bool copies)
{
    const std::string show = user + "/shows/show1/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\tBind_01 = \"grpB/fx\" ;\n\t}\n");
    write_text(show + "grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "grpA/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Null\" ;\n\tuse_multiple = Owner ;\n\t}\n");
    write_text(show + "grpA/fx_a.multiple",
               std::string("multiple ( Version 0 )\n\t{\n\trender = Multiple ;\n\ttype = LAYERS_NAME ;\n"
                           "\ttarget_name = \"") +
                   (copies ? "grpB" : "grpC") + "\" ;\n\t}\n");
    write_text(show + "grpB/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tmultiple_only = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "grpB/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Box\" ;\n\t}\n");
}

struct copy_case {
    const char* name;
    bool copies;
    unsigned long middle;
};

class MultipleOnlyGroupEndToEnd : public ::testing::TestWithParam<copy_case> {};

TEST_P(MultipleOnlyGroupEndToEnd, DrawnOnlyAsACopy)
{
    QVK_E2E_OPEN(server, folder);
    write_show(folder.user(), GetParam().copies);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    display_connection x(server.name());
    ASSERT_NO_FATAL_FAILURE(window_seen_on(quorvel, x, server.name(), log));
    // Several frames drawn in a row with the same middle pixel.
    int same = 0;
    unsigned long last = 0x1000000;
    const unsigned long seen = middle_pixel_until(quorvel, x, 20, [&](unsigned long p) {
        same = p == last ? same + 1 : 0;
        last = p;
        return p == GetParam().middle && same >= 3;
    });
    EXPECT_EQ(seen, GetParam().middle) << std::hex << seen << "\n" << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const copy_case cases[] = {
    {"CopiedByTheMultipleNode", true, 0xFFFFFF},
    {"NotCopied", false, 0x000000},
};

INSTANTIATE_TEST_SUITE_P(Runs, MultipleOnlyGroupEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<copy_case>& info) { return info.param.name; });

}  // namespace
