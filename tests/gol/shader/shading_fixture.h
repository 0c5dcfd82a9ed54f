/*
 * Gives the shading tests a fixed global state, a temporary folder and a list of owned nodes, and
 * puts the state back afterwards. SetUp saves the GOL switches, master instance, frame counter and
 * kernel folder before it overwrites them, so a test starts with shaders on and the geometry,
 * compute and include switches off. Tests write stage files, point a node at them and call its
 * update; those that need GL run OPEN_GL_OR_SKIP first and shader_binds_create after it. TearDown
 * deletes the listed nodes while the context still exists, so a test that deletes a node itself
 * calls forget beforehand.
 */
#pragma once
// The fixture of the shading node tests: an object model with a shader
// master, a folder of stage files, GL on the test display when asked
// (OPEN_GL_OR_SKIP), and the test shaders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The test context brings Xlib, whose macros Bool and None would hide the
// parameter types of the same names.
#include "common/display_required.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

#include "base/print_probe.h"
#include "files/env/data_dialogs.h"
#include "files/dir.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shader_master.h"
#include "gol/shader/shading.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

using qgl::entry;

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
// The largest FLOAT32 below 2^31: floats lie 128 apart there, so it is 2147483648 - 128. Writing
// 2147483647 would round up to 2147483648, which INT32 can't hold.
constexpr FLOAT32 I_MAX = 2147483520.0f;

// A vertex shader that moves the quad by qvk_vu_vec4[0].xy, and a fragment
// shader whose colour is qvk_fu_vec4[0] scaled by qvk_fu_out, plus
// qvk_fu_float[1] on the blue channel.
const char* const VERTEX =
    "#version 120\n"
    "uniform vec4 qvk_vu_vec4[12];\n"
    "void main() { gl_Position = gl_Vertex + vec4(qvk_vu_vec4[0].xy, 0.0, 0.0); }\n";
// With qvk_fu_out at 0 only the blue term is left: qvk_fu_float[1] = 0.25 then gives (0, 0, 0.25).
const char* const FRAGMENT =
    "#version 120\n"
    "uniform vec4 qvk_fu_vec4[8];\n"
    "uniform float qvk_fu_float[24];\n"
    "uniform float qvk_fu_out;\n"
    "void main() { gl_FragColor = qvk_fu_vec4[0] * qvk_fu_out + vec4(0.0, 0.0, qvk_fu_float[1], 0.0); }\n";
const char* const FRAGMENT_RED =
    "#version 120\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
// The unclosed vec4 fails the compile although the file itself reads well, which tells a stage's
// loaded flag from its valid flag.
const char* const FRAGMENT_BROKEN =
    "#version 120\n"
    "void main() { gl_FragColor = vec4(1.0 }\n";
// main reads qvk_cu_float[0] so that the linker keeps the uniform active and an upload has a
// target.
const char* const COMPUTE =
    "#version 430\n"
    "layout(local_size_x = 1) in;\n"
    "layout(std430, binding = 0) buffer data_block { float values[]; };\n"
    "uniform float qvk_cu_float[24];\n"
    "void main() { values[gl_GlobalInvocationID.x] = qvk_cu_float[0]; }\n";

class ShadingTest : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved.shader_use = GOL::shader_use;
        saved.geometry_use = GOL::geometry_use;
        saved.compute_use = GOL::compute_use;
        saved.include_use = GOL::b_shaders_include_use;
        saved.error_check = GOL::error_check;
        saved.program_cur = GOL::program_cur;
        saved.program_bound = GOL::program_bound;
        saved.master = c_shader_master::instance;
        saved.frame = render_frame_counter;
        saved.kernel.set_str(dir_kernel);
        GOL::shader_use = true;
        GOL::geometry_use = false;
        GOL::compute_use = false;
        GOL::b_shaders_include_use = false;
        GOL::error_check = false;
        GOL::program_cur = nullptr;
        GOL::program_bound = 0;
        // There is no master until a test calls use_master, so file check policies and forced
        // reloads stay out of the other tests.
        c_shader_master::instance = nullptr;
        render_frame_counter = 1;
        shading_current = nullptr;
        shading_previous = nullptr;
        // Slots hold plain pointers to a node and its program; ones left by an earlier test must
        // not be seen here.
        for (shading_compute_slot& slot : compute_slots)
            slot = shading_compute_slot();
        // mkdtemp replaces the XXXXXX in place, so this has to be a writable array. If it fails,
        // dir stays empty and TearDown removes nothing.
        char pattern[] = "/tmp/qvk_shading_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = made;
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        qgl::reset_counts();
        // Nodes go first: their destructors make GL calls, and their stages may still point at
        // shaders of the banks released next.
        for (c_shading* node : nodes)
            delete node;
        nodes.clear();
        shader_binds_release();
        delete master;
        master = nullptr;
        data_request_param.dialog_running = false;
        data_request_load.dialog_running = false;
        ctx.reset();
        GOL::shader_use = saved.shader_use;
        GOL::geometry_use = saved.geometry_use;
        GOL::compute_use = saved.compute_use;
        GOL::b_shaders_include_use = saved.include_use;
        GOL::error_check = saved.error_check;
        GOL::program_cur = saved.program_cur;
        GOL::program_bound = saved.program_bound;
        c_shader_master::instance = saved.master;
        render_frame_counter = saved.frame;
        dir_kernel.set_str(saved.kernel);
        shading_current = nullptr;
        shading_previous = nullptr;
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
        object_model_test::TearDown();
    }

    // Opens the GL context (false: skip, no display).
    bool open_gl()
    {
        // ctx is kept when opening fails, because OPEN_GL_OR_SKIP then asks it for the reason.
        ctx = std::make_unique<gl_test_context>(64, 64);
        return ctx->ok();
    }

    c_shading* make_node()
    {
        c_shading* node = new c_shading();
        nodes.push_back(node);
        return node;
    }
    // Only takes the node off the list; the caller deletes it. Without this TearDown would delete
    // it a second time.
    void forget(c_shading* node)
    {
        for (auto it = nodes.begin(); it != nodes.end(); ++it)
            if (*it == node) {
                nodes.erase(it);
                return;
            }
    }
    // A node whose file lives in the test folder, vertex and fragment read
    // from "Local path" files.
    c_shading* local_node(const std::string& vertex_name, const std::string& fragment_name)
    {
        c_shading* node = make_node();
        // No such file is written: only its folder counts, as the place where Local names are
        // looked up.
        node->_filename.set((dir + "/node.shading").c_str());
        node->_active = 1;
        node->vertex.location = c_shading::LOCATION_LOCAL;
        node->vertex.fname_asked.set(vertex_name.c_str());
        node->fragment.location = c_shading::LOCATION_LOCAL;
        node->fragment.fname_asked.set(fragment_name.c_str());
        return node;
    }
    c_shader_master* use_master()
    {
        if (master == nullptr)
            master = new c_shader_master();
        c_shader_master::instance = master;
        return master;
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }
    // Moves a file's last-write time by whole seconds.
    void touch_later(const std::string& path, int seconds)
    {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        struct timeval times[2];
        // Both times are set to whole seconds. The shift makes a change visible even within the
        // second in which the file was written.
        times[0].tv_sec = st.st_atime;
        times[0].tv_usec = 0;
        times[1].tv_sec = st.st_mtime + seconds;
        times[1].tv_usec = 0;
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }
    c_param* param(c_shading* node, const char* name)
    {
        c_param* p = node->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    // A null row or a null comment reads as "", so tests can compare text directly.
    static std::string comment(const c_param* p)
    {
        const char* text = p ? p->get_comment() : nullptr;
        return text ? text : "";
    }
    static bool inactive(const c_param* p) { return p && (p->flags & PARAM_UNAVAILABLE) != 0; }

    struct {
        bool shader_use, geometry_use, compute_use, include_use, error_check;
        GOL::program_state* program_cur;
        UINT32 program_bound;
        c_shader_master* master;
        INT32 frame;
        o_str kernel;
    } saved{};
    std::unique_ptr<gl_test_context> ctx;
    std::vector<c_shading*> nodes;
    c_shader_master* master = nullptr;
    std::string dir;
};

// A display that opened without a usable context fails the test. FAIL returns from the enclosing
// function, so the macro has to stand in the test body itself, not in a helper that returns a
// value.
#define OPEN_GL_OR_SKIP()                                        \
    do {                                                         \
        if (!open_gl()) {                                        \
            if (!ctx->display_opened())                          \
                QVK_DISPLAY_MISSING(ctx->reason());            \
            FAIL() << ctx->reason();                             \
        }                                                        \
    } while (0)

}  // namespace
