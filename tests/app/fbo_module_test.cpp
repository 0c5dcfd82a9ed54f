// The frame-buffer-object module: its parameter table, the size rules of
// the change test, the attach (colour, depth, stencil, draw buffers,
// completeness reports, memory shares), the draw with its viewport, the
// current and previous modules, and the clear-screen child; on Mesa's
// software renderer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "app/fbo_test_env.h"
#include "object/row_binding_check.h"

namespace {

using qgl::entry;

// glDrawBuffers recorded, then passed on to the real entry.
std::vector<GLenum> draw_buffers_seen;
// While the recorder sits in the entry table this holds the real glDrawBuffers. The recorder
// forwards through it, and the test puts the table back from it.
void(APIENTRY* draw_buffers_next)(GLsizei, const GLenum*) = nullptr;
void APIENTRY draw_buffers_record(GLsizei n, const GLenum* bufs)
{
    // The list is copied because the array belongs to the caller and need not outlive the call.
    // assign() replaces the earlier content, so after several calls only the last list remains.
    draw_buffers_seen.assign(bufs, bufs + n);
    if (draw_buffers_next)
        draw_buffers_next(n, bufs);
}

// A clear-screen child that counts its update and draw.
class test_clear_screen : public c_obj_ui {
public:
    explicit test_clear_screen(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        static const c_param_def rows[] = {{param_type::Int32, "level", 1, 0, 0, 100}};
        param_init_with(rows, 1);
    }
    // Ties row 0 to level, so that saving and loading the parameter list reaches the field. The
    // count check keeps row 0 from being asked of an empty list.
    void param_bind() override
    {
        if (_params.nb >= 1)
            _params.get_param(0)->value = &level;
    }
    // Carries a value through the save and load at the end of the file: 42 is written by one child
    // and read back by another.
    INT32 level = 0;
    static c_factory_base* get_factory()
    {
        // Built on the first call and then shared, so its nb_obj count covers every child made
        // through it. The "test_clear" argument comes back as the ending of the child's file, as
        // in "screen.fbo.test_clear".
        static c_factory<test_clear_screen> factory("test_clear_screen", c_obj_ui::get_factory(), "Test Clear",
                                                    "test_clear", nullptr);
        return &factory;
    }
    void update() override { calls.push_back('u'); }
    void draw() override { calls.push_back('d'); }
    // One log for all instances, with 'u' for update and 'd' for draw in the order they came. It
    // outlives a test, so it has to be cleared before the calls of interest.
    static std::string calls;
};
std::string test_clear_screen::calls;

// A plain function, so that its address can be stored in c_fbo::clear_screen_factory.
c_factory_base* clear_factory()
{
    return test_clear_screen::get_factory();
}

// Filled through the c_fbo::viewport_make_current hook. It keeps its records between tests, so a
// test that counts them clears it first.
std::vector<fbo_viewport_rec> viewports_seen;
void viewport_record(const fbo_viewport_rec& record)
{
    viewports_seen.push_back(record);
}

using FboModuleTest = fbo_module_test;

}  // namespace

TEST_F(FboModuleTest, ParameterTable)
{
    c_fbo* m = new_module();
    ASSERT_EQ(m->_params.nb, c_fbo::PARAM_NB);
    EXPECT_STREQ(c_fbo::get_factory()->class_name.c_str(), "fbo");
    EXPECT_STREQ(c_fbo::get_factory()->label.c_str(), "Frame buffer Object");
    EXPECT_STREQ(m->get_file_ext(), "fbo");
    // The rows checked pin the block layout. A colour block is a header and 12 members, 13 rows:
    // tex_2 starts at 41, tex_3 at 54, and tex_8 at 41 + 6 * 13 = 119, ending at 131. Adding a
    // member to the block shifts each later row.
    struct {
        INT32 row;
        const char* name;
    } rows[] = {
        {0, "active"},       {1, "name_symbo"},        {2, "id"},
        {4, "define_size_format"}, {6, "size_asked_x"}, {9, "channel_type"},
        {11, "Depth..."},    {16, "depth_format"},     {19, "size_x"},
        {21, "TEK..."},      {25, "stencil_format"},   {26, "clear->"},
        {27, "tex_1..."},    {28, "tex_1_active"},     {34, "tex_1_tek..."},
        {39, "tex_1_on_cpu_use_pbo"}, {40, "tex_other..."}, {41, "tex_2..."},
        {42, "tex_2_active"}, {54, "tex_3..."},        {118, "tex_7_on_cpu_use_pbo"},
        {119, "tex_8..."},   {131, "tex_8_on_cpu_use_pbo"},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(m->_params.get_param(r.row)->get_name(), r.name) << r.row;
    // Group sizes: nested groups included.
    EXPECT_EQ(m->_params.get_param(11)->get_group_size(), 7);
    // A group size counts the rows below the header, not the header itself: 21 + 4 ends at
    // stencil_format, row 25. In the same way 40 + 91 ends at row 131, the 91 being seven blocks
    // of 13 rows.
    EXPECT_EQ(m->_params.get_param(21)->get_group_size(), 4);
    EXPECT_EQ(m->_params.get_param(27)->get_group_size(), 12);
    EXPECT_EQ(m->_params.get_param(34)->get_group_size(), 5);
    EXPECT_EQ(m->_params.get_param(40)->get_group_size(), 91);
    // Outputs are locked.
    for (INT32 row : {2, 3, 15, 19, 20, 22, 30, 44, 131 - 9})
        EXPECT_TRUE(m->_params.get_param(row)->is_locked()) << row;
    // The frame buffer's rows and each attachment's block show their members.
    expect_rows_bound(m->_params, {
                                      {"active", &m->_active},
                                      {"size_asked_y", &m->size_asked_y},
                                      {"Depth...", nullptr},
                                      {"depth_on_cpu_use_pbo", &m->depth_on_cpu_use_pbo},
                                      {"stencil_format", &m->stencil_format},
                                      {"tex_1...", nullptr},
                                      {"tex_1_active", &m->attachments[0].active},
                                      {"tex_1_on_cpu_use_pbo", &m->attachments[0].on_cpu_use_pbo},
                                      {"tex_other...", nullptr},
                                      {"tex_2_bind_2d_asked", &m->attachments[1].bind_2d_asked},
                                      {"tex_8_magnification", &m->attachments[7].magnification},
                                  });
}

// Pins the state a module has before any file is loaded. Saving leaves out values that were not
// changed, so altering a start value also alters what existing saved files load as.
TEST_F(FboModuleTest, NewModuleStartsAndSavesNothing)
{
    c_fbo* m = new_module();
    EXPECT_FALSE(m->_active);
    EXPECT_TRUE(m->define_size_format);
    EXPECT_EQ(m->size_asked_x, 256);
    EXPECT_EQ(m->size_asked_y, 256);
    EXPECT_EQ(m->channel_nb, 3);
    EXPECT_EQ(m->channel_type, 0);
    EXPECT_FALSE(m->depth_use);
    EXPECT_FALSE(m->stencil_use);
    EXPECT_EQ(m->depth_format, 1);
    EXPECT_EQ(m->stencil_format, 2);
    EXPECT_TRUE(m->verbose);
    EXPECT_TRUE(m->attachments[0].active);
    // Only the first colour attachment starts switched on; a module that is activated with no
    // other setting therefore has one colour target.
    for (INT32 a = 1; a < c_fbo::ATTACHMENT_NB; a++)
        EXPECT_FALSE(m->attachments[a].active) << a;
    for (const fbo_attachment& a : m->attachments) {
        EXPECT_EQ(a.pbo[0], -1);
        EXPECT_EQ(a.pbo[1], -1);
        EXPECT_EQ(a.pixel_format_used, 50);
    }
    EXPECT_EQ(m->depth_slot_used, -1);
    EXPECT_EQ(m->last_attached, -1);

    o_str saved;
    // The list is passed from data + 1, past row 0. None of the names below may appear in the
    // text, tex_1_active included, although it starts on while its row's default is off, as the
    // end of this test shows.
    ASSERT_EQ(param_list_save_to_buffer(saved, m->_params.data + 1, m->_params.nb_used), 0);
    for (const char* name : {"size_asked_x", "size_asked_y", "channel_nb", "channel_type", "tex_1_active",
                             "tex_2_active", "define_size_format", "depth_use", "stencil_use"})
        EXPECT_EQ(std::string(saved.c_str()).find(name), std::string::npos) << name;

    // The attachment's own default switches on for attachments 2 to 8.
    m->_params.get_param_by_name("tex_2_active")->set_to_def();
    EXPECT_TRUE(m->attachments[1].active);
    m->_params.get_param_by_name("tex_1_active")->set_to_def();
    EXPECT_FALSE(m->attachments[0].active);
}

// Follows a filter from its text name to the stored choice number and on to the GL constant. The
// choices are positions in a list, so reordering the list would change the meaning of stored
// numbers.
TEST_F(FboModuleTest, FilterChoicesByName)
{
    c_fbo* m = new_module();
    c_param* min = m->_params.get_param_by_name("tex_3_minification");
    c_param* mag = m->_params.get_param_by_name("tex_3_magnification");
    ASSERT_NE(min, nullptr);
    ASSERT_NE(mag, nullptr);
    min->set_value_from_str("linear_mipmap_linear");
    EXPECT_EQ(m->attachments[2].minification, 6);
    EXPECT_EQ(c_fbo::filter_of_choice(m->attachments[2].minification), (UINT32)GL_LINEAR_MIPMAP_LINEAR);
    mag->set_value_from_str("Linear");
    EXPECT_EQ(m->attachments[2].magnification, 2);
    mag->set_value_from_str("linear_mipmap_linear");
    // Only the upper bound is checked: magnification has no mipmap choices, so a mipmap name must
    // not push the value past 2, whichever lower value it ends with.
    EXPECT_LE(m->attachments[2].magnification, 2);
    struct {
        INT32 choice;
        GLenum filter;
    } cases[] = {{0, 0},
                 {1, GL_NEAREST},
                 {2, GL_LINEAR},
                 {3, GL_NEAREST_MIPMAP_NEAREST},
                 {4, GL_LINEAR_MIPMAP_NEAREST},
                 {5, GL_NEAREST_MIPMAP_LINEAR},
                 {6, GL_LINEAR_MIPMAP_LINEAR},
                 {7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c_fbo::filter_of_choice(c.choice), (UINT32)c.filter) << c.choice;
}

TEST_F(FboModuleTest, DepthAndStencilTables)
{
    // No single column tells the formats apart. Choices 1 and 2 share a pixel format but differ in
    // component type, while 3 and 4 share the component type and differ in pixel format. The two
    // with stencil bits go to the combined attachment point.
    struct {
        INT32 format;
        INT32 pixel_format;
        INT32 type;
        GLenum point;
    } depth[] = {
        {0, qvk::DEPTH_16, GOL::IT_DEPTH_16, GL_DEPTH_ATTACHMENT},
        {1, qvk::DEPTH_32, GOL::IT_DEPTH_24, GL_DEPTH_ATTACHMENT},
        {2, qvk::DEPTH_32, GOL::IT_DEPTH_32F, GL_DEPTH_ATTACHMENT},
        {3, qvk::DEPTH_24_STENCIL_8, GOL::IT_DEPTH_24_STENCIL_8, GL_DEPTH_STENCIL_ATTACHMENT},
        {4, qvk::DEPTH_32_STENCIL_8, GOL::IT_DEPTH_24_STENCIL_8, GL_DEPTH_STENCIL_ATTACHMENT},
    };
    for (const auto& d : depth) {
        EXPECT_EQ(c_fbo::depth_pixel_format(d.format), d.pixel_format) << d.format;
        EXPECT_EQ(c_fbo::depth_component_type(d.format), d.type) << d.format;
        EXPECT_EQ(c_fbo::depth_attachment_point(d.format), (UINT32)d.point) << d.format;
    }
    struct {
        INT32 format;
        GLenum internal;
        INT32 bits;
    } stencil[] = {{0, GL_STENCIL_INDEX1, 1}, {1, GL_STENCIL_INDEX4, 4}, {2, GL_STENCIL_INDEX8, 8},
                   {3, GL_STENCIL_INDEX16, 16}};
    for (const auto& s : stencil) {
        EXPECT_EQ(c_fbo::stencil_internal_format(s.format), (UINT32)s.internal);
        // These bit counts are what the memory share of a stencil buffer is computed from; choice
        // 2, the one a new module starts with, gives 8.
        EXPECT_EQ(c_fbo::stencil_bits(s.format), s.bits);
    }
}

TEST_F(FboModuleTest, SizeRules)
{
    c_fbo* m = new_module();
    struct {
        // Free sizes need both the preference and the context's ability. If either is missing,
        // each side is rounded up to a power of two on its own, so 300 x 200 becomes 512 x 256. A
        // side above the viewport limit is cut to it: 5000 becomes 4096 while the other side stays
        // 100.
        bool npot_allow, npot_can;
        INT32 viewport_max;
        INT32 asked_x, asked_y;
        INT32 x, y;
    } cases[] = {
        {false, true, 8192, 300, 200, 512, 256},  // the preference off
        {true, false, 8192, 300, 200, 512, 256},  // the context can't
        {false, false, 8192, 100, 60, 128, 64},
        {true, true, 8192, 300, 200, 300, 200},
        {true, true, 4096, 5000, 100, 4096, 100},
        {false, false, 8192, 4, 256, 4, 256},
        {false, false, 8192, 257, 5, 512, 8},
    };
    for (const auto& c : cases) {
        GOL::texture_npot_allow = c.npot_allow;
        GOL::b_npot_can = c.npot_can;
        GOL::viewport_max_x = c.viewport_max;
        GOL::viewport_max_y = c.viewport_max;
        m->size_asked_x = c.asked_x;
        m->size_asked_y = c.asked_y;
        // change_test() is called directly, without fbo::update(), so the size rules are checked
        // without building a frame buffer.
        m->change_test();
        EXPECT_EQ(m->size_computed_x, c.x) << c.asked_x << " x " << c.asked_y;
        EXPECT_EQ(m->size_computed_y, c.y) << c.asked_x << " x " << c.asked_y;
    }
    struct {
        // The result is the smallest power of two not below the value: 256 stays 256 and 257 gives
        // 512. Zero and negative values give 1, so a computed side is never 0.
        INT32 value, power;
    } powers[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {257, 512}, {131072, 131072}};
    for (const auto& p : powers)
        EXPECT_EQ(c_fbo::power_of_two_above(p.value), p.power) << p.value;
}

TEST_F(FboModuleTest, SizeFromPrevious)
{
    // Both switches must be on here, otherwise the asked 40 x 30 would be rounded to 64 x 32 and
    // the comparison below would fail.
    GOL::texture_npot_allow = true;
    GOL::b_npot_can = true;
    GOL::viewport_max_x = GOL::viewport_max_y = 8192;
    c_fbo* m = new_module();
    m->size_from_previous = true;
    m->size_asked_x = 40;
    m->size_asked_y = 30;
    // No current module: the asked size.
    m->change_test();
    EXPECT_EQ(m->size_computed_x, 40);
    EXPECT_EQ(m->size_computed_y, 30);
    // With one: its size in use.
    c_fbo* other = new_module();
    // size_x and size_y are written by hand since this module is never attached. Its asked size is
    // still 256 x 256, so a result of 640 x 480 shows that the size in use is what gets read.
    other->size_x = 640;
    other->size_y = 480;
    c_fbo::current = other;
    m->change_test();
    EXPECT_EQ(m->size_computed_x, 640);
    EXPECT_EQ(m->size_computed_y, 480);
    // current is static and would go on pointing at this module after the test, so it is put back
    // to null.
    c_fbo::current = nullptr;
}

TEST_F(FboModuleTest, UpdateOfAMissingOrIdleModule)
{
    {
        print_probe probe;
        fbo::update(nullptr);
        EXPECT_TRUE(probe.has("fbo::update() call with an empty object"));
    }
    gl_fake gl;
    c_fbo* m = new_module();
    // Both flags are raised beforehand, so that finding them false proves the update lowered them
    // and did not merely leave them alone.
    m->attach = true;
    m->drawable = true;
    // Inactive.
    fbo::update(m);
    EXPECT_FALSE(m->attach);
    EXPECT_FALSE(m->drawable);
    // Active with nothing to attach.
    m->_active = 1;
    m->attachments[0].active = false;
    fbo::update(m);
    EXPECT_FALSE(m->drawable);
    EXPECT_EQ(m->frame_buffer, nullptr);
    // The count covers both updates, the inactive one and the one with nothing to attach: neither
    // may reach GL at all.
    EXPECT_EQ(qgl::total_calls(), 0u);
}

TEST_F(FboModuleTest, AttachmentsOneAndThree)
{
    FBO_GL_OR_SKIP();
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 64;
    m->size_asked_y = 32;
    m->attachments[0].bind_2d_asked = 2;
    m->attachments[2].active = true;
    m->attachments[2].bind_2d_asked = 6;
    // Each output gets its own marker, 900 to 907, so an output that was left alone can be told
    // from one that was written.
    for (INT32 k = 0; k < 8; k++)
        GOL::fbo_output_set_color(k, 900 + k);

    // The real entry is saved before the table is changed; in the other order the recorder would
    // forward to itself without end.
    draw_buffers_next = qgl::table.glDrawBuffers;
    qgl::table.glDrawBuffers = &draw_buffers_record;
    draw_buffers_seen.clear();
    fbo::update(m);
    // Restored ahead of the assertions, because a failing ASSERT returns from the test at once and
    // would leave the recorder in the table.
    qgl::table.glDrawBuffers = draw_buffers_next;

    ASSERT_TRUE(m->valid);
    EXPECT_TRUE(m->drawable);
    EXPECT_TRUE(m->attach);
    EXPECT_NE(m->id, 0);
    ASSERT_EQ(m->attached_nb, 2);
    EXPECT_EQ(m->attached[0], 0);
    EXPECT_EQ(m->attached[1], 2);
    EXPECT_EQ(m->last_attached, 2);
    EXPECT_EQ(m->first_point, (UINT32)GL_COLOR_ATTACHMENT0);
    // The list runs from point 0 to the last attached one, gaps included. Attachments 0 and 2 give
    // three entries, the middle one for a point that has no image, so that entry k of the list
    // stays colour attachment k.
    ASSERT_EQ(draw_buffers_seen.size(), 3u);
    for (GLenum k = 0; k < 3; k++)
        EXPECT_EQ(draw_buffers_seen[k], GL_COLOR_ATTACHMENT0 + k);
    EXPECT_EQ(m->attachments[0].bind_2d_used, 2);
    EXPECT_EQ(m->attachments[2].bind_2d_used, 6);
    EXPECT_EQ(m->size_x, 64);
    EXPECT_EQ(m->size_y, 32);
    // The bank images stand for GPU-only textures of the size and format.
    for (INT32 slot : {2, 6}) {
        c_img_2d* image = bind_img_2d->img_at(slot);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 64);
        EXPECT_EQ(image->height, 32);
        EXPECT_EQ(image->format, qvk::RGB_INT8);
        EXPECT_EQ(image->gpu_upload, 0);
        c_tex_info_2d* record = c_tex2d_base::get(slot);
        EXPECT_EQ(record->width, 64);
        EXPECT_EQ(record->internal_format, (UINT32)GL_RGB8);
    }
    o_str text;
    m->describe(text);
    // The text is the size, then one item per attached colour target: its index counted from 0, a
    // dash, the channel count and the channel type. Index 1 is missing because it was not active.
    EXPECT_STREQ(text.c_str(), "64x32 0-3xint8 2-3xint8 ");
    EXPECT_STREQ(m->_params.get_param(21)->get_comment(), "64x32 0-3xint8 2-3xint8 ");
    EXPECT_STREQ(m->_params.get_param(c_fbo::attachment_row(2, 0))->get_comment(), "3xint8");
    EXPECT_EQ(m->_params.get_param(c_fbo::attachment_row(1, 0))->get_comment(), nullptr);

    // Leaving publishes the slots in attach order; the rest stay.
    m->draw();
    // draw() had to make the module current first, since the outputs are published when the
    // current module is left. Attach order decides the position: slot 6 of attachment index 2
    // lands in output 1, not 2.
    leave_current();
    EXPECT_EQ(GOL::fbo_outputs.color[0], 2);
    EXPECT_EQ(GOL::fbo_outputs.color[1], 6);
    for (INT32 k = 2; k < 8; k++)
        EXPECT_EQ(GOL::fbo_outputs.color[k], 900 + k);
}

TEST_F(FboModuleTest, RebuildOnlyOnChange)
{
    FBO_GL_OR_SKIP();
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 32;
    m->size_asked_y = 32;
    fbo::update(m);
    ASSERT_TRUE(m->valid);
    {
        // The counter lives only inside this block, so the rebuilds further down run outside it.
        gl_fake counting;
        fbo::update(m);
        EXPECT_FALSE(m->attach);
        EXPECT_EQ(qgl::call_count(entry::glFramebufferTexture2D), 0u);
    }
    // An inactive attachment's switches do not rebuild.
    m->attachments[4].bind_2d_asked = 7;
    m->attachments[4].mipmap_generate = true;
    fbo::update(m);
    EXPECT_FALSE(m->attach);
    // Each of these does.
    struct change {
        const char* what;
        void (*apply)(c_fbo*);
    } changes[] = {
        {"asked slot", [](c_fbo* f) { f->attachments[0].bind_2d_asked = 3; }},
        {"mipmap", [](c_fbo* f) { f->attachments[0].mipmap_generate = true; }},
        {"size", [](c_fbo* f) { f->size_asked_x = 16; }},
        {"bgr", [](c_fbo* f) { f->bgr = true; }},
        {"second attachment", [](c_fbo* f) { f->attachments[1].active = true; }},
        {"depth", [](c_fbo* f) { f->depth_use = true; }},
        {"depth format", [](c_fbo* f) { f->depth_format = 0; }},
    };
    for (const change& c : changes) {
        c.apply(m);
        fbo::update(m);
        EXPECT_TRUE(m->attach) << c.what;
        EXPECT_TRUE(m->valid) << c.what;
        // A second update with nothing changed must lower attach again, which shows that the new
        // settings were remembered as the ones in use.
        fbo::update(m);
        EXPECT_FALSE(m->attach) << c.what;
    }
}

TEST_F(FboModuleTest, DepthOnAColourSlot)
{
    FBO_GL_OR_SKIP();
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 32;
    m->size_asked_y = 32;
    m->attachments[0].bind_2d_asked = 3;
    m->depth_use = true;
    m->depth_as_texture = true;
    // Depth and colour now ask for the same bank slot, 3, and one texture can't serve as both, so
    // the frame buffer ends up incomplete.
    m->depth_bind_2d_asked = 3;
    print_probe probe;
    fbo::update(m);
    EXPECT_FALSE(m->valid);
    EXPECT_FALSE(m->drawable);
    EXPECT_TRUE(probe.has("c_fbo::attach() FBO id " + std::to_string(m->id) + " : frame is not complete "));
    // The report counts attachments from 1, so "attachment 1" is index 0 in the array.
    EXPECT_TRUE(probe.has(" probably because attachment 1 bind 3 is the same than depth attachment"));
    // Not valid and not drawable: the draw says so.
    print_probe draw_probe;
    m->draw();
    EXPECT_TRUE(draw_probe.has("c_fbo::draw() FBO id " + std::to_string(m->id) + " : not valid can't draw it"));
    // The refused draw must not make the module current, or a later draw would leave a module that
    // was never bound.
    EXPECT_EQ(c_fbo::current, nullptr);
}

TEST_F(FboModuleTest, DepthAndStencilAttachments)
{
    FBO_GL_OR_SKIP();
    struct {
        bool as_texture;
        INT32 format;
        bool stencil;
        GLenum depth_type;
    } cases[] = {
        {false, 0, false, GL_RENDERBUFFER},
        {false, 1, false, GL_RENDERBUFFER},
        {false, 3, false, GL_RENDERBUFFER},
        {true, 1, false, GL_TEXTURE},
        {true, 3, false, GL_TEXTURE},
    };
    for (const auto& c : cases) {
        c_fbo* m = new_module();
        m->_active = 1;
        m->size_asked_x = 32;
        m->size_asked_y = 16;
        m->depth_use = true;
        m->depth_as_texture = c.as_texture;
        m->depth_format = c.format;
        m->depth_bind_2d_asked = 9;
        m->stencil_use = c.stencil;
        fbo::update(m);
        EXPECT_TRUE(m->valid) << c.as_texture << " " << c.format << " " << c.stencil;
        // GL answers attachment queries for the bound frame buffer, so the module's own is bound
        // before the queries and released after them.
        GOL::bind_framebuffer((INT32)m->frame_buffer->get_name());
        EXPECT_EQ(c_frame_buffer_object::attached_type(GL_DEPTH_ATTACHMENT), (UINT32)c.depth_type);
        // Formats 3 and up carry stencil bits in the depth image. One attach at the combined point
        // fills the stencil point too, without a separate stencil buffer.
        if (c.stencil || c.format >= 3) {
            EXPECT_NE(c_frame_buffer_object::attached_type(GL_STENCIL_ATTACHMENT), (UINT32)GL_NONE);
        }
        GOL::bind_framebuffer(0);
        if (c.as_texture) {
            EXPECT_EQ(m->depth_slot_used, 9);
            EXPECT_EQ(m->depth_bind_2d_used, 9);
            c_img_2d* image = bind_img_2d->img_at(9);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->format, c_fbo::depth_pixel_format(c.format));
        }
        // Destroyed within the loop, so that the next case starts from a new module and can ask
        // for slot 9 again.
        destroy(m);
    }
}

TEST_F(FboModuleTest, MemorySharesComeAndGo)
{
    FBO_GL_OR_SKIP();
    // The total is shared by all modules, so the test compares differences from this starting
    // value instead of absolute numbers.
    const double before = GOL::memory_used_fbo_MiB;
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 64;
    m->size_asked_y = 32;
    m->channel_nb = 4;
    m->channel_type = 2;  // fp16: 2 bytes a channel
    m->depth_use = true;
    m->depth_format = 0;  // 16 bits
    fbo::update(m);
    ASSERT_TRUE(m->valid);
    // In numbers: 2 * 4 * 64 * 32 = 16384 bytes, or 0.015625 MiB, for colour, and 2 * 64 * 32 =
    // 4096 bytes, or 0.00390625 MiB, for depth.
    const double colour = 2.0 * 4 * 64 * 32 / 1048576.0;
    const double depth = 2.0 * 64 * 32 / 1048576.0;
    EXPECT_NEAR(GOL::memory_used_fbo_MiB - before, colour + depth, 1e-12);
    // A rebuild replaces the shares instead of adding them again.
    m->bgr = true;
    fbo::update(m);
    ASSERT_TRUE(m->attach);
    EXPECT_NEAR(GOL::memory_used_fbo_MiB - before, colour + depth, 1e-12);
    // A stencil buffer adds bits x width x height / 2^23, complete or not.
    m->stencil_use = true;
    m->stencil_format = 2;  // 8 bits
    fbo::update(m);
    // The divisor is 8 bits times 1048576, so bits turn into MiB directly: 8 * 64 * 32 = 16384
    // bits are 2048 bytes, or 0.001953125 MiB.
    const double stencil = 8.0 * 64 * 32 / 8388608.0;
    EXPECT_NEAR(GOL::memory_used_fbo_MiB - before, colour + depth + stencil, 1e-12);
    destroy(m);
    EXPECT_NEAR(GOL::memory_used_fbo_MiB, before, 1e-12);
}

TEST_F(FboModuleTest, DrawMakesCurrentAndSetsTheViewport)
{
    FBO_GL_OR_SKIP();
    c_fbo::viewport_make_current = &viewport_record;
    viewports_seen.clear();
    c_fbo* a = new_module();
    c_fbo* b = new_module();
    for (c_fbo* m : {a, b}) {
        m->_active = 1;
        m->size_asked_x = 48;
        m->size_asked_y = 24;
    }
    // A slot of its own keeps b off slot 0, which a uses. That also makes the 0 found in the first
    // output at the end recognisable as a's.
    b->attachments[0].bind_2d_asked = 1;
    fbo::update(a);
    fbo::update(b);
    a->draw();
    EXPECT_EQ(c_fbo::current, a);
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, a->id);
    // The viewport is read back from GL itself, so the check doesn't rest on the module's own
    // fields or on the cached state.
    GLint viewport[4] = {};
    qgl::glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 48);
    EXPECT_EQ(viewport[3], 24);
    ASSERT_EQ(viewports_seen.size(), 1u);
    EXPECT_TRUE(viewports_seen[0].usable);
    EXPECT_EQ(viewports_seen[0].width, 48);
    {
        // Drawing the current module again sends no viewport.
        gl_fake counting;
        a->draw();
        EXPECT_EQ(qgl::call_count(entry::glViewport), 0u);
        EXPECT_EQ(qgl::call_count(entry::glBindFramebuffer), 0u);
    }
    // Another module leaves the first, which becomes the previous one.
    b->draw();
    EXPECT_EQ(c_fbo::current, b);
    EXPECT_EQ(c_fbo::previous, a);
    // Drawing b first leaves a, and leaving publishes a's colour slot, 0, in the first output.
    EXPECT_EQ(GOL::fbo_outputs.color[0], 0);
    EXPECT_EQ(GOL::state_cache.framebuffer_bound, b->id);
}

TEST_F(FboModuleTest, DestroyingTheCurrentModule)
{
    FBO_GL_OR_SKIP();
    c_fbo* a = new_module();
    c_fbo* b = new_module();
    for (c_fbo* m : {a, b}) {
        m->_active = 1;
        m->size_asked_x = 16;
        m->size_asked_y = 16;
    }
    a->attachments[0].bind_2d_asked = 4;
    fbo::update(a);
    fbo::update(b);
    a->draw();
    // Set by hand so that both static pointers name the module about to be destroyed. Each has to
    // be cleared, or it would point at freed memory.
    c_fbo::previous = a;
    ASSERT_EQ(c_fbo::current, a);
    destroy(a);
    EXPECT_EQ(c_fbo::current, nullptr);
    EXPECT_EQ(c_fbo::previous, nullptr);
    // The next draw of another module does not leave the destroyed one.
    GOL::fbo_output_set_color(0, 777);
    b->draw();
    EXPECT_EQ(c_fbo::current, b);
    EXPECT_EQ(c_fbo::previous, nullptr);
    EXPECT_EQ(GOL::fbo_outputs.color[0], 777);
}

TEST_F(FboModuleTest, FrameBuffersNotUsable)
{
    FBO_GL_OR_SKIP();
    // With frame buffers disallowed, the update still creates the object and its id but attaches
    // nothing, so valid and drawable stay false.
    GOL::fbo_allow = false;
    c_fbo* m = new_module();
    m->_active = 1;
    m->size_asked_x = 16;
    m->size_asked_y = 16;
    fbo::update(m);
    EXPECT_NE(m->frame_buffer, nullptr);
    EXPECT_NE(m->id, 0);
    EXPECT_FALSE(m->valid);
    EXPECT_FALSE(m->drawable);
    EXPECT_EQ(m->attached_nb, 0);
}

TEST_F(FboModuleTest, ClearScreenChild)
{
    // Has to be set before the module is made, since the child already exists when new_module()
    // returns.
    c_fbo::clear_screen_factory = &clear_factory;
    c_fbo* m = new_module();
    ASSERT_NE(m->clear_screen, nullptr);
    EXPECT_EQ(m->clear_screen->_root, m);
    EXPECT_EQ(m->_params.get_param(26)->more->get_attached_obj(), m->clear_screen);
    test_clear_screen::calls.clear();
    m->clear();
    // An inactive module doesn't touch its child. Once active, clear() updates the child and then
    // draws it, which gives "ud".
    EXPECT_EQ(test_clear_screen::calls, "");
    m->_active = 1;
    m->clear();
    EXPECT_EQ(test_clear_screen::calls, "ud");

    // The child's file goes with the module's.
    char pattern[] = "/tmp/qvk_fbo_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = std::string(pattern) + "/screen.fbo";
    // Both values are moved off their start values, 256 and 0. Otherwise the checks after loading
    // would pass on a new module even if nothing had been read.
    m->size_asked_x = 1024;
    static_cast<test_clear_screen*>(m->clear_screen)->level = 42;
    ASSERT_EQ(m->save(base.c_str()), 0);
    EXPECT_TRUE(c_file::is_exist(base.c_str()));
    EXPECT_TRUE(c_file::is_exist((base + ".test_clear").c_str()));

    // The count is taken while the module lives; one less after destroy() shows that the module
    // owns its child and takes it along.
    const INT32 live = test_clear_screen::get_factory()->nb_obj;
    destroy(m);
    EXPECT_EQ(test_clear_screen::get_factory()->nb_obj, live - 1);

    c_fbo* loaded = new_module();
    // The load is given only the module's path; the child's 42 comes from the second file, found
    // by adding the child's ending to that path.
    ASSERT_EQ(loaded->load(base.c_str()), 0);
    EXPECT_EQ(loaded->size_asked_x, 1024);
    EXPECT_EQ(static_cast<test_clear_screen*>(loaded->clear_screen)->level, 42);
    // Both files go first, because rmdir() removes only an empty directory.
    std::remove((base + ".test_clear").c_str());
    std::remove(base.c_str());
    rmdir(pattern);
}
