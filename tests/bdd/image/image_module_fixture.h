#pragma once
// Shared set-up of the image module tests: a bank of 16 slots as the
// modules' bank, a GL context with the texture tables (the modules bring
// their destination slot up to date on its texture), and helpers that fill
// a slot from a matrix and read a slot back as one.
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/core.hpp>

#include "base/mem.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/img_bank.h"
#include "gol/tex/tex_fixture.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

// The GL test context brings the X headers, whose Bool and None would hide
// the parameter types.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

class c_module_test_bank : public c_bind_img<c_img_2d> {
public:
    c_module_test_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

class image_module_test : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bdd_img_error_reset();
        bank = new c_module_test_bank();
        bdd_img_bank = bank;
        ctx = std::make_unique<gl_test_context>();
        if (!ctx->display_opened())
            return;
        tex_settings_plain();
        c_tex2d_base::alloc(16);
    }
    void TearDown() override
    {
        if (ctx && ctx->display_opened()) {
            tex_tables_reset();
            saved.restore();
        }
        ctx.reset();
        bdd_img_bank = nullptr;
        delete bank;
        object_model_test::TearDown();
    }
    // The slot's image holds the matrix's pixels in that format (rows
    // padded to the image's stride), with a new change id.
    c_img_2d* put(INT32 slot, const cv::Mat& pixels, qvk::PIXEL_FORMAT format)
    {
        c_img_2d* image = bank->get_img(slot);
        EXPECT_EQ(0, image->set_format_and_alloc(pixels.cols, pixels.rows, format, "test"));
        for (INT32 y = 0; y < pixels.rows; y++)
            std::memcpy(image->data + static_cast<size_t>(y) * image->stride, pixels.ptr(y),
                        pixels.elemSize() * pixels.cols);
        image->no_data = 0;
        id_unique::positif_32(&image->unique_id);
        return image;
    }
    // The slot's pixels as a matrix of the given type (a copy; empty when
    // the slot has no image or another size).
    cv::Mat get(INT32 slot, INT32 type)
    {
        c_img_2d* image = bank->img_at(slot);
        if (image == nullptr || image->data == nullptr)
            return cv::Mat();
        return cv::Mat(image->height, image->width, type, image->data, static_cast<size_t>(image->stride)).clone();
    }
    static c_param* find(c_obj_ui* obj, C_PCHAR name, INT32 from = 1)
    {
        c_param* header = obj->get_param_header();
        for (INT32 i = from; header != nullptr && i < 400; i++)
            if (std::strcmp(header[i].get_name(), name) == 0)
                return &header[i];
        ADD_FAILURE() << "no row " << name;
        return header;
    }
    c_module_test_bank* bank = nullptr;
    std::unique_ptr<gl_test_context> ctx;
    tex_settings_saved saved;
};

#define IMAGE_MODULE_GL_OR_SKIP() GL_TEST_CONTEXT_OR_SKIP(*ctx)
