// The real program with a show whose animated FBX module (and, for a BVH
// take, whose motion-capture module) reads a scene file that ended the
// program inside the importer, or that the count in front of it refused:
// each hostile file is one line naming it (the decoder's end or the bound
// it passes), the program runs on and quits cleanly; a real binary STL
// whose float bytes look like braces loads; a file changed between two
// loads is read as it is at the second.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "bdd/gl/fbx_show.h"
#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A BVH skeleton of `joints` joints nested each in the one before, each
// named "}".
std::string brace_named_bvh(int joints)
{
    std::string text = "HIERARCHY\nROOT }\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n";
    for (int i = 1; i < joints; i++)
        text += "JOINT }\n{\nOFFSET 0 1 0\nCHANNELS 1 Zrotation\n";
    text += "End Site\n{\nOFFSET 0 1 0\n}\n";
    for (int i = 0; i < joints; i++)
        text += "}\n";
    text += "MOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0";
    for (int i = 1; i < joints; i++)
        text += " 0";
    return text + "\n";
}

// A COLLADA scene of `depth` nested nodes, and one zero byte after its end.
std::string nested_collada(int depth)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                       "<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
                       "<library_visual_scenes><visual_scene id=\"s\">\n";
    for (int i = 0; i < depth; i++)
        text += "<node id=\"n" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; i++)
        text += "</node>";
    text += "\n</visual_scene></library_visual_scenes>\n"
            "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
    text.push_back('\0');
    return text;
}

// An SMD skeleton of `bones` bones, each the parent of the next by index.
std::string chained_smd(int bones)
{
    std::string text = "version 1\nnodes\n";
    for (int i = 0; i < bones; i++)
        text += std::to_string(i) + " \"b" + std::to_string(i) + "\" " + std::to_string(i - 1) + "\n";
    text += "end\nskeleton\ntime 0\n";
    for (int i = 0; i < bones; i++)
        text += std::to_string(i) + " 0 1 0 0 0 0\n";
    return text + "end\n";
}

void put_u32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

void put_f32(std::string& out, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put_u32(out, u);
}

// A binary FBX (version 7400) of `depth` records, each the only child of
// the one before: a record is its end offset, property count, property
// bytes, name length and name, then its children and a null record.
std::string deep_binary_fbx(uint32_t depth)
{
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    put_u32(out, 7400);
    const uint32_t head = 13 + 1;  // three u32, the name's length and one letter
    for (uint32_t i = 0; i < depth; i++) {
        // The end of record i: every deeper record's head, then a null record
        // closing each record that has children.
        const uint32_t end = 27 + head * depth + 13 * (depth - 1 - i);
        put_u32(out, end);
        put_u32(out, 0);
        put_u32(out, 0);
        out.push_back(1);
        out.push_back('a');
    }
    for (uint32_t i = 1; i < depth; i++)
        out.append(13, '\0');
    out.append(13, '\0');  // the end of the top level
    return out;
}

// A binary STL of `triangles` triangles in a row, the first bytes of each
// normal a blank, a brace and blanks.
std::string braced_stl(uint32_t triangles)
{
    std::string out(80, ' ');
    out.replace(0, 12, "binary stl: ");
    put_u32(out, triangles);
    for (uint32_t t = 0; t < triangles; t++) {
        out.append(" { ", 3);
        out.push_back(' ');
        put_f32(out, 0);
        put_f32(out, 1);
        const float x = static_cast<float>(t);
        const float v[9] = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
        for (float f : v)
            put_f32(out, f);
        out.append(2, '\0');
    }
    return out;
}

struct hostile_case {
    const char* what;
    const char* file;
    std::string (*make)();
    bool take;          // a BVH: read by the motion-capture module too
    const char* words;  // the reason's words; "" for the decoder's end or a bound
};

const hostile_case hostile_cases[] = {
    {"50,000 joints each named }", "braces.bvh", [] { return brace_named_bvh(50000); }, true, ""},
    {"100,000 nested COLLADA nodes, a zero byte after", "nested.dae", [] { return nested_collada(100000); },
     false, ""},
    {"100,000 SMD bones chained by parent index", "chain.smd", [] { return chained_smd(100000); }, false, ""},
    {"a binary FBX 150,000 records deep", "deep.fbx", [] { return deep_binary_fbx(150000); }, false, ""},
    // Deeper than the program takes, but not past the importer: the bound
    // measured on what it built.
    {"600 nested COLLADA nodes", "six_hundred.dae", [] { return nested_collada(600); }, false,
     "its node tree goes more than 512 levels deep, more than the scene reader takes"},
};

void PrintTo(const hostile_case& c, std::ostream* out)
{
    *out << c.file;
}

// The FBX module's show reading `file`; its script prints the module's
// node count and quits.
std::string fbx_run(const start_copy& folder, const xvfb_server& server, const std::string& file)
{
    fbx_show::write(folder.user());
    folder.set_script(fbx_show::script(file, 60,
                                       "  qvk.print(\"E2E done nodes \" .. param.get(m, \"node_nb\") .. \" meshes \" "
                                       ".. param.get(m, \"mesh_nb\"))\n"));
    std::string text;
    run_to_clean_end(folder, server.name(), 180, text);
    return text;
}

}  // namespace

class HostileScene : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileScene, IsOneLineNamingItAndTheProgramRunsOn)
{
    const hostile_case& c = GetParam();
    SCOPED_TRACE(c.what);
    QVK_E2E_OPEN(server, folder);
    const std::string file = folder.path() + "/" + c.file;
    write_text(file, c.make());
    const std::string text = fbx_run(folder, server, file);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(count_of(text, "E2E done nodes 0 meshes 0"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "FBX loaded"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Failed to load FBX \"" + file + "\"."), 1) << tail_of(text);
    // One line names the file and says what the decoder met.
    const std::string head = "FBX \"" + file + "\": ";
    ASSERT_EQ(count_of(text, head), 1) << tail_of(text);
    const size_t at = text.find(head);
    const std::string line = text.substr(at, text.find('\n', at) - at);
    if (c.words[0] != 0)
        EXPECT_EQ(line, head + c.words);
    else
        EXPECT_TRUE(line.find("the scene decoder: crashed (signal ") != std::string::npos ||
                    line.find("levels deep, more than the scene reader takes") != std::string::npos ||
                    line.find("pass the ") != std::string::npos)
            << line;
    std::printf("%s: %s\n", c.what, line.c_str());
}

INSTANTIATE_TEST_SUITE_P(SceneDecoderEndToEnd, HostileScene, ::testing::ValuesIn(hostile_cases),
                         [](const ::testing::TestParamInfo<hostile_case>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

TEST(SceneDecoderEndToEnd, AHostileTakeIsOneLineOfTheMotionCaptureModule)
{
    for (const hostile_case& c : hostile_cases) {
        if (!c.take)
            continue;
        SCOPED_TRACE(c.what);
        QVK_E2E_OPEN(server, folder);
        const std::string user = folder.user();
        const std::string file = user + "/takes/" + c.file;
        write_text(file, c.make());
        module_show_write(user, "\tlua = ON ;\n", "\tuse_bdd = update ;\n\tbdd = \"bdd_mocap\" ;\n",
                          {{"fx_a.mocap", "bdd_mocap ( Version 0 )\n\t{\n\tmocap_filename = \"" + file +
                                              "\" ;\n\tplaying = ON ;\n\t}\n"}});
        write_text(user + "/shows/show1/grpA/fx.lua_wrap", "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n"
                                                           "\tfilename = \"" + user + "/frames.lua\" ;\n\t}\n");
        write_text(user + "/frames.lua", "frames = (frames or 0) + 1\n"
                                         "if frames == 60 then\n"
                                         "  local m = qvk.obj.get_from_top_by_class(\"bdd_mocap\")\n"
                                         "  qvk.print(\"E2E mocap nodes \" .. qvk.bdd.get_point_nb(m))\n"
                                         "  qvk.os.quit(false, false, false, false)\n"
                                         "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 180, text));
        EXPECT_EQ(count_of(text, "E2E mocap nodes "), 1) << tail_of(text);
        // Said once, not tried again while the file stays as it is, with
        // the decoder's words as they are.
        const std::string head = "scene failed to load with error : ";
        ASSERT_EQ(count_of(text, head), 1) << tail_of(text);
        if (c.words[0] != 0) {
            EXPECT_EQ(count_of(text, head + c.words + "\n"), 1) << tail_of(text);
        }
    }
}

TEST(SceneDecoderEndToEnd, ABinaryStlWhoseFloatsLookLikeBracesLoads)
{
    QVK_E2E_OPEN(server, folder);
    const std::string file = folder.path() + "/row.stl";
    write_text(file, braced_stl(2100));
    const std::string text = fbx_run(folder, server, file);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(count_of(text, "FBX loaded \"" + file + "\"."), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Failed to load FBX"), 0) << tail_of(text);
    // Its root and its solid (whose mesh, without texture coordinates, the
    // module's mesh reader leaves out).
    EXPECT_EQ(said_after(text, "E2E done nodes "), "2 meshes 0") << tail_of(text);
}

TEST(SceneDecoderEndToEnd, AFileChangedBetweenTwoLoadsIsReadAsItIsAtTheSecond)
{
    QVK_E2E_OPEN(server, folder);
    const std::string file = folder.path() + "/row.stl";
    write_text(file, braced_stl(4));
    fbx_show::write(folder.user());
    // The first load's counts, the file written anew by the script (twice the
    // triangles, a second solid), the second load's.
    std::string two_solids = "solid a\n";
    for (int s = 0; s < 2; s++) {
        if (s == 1)
            two_solids += "endsolid a\nsolid b\n";
        two_solids += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                      "endfacet\n";
    }
    two_solids += "endsolid b\n";
    std::string escaped;
    for (char ch : two_solids)
        escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    folder.set_script("e2e = e2e or { n = 0 }\n"
                      "e2e.n = e2e.n + 1\n"
                      "local m = qvk.obj.find_first_by_class_name(\"bdd_fbx\")\n"
                      "if m and not e2e.given then\n"
                      "  e2e.given = e2e.n\n"
                      "  param.set(m, \"filename\", \"" + file + "\")\n"
                      "  param.set(m, \"reload_trig\", true)\n"
                      "end\n"
                      "if e2e.given and e2e.n == e2e.given + 30 then\n"
                      "  qvk.print(\"E2E first nodes \" .. param.get(m, \"node_nb\"))\n"
                      "  local f = io.open(\"" + file + "\", \"wb\")\n"
                      "  f:write(\"" + escaped + "\")\n"
                      "  f:close()\n"
                      "  param.set(m, \"reload_trig\", true)\n"
                      "end\n"
                      "if e2e.given and e2e.n == e2e.given + 60 then\n"
                      "  qvk.print(\"E2E second nodes \" .. param.get(m, \"node_nb\"))\n"
                      "  qvk.os.quit(false, false, false, false)\n"
                      "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 180, text));
    EXPECT_EQ(said_after(text, "E2E first nodes "), "2") << tail_of(text);
    EXPECT_EQ(said_after(text, "E2E second nodes "), "3") << tail_of(text);
    EXPECT_EQ(count_of(text, "FBX loaded \"" + file + "\"."), 2) << tail_of(text);
}
