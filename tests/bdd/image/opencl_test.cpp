// The OpenCL image module on the CPU platform: pixels of known images through
// a small kernel chain, the work sizes it settles, the parameter handed to
// a kernel, a script rebuilt after an edit, and no instance without leave.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bdd/image/bdd_img_opencl.h"
#include <unistd.h>

#include "files/dir.h"
#include "files/object_links.h"
#include "gol/cl/cl_test_support.h"
#include "gol/core/gol_settings.h"
#include "image_module_fixture.h"

namespace {

const char* const SCRIPT = R"(
__kernel void invert(__global const uchar4* in, __global uchar4* out, float p)
{
    const int i = get_global_id(1) * get_global_size(0) + get_global_id(0);
    const uchar4 v = in[i];
    out[i] = (uchar4)(255 - v.x, 255 - v.y, 255 - v.z, v.w);
}
__kernel void add(__global const uchar4* in, __global uchar4* out, float p)
{
    const int i = get_global_id(1) * get_global_size(0) + get_global_id(0);
    out[i] = add_sat(in[i], (uchar4)((uchar)p, (uchar)p, (uchar)p, 0));
}
)";

class OpenCl : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        allow = GOL::opencl_allow;
        GOL::opencl_allow = true;
        files_links_plug();  // the kernel folder, as the program plugs it at start
        kept_kernel = dir_kernel;
        std::string pattern = (std::filesystem::temp_directory_path() / "qvk_img_opencl_XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern;
        dir_kernel.set(folder.c_str());
        write("chain.cl", SCRIPT);
        module = std::make_unique<c_bdd_img_opencl>();
        module->_name.set("opencl_test");
        module->_active = true;
        module->image_src = 0;
        module->image_dst_base = 1;
        module->filename.set("chain.cl");
    }
    void TearDown() override
    {
        module.reset();
        GOL::opencl_allow = allow;
        dir_kernel = kept_kernel;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        image_module_test::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder + "/" + name) << text;
    }
    // A source of w x h pixels whose channels follow from x and y.
    cv::Mat source(INT32 w, INT32 h)
    {
        cv::Mat m(h, w, CV_8UC4);
        for (INT32 y = 0; y < h; y++)
            for (INT32 x = 0; x < w; x++)
                m.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<UINT8>(x * 7 + y), static_cast<UINT8>(y * 13),
                                                  static_cast<UINT8>(x ^ y), 200);
        return m;
    }
    void name_kernels(std::initializer_list<const char*> names)
    {
        INT32 i = 0;
        for (const char* n : names) {
            module->kernel_name[i].set(n);
            module->kernel_active[i] = true;
            i++;
        }
    }
    bool allow = false;
    o_str kept_kernel;
    std::string folder;
    std::unique_ptr<c_bdd_img_opencl> module;
};

cv::Mat inverted(const cv::Mat& m)
{
    cv::Mat out = m.clone();
    out.forEach<cv::Vec4b>([](cv::Vec4b& v, const int*) {
        v[0] = static_cast<UINT8>(255 - v[0]);
        v[1] = static_cast<UINT8>(255 - v[1]);
        v[2] = static_cast<UINT8>(255 - v[2]);
    });
    return out;
}

bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The top left w x h of a slot's image (the bank may round it up to powers
// of two); everything outside it must be cleared.
cv::Mat top_left(const cv::Mat& image, INT32 w, INT32 h)
{
    if (image.cols < w || image.rows < h)
        return cv::Mat();
    cv::Mat outside = image.clone();
    outside(cv::Rect(0, 0, w, h)).setTo(cv::Scalar::all(0));
    EXPECT_EQ(0, cv::countNonZero(outside.reshape(1)));
    return image(cv::Rect(0, 0, w, h)).clone();
}

}  // namespace

// One, two, three inverting kernels: inverted, the source back, inverted.
TEST_F(OpenCl, ChainOfInverters)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    const cv::Mat src = source(13, 5);
    struct chain_row {
        INT32 active;
        bool back_to_source;
    };
    const chain_row chains[] = {{1, false}, {2, true}, {3, false}, {4, true}};
    name_kernels({"invert", "invert", "invert", "invert"});
    for (const chain_row& c : chains) {
        for (INT32 i = 0; i < 4; i++)
            module->kernel_active[i] = i < c.active;
        put(0, src, qvk::RGBA_INT8);
        module->update();
        ASSERT_TRUE(module->cl_valid);
        const cv::Mat out = top_left(get(1, CV_8UC4), src.cols, src.rows);
        EXPECT_TRUE(same(out, c.back_to_source ? src : inverted(src))) << c.active << " kernels";
        EXPECT_EQ(c.active % 2 == 1, module->ping_pong) << c.active;
    }
    EXPECT_FALSE(module->device_name.len == 0);
}

// The parameter reaches the kernel; a change of it alone runs the chain again.
TEST_F(OpenCl, ParameterHandedToTheKernel)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"add"});
    cv::Mat src(2, 3, CV_8UC4, cv::Scalar(10, 20, 250, 7));
    put(0, src, qvk::RGBA_INT8);
    module->param_01[0] = 5;
    module->update();
    EXPECT_TRUE(same(top_left(get(1, CV_8UC4), 3, 2), cv::Mat(2, 3, CV_8UC4, cv::Scalar(15, 25, 255, 7))));
    module->param_01[0] = 40;
    module->update();  // the same source: the change alone runs it
    EXPECT_TRUE(same(top_left(get(1, CV_8UC4), 3, 2), cv::Mat(2, 3, CV_8UC4, cv::Scalar(50, 60, 255, 7))));
}

// Work sizes: the local width asked is kept at 4 or more, the rows of the
// rounded range are the buffers' rows, and the padding is dropped on the way
// back.
TEST_F(OpenCl, WorkSizes)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"invert"});
    struct size_row {
        INT32 w, h, asked, asked_after;
    };
    const size_row sizes[] = {{650, 482, 64, 64}, {37, 9, 2, 4}, {16, 16, 16, 16}};
    for (const size_row& s : sizes) {
        module->block_x_ui[0] = s.asked;
        const cv::Mat src = source(s.w, s.h);
        put(0, src, qvk::RGBA_INT8);
        module->update();
        ASSERT_TRUE(module->kernel_loaded[0]);
        const INT32 most = module->max_workgroup_size[0];
        ASSERT_GT(most, 0);
        EXPECT_EQ(s.asked_after, module->block_x_ui[0]);
        EXPECT_GE(module->block_x[0], 1);
        EXPECT_GE(module->block_y[0], 1);
        EXPECT_LE(module->block_x[0] * module->block_y[0], most);
        if (most % s.asked_after == 0) {
            EXPECT_EQ(s.asked_after, module->block_x[0]);
            EXPECT_EQ(most / s.asked_after, module->block_y[0]);
        }
        EXPECT_EQ(0, module->pitch % module->block_x[0]);
        EXPECT_GE(module->pitch, s.w);
        EXPECT_LT(module->pitch, s.w + module->block_x[0]);
        EXPECT_EQ((s.h + module->block_y[0] - 1) / module->block_y[0] * module->block_y[0], module->rows);
        EXPECT_TRUE(same(top_left(get(1, CV_8UC4), s.w, s.h), inverted(src))) << s.w << "x" << s.h;
    }
    if (module->max_workgroup_size[0] == 4096) {
        module->block_x_ui[0] = 64;
        put(0, source(650, 482), qvk::RGBA_INT8);
        module->update();
        EXPECT_EQ(704, module->pitch);
        EXPECT_EQ(512, module->rows);
    }
}

// An edited script is built again and the next chain runs the new code.
TEST_F(OpenCl, EditedScriptRebuilt)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"invert"});
    const cv::Mat src = source(8, 4);
    put(0, src, qvk::RGBA_INT8);
    module->update();
    module->update();  // built again on the second frame
    ASSERT_TRUE(same(top_left(get(1, CV_8UC4), 8, 4), inverted(src)));
    // "invert" now copies.
    write("chain.cl", R"(
__kernel void invert(__global const uchar4* in, __global uchar4* out, float p)
{
    const int i = get_global_id(1) * get_global_size(0) + get_global_id(0);
    out[i] = in[i];
})");
    const std::filesystem::path path = folder + "/chain.cl";
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    put(0, src, qvk::RGBA_INT8);
    module->update();
    EXPECT_TRUE(same(top_left(get(1, CV_8UC4), 8, 4), src));
}

// The GL path makes no kernel run on a platform without GL sharing, and says
// so once; a source of another format than 8-bit RGB or RGBA is refused, not
// rewritten.
TEST_F(OpenCl, NothingWrittenWithoutARun)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"invert"});
    module->update();  // builds; no source yet
    module->use_gl_texture = true;
    testing::internal::CaptureStdout();
    put(0, source(4, 4), qvk::RGBA_INT8);
    module->update();
    c_img_2d* dst = bank->img_at(1);
    const UINT32 id = dst ? dst->unique_id : 0;
    put(0, source(4, 4), qvk::RGBA_INT8);
    module->update();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(id, bank->img_at(1) ? bank->img_at(1)->unique_id : 0);
    // The user is told once why nothing runs (PoCL shares no GL).
    ASSERT_NE(nullptr, module->cl);
    if (!module->cl->device_shares_gl) {
        const std::string line = "does not share GL textures : no kernel runs with use_gl_texture";
        const size_t first = said.find(line);
        EXPECT_NE(std::string::npos, first) << said;
        if (first != std::string::npos) {
            EXPECT_EQ(std::string::npos, said.find(line, first + 1)) << said;
        }
    }
    module->use_gl_texture = false;
    cv::Mat grey(4, 4, CV_8UC1, cv::Scalar(9));
    put(0, grey, qvk::RED_INT8);
    module->update();
    EXPECT_EQ(qvk::RED_INT8, bank->img_at(0)->format);
    EXPECT_TRUE(same(get(0, CV_8UC1), grey));
}

// The buffers made for a source start with its pixels, row by row at the
// range's pitch, before any kernel runs (here none runs: use_gl_texture on a
// platform without GL sharing).
TEST_F(OpenCl, NewBuffersStartWithTheSource)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"invert"});
    module->update();  // builds; no source yet
    module->use_gl_texture = true;
    const cv::Mat src = source(5, 3);
    put(0, src, qvk::RGBA_INT8);
    testing::internal::CaptureStdout();
    module->update();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, module->cl);
    if (module->cl->device_shares_gl)
        GTEST_SKIP() << "the device shares GL: the kernels run";
    ASSERT_TRUE(module->data_ready);
    ASSERT_NE(nullptr, module->input_buffer());
    ASSERT_GE(module->pitch, 5);
    std::vector<UINT8> held(module->buffer_bytes, 0);
    cl::Event event;
    ASSERT_TRUE(module->cl->buffer_read(module->input_buffer, module->buffer_bytes, held.data(), &event));
    ASSERT_EQ(CL_SUCCESS, event.wait());
    for (INT32 y = 0; y < src.rows; y++)
        EXPECT_EQ(0, std::memcmp(held.data() + static_cast<size_t>(y) * module->pitch * 4, src.ptr(y), 5 * 4))
            << "row " << y;
}

// use_gl_texture set before the instance is made: where no GL-sharing
// context can be had (PoCL), the instance is set up once without sharing and
// stays valid; the destination is not written.
TEST_F(OpenCl, GlSharingThatCannotBeHad)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"invert"});
    module->use_gl_texture = true;
    const cv::Mat src = source(4, 4);
    put(0, src, qvk::RGBA_INT8);
    testing::internal::CaptureStdout();
    module->update();
    module->update();
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, module->cl);
    EXPECT_TRUE(module->cl_valid);
    if (!module->cl->device_shares_gl) {
        EXPECT_FALSE(module->cl->context_shares_gl);
        const std::string line = "no GL sharing context, set up without GL sharing";
        const size_t first = said.find(line);
        EXPECT_NE(std::string::npos, first) << said;
        if (first != std::string::npos) {
            EXPECT_EQ(std::string::npos, said.find(line, first + 1)) << said;
        }
        const cv::Mat out = get(1, CV_8UC4);
        EXPECT_TRUE(out.empty() || !same(top_left(out, 4, 4), inverted(src)));
    }
}

// Without leave to use OpenCL, or inactive, no instance is made.
TEST_F(OpenCl, NoInstanceWithoutLeave)
{
    IMAGE_MODULE_GL_OR_SKIP();
    CL_PLATFORM_OR_SKIP();
    name_kernels({"invert"});
    put(0, source(4, 4), qvk::RGBA_INT8);
    GOL::opencl_allow = false;
    module->update();
    EXPECT_FALSE(module->cl_valid);
    EXPECT_EQ(nullptr, module->cl.get());
    GOL::opencl_allow = true;
    module->_active = false;
    module->update();
    EXPECT_EQ(nullptr, module->cl.get());
}
