// The copies of the multiple base: one copy per point of the module's point
// array, and none, with the base's line, for a module that counts points
// but has no array; the texture animation's frames, bound with their bank
// images uploaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_multiple.h"
#include "object/factory.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "object/object_model_fixture.h"
#include "object/root.h"

namespace {

// Three points at x = 0, 1, 2, given one by one; the array only when asked.
class three_points : public c_bdd_multiple {
public:
    three_points() : c_bdd_multiple(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<three_points> factory("bdd_test_three_points", c_bdd_multiple::get_factory(),
                                               "Three Points", "test_three_points", "sub_menu=\"Test\";");
        return &factory;
    }
    INT32 get_point_nb() override { return 3; }
    FLOAT32* get_points() override { return with_array ? xyz : nullptr; }
    bool get_point(FLOAT32* out, INT32 index) override
    {
        for (INT32 k = 0; k < 3; ++k)
            out[k] = xyz[3 * index + k];
        return true;
    }
    bool with_array = true;
    FLOAT32 xyz[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
};

std::vector<FLOAT32> copies_at;
int node_tag = 0;

class BddMultiple : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = bdd_multiple_service;
        bdd_multiple_service = {};
        bdd_multiple_service.node = [] { return static_cast<void*>(&node_tag); };
        bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) { copies_at.push_back(p[0]); };
        copies_at.clear();
    }
    void TearDown() override
    {
        bdd_multiple_service = saved;
        copies_at.clear();
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    bdd_multiple_services saved;
};

}  // namespace

TEST_F(BddMultiple, CopiesOnlyFromAPointArray)
{
    struct array_case {
        bool with_array;
        std::vector<FLOAT32> copies;
        int lines;
    };
    const array_case cases[] = {{true, {0, 1, 2}, 0}, {false, {}, 1}};
    for (const array_case& c : cases) {
        three_points module;
        module.with_array = c.with_array;
        copies_at.clear();
        print_probe probe;
        module.draw_multiple();
        EXPECT_EQ(copies_at, c.copies) << "with array " << c.with_array;
        EXPECT_EQ(probe.count("empty or should be implemented"), c.lines) << "with array " << c.with_array;
    }
}

namespace {

// An animation node over frames 0 to 3 at phase 0, running per element
// when `animated`, a frame a step (several_step 1 over the 4 frames).
c_tex_anim* four_frames(bool animated)
{
    c_tex_anim* anim = c_obj_ui::obj_new<c_tex_anim>(c_root::root);
    if (anim == nullptr)
        return nullptr;
    anim->start = 0, anim->stop = 3;
    anim->compute_range();
    anim->_active = animated ? 1 : 0, anim->several = animated;
    anim->phase = 0, anim->several_step = 1, anim->step_per_element = 0.25f;
    return anim;
}

}  // namespace

// With the layer's texture animation running, each copy binds the frame a
// per-element step further and then has the mapping's wraps and filters
// applied to it; without it nothing is bound and nothing applied.
std::vector<INT32> frames_with_params;

TEST_F(BddMultiple, EachAnimatedCopyAppliesTheMappingsTextureParameters)
{
    struct anim_case {
        bool animated;
        std::vector<INT32> frames;
    };
    const anim_case cases[] = {{true, {1, 2, 3}}, {false, {}}};
    c_tex_anim* const saved_current = c_tex_anim::current;
    const bdd_layer_services saved_layer = bdd_layer_service;
    ASSERT_NE(GOL::texture_unit_cur, nullptr);
    for (const anim_case& c : cases) {
        c_tex_anim* anim = four_frames(c.animated);
        ASSERT_NE(anim, nullptr);
        c_tex_anim::current = anim;
        bdd_layer_service.apply_tex_params_2d = [] { frames_with_params.push_back(GOL::texture_unit_cur->bind_2d); };
        frames_with_params.clear();
        three_points module;
        print_probe probe;
        module.draw_multiple();
        c_tex_anim::current = saved_current;
        bdd_layer_service = saved_layer;
        EXPECT_EQ(copies_at.size(), 3u) << "animated " << c.animated;
        EXPECT_EQ(frames_with_params, c.frames) << "animated " << c.animated;
        copies_at.clear();
        delete anim;
    }
}

// Last: the X headers define short names.
#include "bdd/anim_frame_bank.h"

// A frame of the animation is bound with its bank image on it: an image
// never uploaded is uploaded, one changed since its upload is uploaded
// again.
TEST_F(BddMultiple, AnAnimationFrameBindsWithItsImageUploaded)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    frames_in_use in_use;
    c_tex_anim* anim = four_frames(true);
    ASSERT_NE(anim, nullptr);
    c_tex_anim::current = anim;
    c_img_2d* image = in_use.bank.get_img(2);
    ASSERT_EQ(image->set_format_and_alloc(1, 1, qvk::RGBA_INT8, "test"), 0);
    image->cpu_keep = 1;
    struct frame_case {
        const char* name;
        UINT8 pixel[4];
    };
    const frame_case cases[] = {{"never uploaded", {0, 255, 0, 255}}, {"changed since", {255, 0, 0, 255}}};
    for (const frame_case& c : cases) {
        std::copy(c.pixel, c.pixel + 4, image->data);
        image->stamp();
        image->no_data = 0;
        bdd_tex_anim_step::load_and_bind_at(0.5f);  // frame 2 of 0 .. 3
        EXPECT_EQ(GOL::texture_unit_cur->bind_2d, 2) << c.name;
        EXPECT_EQ(bound_pixel(), (std::vector<int>{c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3]})) << c.name;
    }
    c_tex_anim::current = in_use.saved_current;
    delete anim;
}
