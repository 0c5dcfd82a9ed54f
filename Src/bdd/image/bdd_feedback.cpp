// The feedback module: factory, 49-row table and binding, the grab into a
// bank slot's texture, the read into a bank image and the grid of quads.
// View thread only, GL context current.
#include "bdd/image/bdd_feedback.h"

#include <cmath>
#include <iterator>

#include <GL/gl.h>
#include <GL/glext.h>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "draw/draw_context.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/fbo/fbo_module.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_hold.h"
#include "object/factory.h"

// No grab yet: as old as two passes, the feedback texture not to be used.
INT32 feedback_pass_count = 2;
bool feedback_used = false;
// Size and alpha of the texture when it has no bank image to carry them; grab compares against it
// when bind_2d_dst is negative.
feedback_grab_texture feedback_grab_record;

namespace {

using namespace bdd_rows;

// Calling get_factory during static initialization builds the factory before any module is asked
// for.
c_factory_base* const factory_at_start = c_bdd_feedback::get_factory();

// The index is the exponent: 9 shows "512", and grab_size computes 1 << 9. The null ends the list.
const char* const p2_labels[] = {"1",    "2",    "4",    "8",    "16",   "32",    "64",    "128",   "256",
                                 "512",  "1024", "2048", "4096", "8192", "16384", "32768", "65536", nullptr};
const char* const view_labels[] = {"VIEW_WIDTH", "VIEW_HEIGHT", nullptr};

// One list expanded twice: into the definitions below and into the member addresses in
// param_attach, so both keep the same order. The number of a Group row counts the rows under it
// (13, 4, 15, 8); adding a row means changing that number and PARAM_NB.
#define FEEDBACK_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&bind_2d_dst, Symbolic_negative, "bind_2d_dst", 0, -1, -1, I_MAX, bdd_rows::use_model_labels, 0) \
    ROW(&verbose_grab, Bool, "verbose_grab", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Grabbing to texture...", 13, 0, 0, 0, nullptr, KEPT) \
    ROW(&grab_to_tex, Bool, "grab_to_tex", 1, 0, 0, 1, nullptr, 0) \
    ROW(&strobe, Int32, "strobe", 0, 1, 1, 100, nullptr, 0) \
    ROW(&size_x_p2, Symbolic, "size_x_p2", 9, 8, 1, 16, p2_labels, 0) \
    ROW(&size_y_p2, Symbolic, "size_y_p2", 9, 8, 1, 16, p2_labels, 0) \
    ROW(&size_x, Symbolic_negative, "size_x", 1, 0, -2, I_MAX, view_labels, 0) \
    ROW(&size_y, Symbolic_negative, "size_y", 1, 0, -2, I_MAX, view_labels, 0) \
    ROW(&tex_size_u, Fp32, "tex_size_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&tex_size_v, Fp32, "tex_size_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&pos_x, Fp32, "pos_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&pos_y, Fp32, "pos_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&grab_alpha, Bool, "grab_alpha", 0, 1, 0, 1, nullptr, 0) \
    ROW(&mipmap_generate, Bool, "mipmap_generate", 1, 0, 0, 1, nullptr, 0) \
    ROW(&smooth, Bool, "smooth", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Grabbing to image...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&grab_to_image, Bool, "grab_to_image", 1, 0, 0, 1, nullptr, 0) \
    ROW(&grab_to_image_avoid_gpu_transfert, Bool, "grab_to_image_avoid_gpu_transfert", 0, 1, 0, 1, nullptr, 0) \
    ROW(&grab_to_image_size_x, Symbolic_negative, "grab_to_image_size_x", 16, 1, -2, I_MAX, view_labels, 0) \
    ROW(&grab_to_image_size_y, Symbolic_negative, "grab_to_image_size_y", 16, 1, -2, I_MAX, view_labels, 0) \
    ROW(nullptr, Group, "Geo...", 15, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_on, Bool, "draw", 1, 0, 0, 1, nullptr, 0) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_nb_x, Int32, "draw_nb_x", 3, 1, 1, 128, nullptr, 0) \
    ROW(&draw_nb_y, Int32, "draw_nb_y", 3, 1, 1, 128, nullptr, 0) \
    ROW(&draw_nb_z, Int32, "draw_nb_z", 3, 1, 1, 128, nullptr, 0) \
    ROW(&draw_space, Fp32, "draw_space", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&rotation_x, Fp32, "rotation_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_y, Fp32, "rotation_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_z, Fp32, "rotation_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_x, Fp32, "scale_x", 0.5f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_y, Fp32, "scale_y", 0.5f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_z, Fp32, "scale_z", 0.5f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale_factor, Fp32, "scale_factor", 0.5f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Seed...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&seed_type, Int32, "seed_type", 16, 0, 0, 287, nullptr, 0) \
    ROW(&seed_depth, Fp32, "seed_depth", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&seed_width, Fp32, "seed_width", 1, 0.1f, 0, F_MAX, nullptr, 0) \
    ROW(&seed_red, Fp32, "seed_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&seed_green, Fp32, "seed_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&seed_blue, Fp32, "seed_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&seed_grey, Fp32, "seed_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&seed_alpha, Fp32, "seed_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def feedback_params[] = {FEEDBACK_ROWS(BDD_ROW_DEF)};
// PARAM_NB is passed as the length of this table and of the address array, so a wrong count would
// read past their ends.
static_assert(std::size(feedback_params) == c_bdd_feedback::PARAM_NB, "one row per parameter");

constexpr C_PCHAR GRAB = "c_bdd_feedback::grab";

// Smallest power of two not below v: 640 gives 1024, 512 stays 512, zero or less gives 1. The stop
// at 1 << 30 keeps the shift from overflowing.
INT32 power_of_two_above(INT32 v)
{
    INT32 p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// The image of the last grab into an image (held: its slot may be erased
// meanwhile), and its slot.
c_img_hold<c_img_2d> grab_image;
INT32 grab_image_slot = -1;

}  // namespace

// Returns the last grabbed image only while its bank slot still contains that same image;
// otherwise the hold is dropped and null returned. Holding the image keeps its address from being
// reused, so the pointer comparison can't match a newer image by chance.
c_img_2d* feedback_grab_image()
{
    if (grab_image == nullptr || bdd_img_bank == nullptr || bdd_img_bank->img_at(grab_image_slot) != grab_image)
        grab_image = nullptr;
    return grab_image;
}

// The function-local static is built on the first call, parent factory first, so the order in
// which source files are initialized doesn't matter.
c_factory_base* c_bdd_feedback::get_factory()
{
    static c_factory<c_bdd_feedback> factory("bdd_feedback", c_bdd::get_factory(), "Feedback", "feedback",
                                             "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_feedback::c_bdd_feedback(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(feedback_params, PARAM_NB);
    strobe_count = 0;
    tex_size_u = tex_size_v = 0;
}

c_bdd_feedback::~c_bdd_feedback() = default;

// Ties each member to its parameter row, using addresses in the order of feedback_params; Group
// rows supply null.
void c_bdd_feedback::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {FEEDBACK_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // Index 17 is mipmap_generate, counted from zero with the head and Group rows included. A row
    // inserted above it shifts this number.
    c_param* mipmap = _params.get_param(17);
    if (mipmap)
        mipmap->set_comment("ON should have no effetcs");
}

// Turns the size parameters into pixels. With size_x 0 and size_x_p2 9 the width is 512; -1 takes
// the viewport width, -2 its height, and 640 stays 640. Either side may use either viewport
// dimension, so -2 for both gives a square.
void c_bdd_feedback::grab_size(INT32 viewport_width, INT32 viewport_height)
{
    // The exponent is clamped to 0..30 so that the shift stays within a signed 32-bit value.
    auto side = [&](INT32 v, INT32 p2) {
        return v == 0 ? (1 << std::min(std::max(p2, 0), 30)) : v == -1 ? viewport_width : v == -2 ? viewport_height : v;
    };
    grab_w = side(size_x, size_x_p2);
    grab_h = side(size_y, size_y_p2);
}

// Maps a position of -1..1 to the lower-left corner of the grab: -1 touches the left or bottom
// edge, 0 centres, 1 touches the opposite edge. A 512 wide grab in a 1920 wide viewport at 0
// starts at 704 plus the viewport's x. A grab wider than the viewport gives a negative offset when
// centred. Needs grab_w and grab_h from grab_size.
void c_bdd_feedback::grab_origin(const INT32 viewport[4], INT32* x, INT32* y) const
{
    *x = static_cast<INT32>(std::trunc((0.5 * pos_x + 0.5) * static_cast<double>(viewport[2] - grab_w))) + viewport[0];
    *y = static_cast<INT32>(std::trunc((0.5 * pos_y + 0.5) * static_cast<double>(viewport[3] - grab_h))) + viewport[1];
}

// Must run before draw: the grab and the seed use the grab size computed here, and the quads use
// the scaled sizes.
void c_bdd_feedback::update()
{
    scaled_x = scale_factor * scale_x;
    scaled_y = scale_factor * scale_y;
    scaled_z = scale_factor * scale_z;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    grab_size(viewport[2], viewport[3]);
}

// The order makes the loop: the frame is grabbed before this module draws, the quads then show
// that grab, and the seed comes last. Quads and seed can therefore only enter a later grab.
void c_bdd_feedback::draw()
{
    if (grab_to_tex)
        grab();
    if (grab_to_image)
        grab_to_image_step();
    if (draw_on) {
        if (feedback_pass_count <= 1) {
            // draw_quads moves the matrix to the centre without restoring it, so the level is
            // pushed and popped here.
            GOL::push_matrix_gl();
            const FLOAT32 centre[3] = {center_x, center_y, center_z};
            const FLOAT32 rotation[3] = {rotation_x, rotation_y, rotation_z};
            draw_quads(centre, rotation, scaled_x, scaled_y);
            GOL::pop_matrix_gl();
        }
        // Set whenever drawing is on, even if the pass count held the quads back.
        feedback_used = true;
    }
    if (seed_type != 0)
        draw_seed();
}

// Draws the seed chosen by seed_type. Values 1 to 31 are bits: 1 bottom, 2 right, 4 top, 8 left
// edge, 16 disc, so 5 draws bottom and top and 31 everything. From 32 on, the value selects a bank
// image drawn as a square.
void c_bdd_feedback::draw_seed()
{
    seed_edges = seed_disc_vertices = seed_squares = 0;
    GOL::c_attrib_stack::push();  // records the colour
    // Grey scales the three colours together and leaves alpha alone.
    GOL::set_color(seed_grey * seed_red, seed_grey * seed_green, seed_grey * seed_blue, seed_alpha);
    GOL::push_matrix_gl();
    // The seed ignores the transform in force; the pop below brings it back.
    GOL::load_identity();
    const FLOAT32 w = static_cast<FLOAT32>(grab_w), h = static_cast<FLOAT32>(grab_h);
    const FLOAT32 r = seed_width * 128;
    if (seed_type < 32) {
        // Row order is the bit order tested below, so bit 0 is the bottom edge. The lines run from
        // -w to w and -h to h, the grab size being used as half extent.
        const FLOAT32 edges[4][4] = {{-w, -h, w, -h}, {w, -h, w, h}, {w, h, -w, h}, {-w, h, -w, -h}};
        glBegin(GL_LINES);
        for (INT32 bit = 0; bit < 4; bit++) {
            if (!(seed_type & (1 << bit)))
                continue;
            glVertex3f(edges[bit][0], edges[bit][1], seed_depth);
            glVertex3f(edges[bit][2], edges[bit][3], seed_depth);
            seed_edges++;
        }
        glEnd();
        if (seed_type & 16) {
            // Angles in turns, sines from the shared table.
            glBegin(GL_POLYGON);
            // Steps of 0.04 turn give about 25 vertices. A sine taken a quarter turn ahead is the
            // cosine, so t = 0 starts at (r, 0).
            for (FLOAT32 t = 0; t < 1; t += 0.04f) {
                glVertex3f(r * sin_turn(t + 0.25f), r * sin_turn(t), seed_depth);
                seed_disc_vertices++;
            }
            glEnd();
        }
    } else if (bdd_img_bank != nullptr) {
        // The 2D target through the GL layer: the level pushed above puts
        // the previous one back.
        GOL::enable_texture_2d();
        // Type 32 selects slot 1 and type 287 slot 256; slot 0 can't be chosen as a seed.
        bdd_img_bank->load_data_and_move_to_gpu(seed_type - 31);
        // Listed in strip order, left pair then right pair, matching the vertices below: the top
        // left vertex (-r, r) takes (0, 1).
        static const FLOAT32 corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
        const FLOAT32 vertices[4][2] = {{-r, r}, {-r, -r}, {r, r}, {r, -r}};
        // The render node's primitive; a strip without one.
        const UINT32 primitive = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
        seed_primitive = primitive;
        glBegin(primitive);
        if (c_bdd::wants_normals())
            glNormal3f(0, 0, 1);
        // Texture coordinates go to the units the layer sends them to.
        for (INT32 i = 0; i < 4; i++) {
            GOL::tex_coord_2f(corners[i][0], corners[i][1]);
            glVertex3f(vertices[i][0], vertices[i][1], seed_depth);
        }
        glEnd();
        seed_squares++;
    }
    GOL::pop_matrix_gl();
    GOL::c_attrib_stack::pop();
}

// Copies part of the frame buffer into the destination slot's texture, reusing its storage when
// size and alpha still match and defining it anew otherwise.
void c_bdd_feedback::grab()
{
    strobe_count++;
    // Reset before the strobe test, so the quads keep showing the previous grab on the passes the
    // strobe skips. With strobe 3, calls 3, 6 and 9 go on to grab.
    feedback_pass_count = 0;
    if (strobe_count < strobe)
        return;
    strobe_count = 0;
    if (bdd_img_bank == nullptr)
        return;
    const INT32 slot = bind_2d_dst < 0 ? bdd_img_bank->get_index_valid(-1) : bdd_img_bank->get_index_valid(bind_2d_dst);
    // Bound first, because the copy, the mipmaps and the filter settings below all act on the
    // bound 2D texture.
    c_tex2d::bind_slot(slot);
    // Zeros mean no known texture. Since tex_w and tex_h are at least 1, they force a
    // redefinition.
    INT32 present_w = 0, present_h = 0;
    bool present_alpha = false;
    c_img_2d* image = nullptr;
    if (bind_2d_dst >= 0) {
        image = bdd_img_bank->get_img(slot);
        if (image != nullptr) {
            present_w = image->width;
            present_h = image->height;
            present_alpha = image->channel_nb == 4;
            image->changed = 0;
        } else {
            ::print_error("%s can't allocate image", GRAB);
        }
    } else {
        present_w = feedback_grab_record.width;
        present_h = feedback_grab_record.height;
        present_alpha = feedback_grab_record.alpha;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const INT32 vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    grab_origin(vp, &grab_x, &grab_y);
    set_anisotropy();
    // Free sizes need both the user's setting and the GL's ability. A 640 x 360 grab then gets a
    // 640 x 360 texture; otherwise it gets 1024 x 512.
    const bool npot = GOL::texture_npot_allow && GOL::b_npot_can;
    tex_w = npot ? std::max(grab_w, 1) : power_of_two_above(grab_w);
    tex_h = npot ? std::max(grab_h, 1) : power_of_two_above(grab_h);
    redefined = !(present_w == tex_w && present_h == tex_h && present_alpha == grab_alpha);
    if (!redefined) {
        // Only the grab rectangle is copied here; the redefinition below copies the full texture
        // size, which may reach beyond the grab.
        GOL::copy_tex_sub_image_2d(grab_x, grab_y, grab_w, grab_h);
    } else {
        if (verbose_grab) {
            print_verbose("BDD_FEEDBACK : grab texture redefine size");
            print_verbose("BDD_FEEDBACK : w x h %d x %d", tex_w, tex_h);
        }
        const UINT32 internal = grab_alpha ? GL_RGBA8 : GL_RGB8;
        GOL::copy_tex_image_2d(internal, grab_x, grab_y, tex_w, tex_h);
        if (image != nullptr) {
            // The header alone: the pixels live in the texture.
            const qvk::PIXEL_FORMAT format = grab_alpha ? qvk::RGBA_INT8 : qvk::RGB_INT8;
            image->set_size_without_data(tex_w, tex_h, format);
            image->changed = 0;
        } else {
            feedback_grab_record.width = tex_w;
            feedback_grab_record.height = tex_h;
            feedback_grab_record.alpha = grab_alpha;
        }
        if (c_tex_info_2d* info = c_tex2d_base::get(slot))
            info->set_grabbed(grab_w, grab_h, internal);
    }
    // Runs after the copy, since the levels are built from the base image. The filters chosen
    // below never read the smaller levels, so the option doesn't alter the picture.
    if (mipmap_generate && GOL::b_mipmap_generate_use)
        qgl::glGenerateMipmap(GL_TEXTURE_2D);
    // Share of the texture the grab covers: 640 in 1024 gives 0.625, and equal sizes give 1.
    tex_size_u = static_cast<FLOAT32>(grab_w) / static_cast<FLOAT32>(tex_w);
    tex_size_v = static_cast<FLOAT32>(grab_h) / static_cast<FLOAT32>(tex_h);
    set_anisotropy();
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    // GL's default minifying filter needs mipmaps, without which the texture would be incomplete.
    // Setting both filters at each grab also lets a change of smooth take effect at the next one.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    grab_nb++;
}

void c_bdd_feedback::set_anisotropy()
{
    // Only where the GL offers anisotropic filtering and the user asks for it.
    if (!GOL::texture_filtering_can || !GOL::texture_filtering_anisotropic)
        return;
    qgl::glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, GOL::texture_filtering_anisotropic_value);
    anisotropy_set_nb++;
}

// Reads a rectangle centred in the viewport back into a bank image, independently of the texture
// grab and its strobe.
void c_bdd_feedback::grab_to_image_step()
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Same codes as in grab_size, except that 0 means one pixel because there is no exponent here.
    auto side = [&](INT32 v) { return v == 0 ? 1 : v == -1 ? viewport[2] : v == -2 ? viewport[3] : v; };
    const INT32 w = side(grab_to_image_size_x), h = side(grab_to_image_size_y);
    // Unlike in grab, destination 0 isn't used: zero and negative values go to slot 31.
    const INT32 slot = bind_2d_dst > 0 ? bind_2d_dst : 31;
    c_img_2d* image = bdd_img_bank ? bdd_img_bank->get_with_image_size(slot, w, h, qvk::RGBA_INT8) : nullptr;
    // Stored before the null test, so a failed allocation also makes feedback_grab_image return
    // null instead of the previous image.
    grab_image = image;
    grab_image_slot = slot;
    if (image == nullptr)
        return;
    // A 16 pixel wide image in a 1920 wide viewport starts at 952 plus the viewport's x.
    const INT32 x = (viewport[2] - w) / 2 + viewport[0];
    const INT32 y = (viewport[3] - h) / 2 + viewport[1];
    image->read_pixels(x, y, w, h, c_fbo::current ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    if (grab_to_image_avoid_gpu_transfert)
        image->changed = 0;
}

// Draws a grid of quads with half sizes a and b around centre. The caller must have pushed the
// matrix, as the first translation stays on it.
void c_bdd_feedback::draw_quads(const FLOAT32 centre[3], const FLOAT32 rotation[3], FLOAT32 a, FLOAT32 b)
{
    // The current mapping node's corners (its rectangle, or those set on
    // it), in strip order; (0, 1), (0, 0), (1, 1), (1, 0) without one.
    FLOAT32 uv[8];
    draw_corners_current(uv);
    for (INT32 k = 0; k < 8; k++)
        quad_uv[k] = uv[k];
    const FLOAT32 corners[4][2] = {{uv[0], uv[1]}, {uv[2], uv[3]}, {uv[4], uv[5]}, {uv[6], uv[7]}};
    GOL::translatef(centre[0], centre[1], centre[2]);
    // Centres the grid: three quads spaced by 1 sit at -1, 0 and 1, two at -0.5 and 0.5, and a
    // single one at 0.
    const FLOAT32 x0 = -static_cast<FLOAT32>(draw_nb_x - 1) * draw_space / 2;
    const FLOAT32 y0 = -static_cast<FLOAT32>(draw_nb_y - 1) * draw_space / 2;
    const FLOAT32 z0 = -static_cast<FLOAT32>(draw_nb_z - 1) * draw_space / 2;
    quads_drawn = 0;
    for (INT32 ix = 0; ix < draw_nb_x; ix++)
        for (INT32 iy = 0; iy < draw_nb_y; iy++)
            for (INT32 iz = 0; iz < draw_nb_z; iz++) {
                // A level per quad keeps offsets and rotations from adding up across the grid.
                GOL::push_matrix_gl();
                GOL::translatef(x0 + static_cast<FLOAT32>(ix) * draw_space, y0 + static_cast<FLOAT32>(iy) * draw_space,
                                z0 + static_cast<FLOAT32>(iz) * draw_space);
                // Rotations are in turns, 0.25 being 90 degrees. Coming after the translation,
                // they spin each quad about its own centre; a vertex is turned about x first, then
                // y, then z.
                if (rotation[2] != 0)
                    GOL::rotatef(rotation[2] * 360, 0, 0, 1);
                if (rotation[1] != 0)
                    GOL::rotatef(rotation[1] * 360, 0, 1, 0);
                if (rotation[0] != 0)
                    GOL::rotatef(rotation[0] * 360, 1, 0, 0);
                // GL_QUADS wants the corners around the outline while the array is in strip order,
                // hence 0, 1, 3, 2. Going 0, 1, 2, 3 would cross the texture over itself.
                glBegin(GL_QUADS);
                GOL::tex_coord_2f(corners[0][0], corners[0][1]);
                glVertex3f(-a, -b, 0);
                GOL::tex_coord_2f(corners[1][0], corners[1][1]);
                glVertex3f(a, -b, 0);
                GOL::tex_coord_2f(corners[3][0], corners[3][1]);
                glVertex3f(a, b, 0);
                GOL::tex_coord_2f(corners[2][0], corners[2][1]);
                glVertex3f(-a, b, 0);
                glEnd();
                GOL::pop_matrix_gl();
                quads_drawn++;
            }
}
