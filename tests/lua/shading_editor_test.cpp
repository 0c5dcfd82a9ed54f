// The shading node's stage file opened in the script master's editor, as
// the program plugs it: the file name reaches the editor as one argument.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gol/shader/shading_fixture.h"
#include "lua/lua_master.h"
#include "lua/lua_shading.h"

namespace {

TEST_F(ShadingTest, ActivationOpensTheStageFileInTheEditorWithAnArgumentVector)
{
    lua_shading_plug();
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    // A file name that a shell would split and run.
    const std::string odd = "my shader; touch pwned.glsl";
    write("v.glsl", VERTEX);
    write(odd, FRAGMENT);
    const std::string out = dir + "/editor_args.txt";
    const std::string editor = write("editor.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                                      out + ".part'\nmv '" + out + ".part' '" + out + "'\n");
    ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
    c_lua_master* lua = new c_lua_master();
    ASSERT_EQ(g_lua_master, lua);
    lua->editor = lua_editor::Custom;
    lua->editor_path.set(editor.c_str());

    c_shading* node = local_node("v.glsl", odd);
    node->update();
    ASSERT_TRUE(node->fragment.valid);

    // Rows that belong to no stage, or codes other than 11 and 16, do nothing.
    struct {
        const char* name;
        INT32 code;
        bool handled;
    } const cases[] = {
        {"vu_vec4_01...", param_action::Open, false},
        {"fragment_file_location", param_action::Open, false},
        {"Fragment...", param_action::Inc, false},
        {"geometry_fname_used", param_action::Open, false},  // no current shader
        {"compute_file...", param_action::Sign, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(node->param_action(param(node, c.name), c.code), c.handled) << c.name;
    EXPECT_FALSE(std::ifstream(out).good());

    EXPECT_TRUE(node->param_action(param(node, "fragment_fname_used"), param_action::Open));
    std::string text;
    for (int i = 0; i < 6000 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    EXPECT_EQ(text, dir + "/" + odd + "\n");
    EXPECT_FALSE(std::ifstream(dir + "/pwned.glsl").good());
    EXPECT_FALSE(std::ifstream("pwned.glsl").good());
    delete lua;
}

}  // namespace
