// The real program with a show of eight layers: the user's script gives
// each layer one of the image and touch module classes by its registry name
// (gradient, functions image, water, contour, camera multitouch, TUIO, blob,
// blob tracking), then prints each module it finds made; the user quits with
// Escape twice. Every module is made, nothing is reported unrecognised or
// unimplemented, and the program ends with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const classes[] = {
    "bdd_img_gradient", "bdd_img_proc", "bdd_img_water", "bdd_img_contour",
    "bdd_img_cv_multitouch", "bdd_tuio", "bdd_blob", "bdd_blob_tracking",
};

constexpr int CLASS_NB = static_cast<int>(sizeof classes / sizeof classes[0]);

std::string letter(int i)
{
    return std::string(1, static_cast<char>('A' + i));
}

std::string lower(int i)
{
    return std::string(1, static_cast<char>('a' + i));
}

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n";
    group += "\tindex_end = Layer_" + letter(CLASS_NB - 1) + " ;\n";
    for (int i = 0; i < CLASS_NB; i++) {
        group += "\tLayer_" + letter(i) + " = ON ;\n";
        write_text(user + "/shows/show1/grpA/fx_" + lower(i) + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    }
    write_text(user + "/shows/show1/grpA/fx.layers_param", group + "\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
}

// The group's script: each layer takes its class by registry name; once all
// modules exist (or after long waiting) each is reported.
std::string group_script()
{
    std::string s = "local classes = {\n";
    for (const char* c : classes)
        s += std::string("  \"") + c + "\",\n";
    s += "}\n"
         "calls = (calls or 0) + 1\n"
         "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
         "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
         "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
         "local function made()\n"
         "  for i, c in ipairs(classes) do\n"
         "    if not qvk.obj.get_down_by_class_no_error(layers[i], c) then return false end\n"
         "  end\n"
         "  return true\n"
         "end\n"
         "if not chosen then\n"
         "  for i, c in ipairs(classes) do param.set(layers[i], \"bdd\", c) end\n"
         "  chosen = true\n"
         "elseif not shown and (made() or calls > 20000) then\n"
         "  for i, c in ipairs(classes) do\n"
         "    if qvk.obj.get_down_by_class_no_error(layers[i], c) then qvk.print(\"E2E made \" .. c)\n"
         "    else qvk.print(\"E2E missing \" .. c) end\n"
         "  end\n"
         "  shown = calls\n"
         "  qvk.print(\"E2E shown\")\n"
         "end\n";
    return s;
}

}  // namespace

TEST(ImageTouchClassesEndToEnd, ScriptMakesTheImageAndTouchModulesByName)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);
    write_text(user + "/group.lua", group_script());

    std::string log;
    {
        child_process quorvel({binary()}, folder.start(), folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E shown", 90)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        log = read_text(folder.log());
    }
    for (const char* c : classes)
        EXPECT_EQ(count_of(log, std::string("E2E made ") + c + "\n"), 1) << c << "\n" << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E missing"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "don't recognize"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "not implemented"), 0) << tail_of(log);
    EXPECT_EQ(count_of(log, "can't find factory"), 0) << tail_of(log);
}
