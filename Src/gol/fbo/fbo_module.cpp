// The frame-buffer-object module: its factory and parameter table, the
// update with its change test, the attach, the draw and the release.
#include "gol/fbo/fbo_module.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "base/print.h"
#include "gol/fbo/fbo_readback.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_bank.h"
#include "gol/core/pbo_pool.h"
#include "gol/tex/texture.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_file.h"

// Keeps an OpenGL frame buffer in step with a table of user parameters. On each update the
// parameters are compared with what the last attach recorded in the _prev and _used members, and
// the attachments are rebuilt when they differ; draw then binds the result and publishes the
// viewport. The change test also computes the size that the attach reads, so it has to run first,
// and draw relies on the drawable flag that update leaves. Colour and depth textures live in
// shared bank slots, while render buffers belong to the module. The static current and previous
// pointers are shared by all the modules and decide which size is inherited and which frame buffer
// is left before another is bound.
c_fbo* c_fbo::current = nullptr;
c_fbo* c_fbo::previous = nullptr;
// Hook supplying the factory of the clear-screen child; while it is null, new modules have no
// child and clear() does nothing.
c_factory_base* (*c_fbo::clear_screen_factory)() = nullptr;
fbo_viewport_rec c_fbo::viewport;
// Optional hook, called by draw() once the viewport record is filled and applied.
void (*c_fbo::viewport_make_current)(const fbo_viewport_rec& record) = nullptr;

namespace {

// The bounds are floats: -2^31 is exact, but 2^31 - 1 would round up to 2^31 and no longer fit an
// INT32, hence the smaller upper bound.
constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
// The two OUT_ types mark values the module computes itself, such as id, valid, size_x and the
// _used slots.
constexpr INT32 OUT_INT = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 OUT_BOOL = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 SYMBOLIC = param_type::Symbolic;
// In a group row the number after the name is how many rows follow inside it: "Depth..." has 7,
// "TEK..." has 4, and an attachment's "..." has 12, its nested "_tek..." row and contents
// included.
constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;

// The position of a name is the stored value, so the order must match the code that tests it:
// colour_component_bytes gives 1 byte for 0 and 4 bytes for 3.
const char* const channel_type_names[] = {"int8", "int16", "fp16", "fp32", nullptr};
// The order is shared with depth_pixel_format and depth_component_type; values 3 and 4 are the
// ones that carry stencil, which depth_attachment_point and the attach test by number.
const char* const depth_format_names[] = {"16 bits", "24 bits", "32 bits", "24 bits Stencil 8 bits",
                                          "32 bits Stencil 8 bits", nullptr};
// Same order as the tables in stencil_internal_format and stencil_bits.
const char* const stencil_format_names[] = {"1 bit", "4 bits", "8 bits", "16 bits", nullptr};
const char* const minification_names[] = {"Def",
                                          "Nearest",
                                          "Linear",
                                          "nearest_mipmap_nearest",
                                          "linear_mipmap_nearest",
                                          "nearest_mipmap_linear",
                                          "linear_mipmap_linear",
                                          nullptr};
const char* const magnification_names[] = {"Def", "Nearest", "Linear", nullptr};

// The frame buffer's own rows: the member each is bound to, then the
// description (type, name, default, start value, minimum, maximum, option
// names).
#define FBO_ROWS(ROW)                                                                            \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1)                                                    \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0)                           \
    ROW(&id, OUT_INT, "id", 0, 0, I32_MIN, I32_MAX)                                              \
    ROW(&valid, OUT_BOOL, "valid", 0, 0, 0, 1)                                                   \
    ROW(&define_size_format, BOOL, "define_size_format", 0, 1, 0, 1)                             \
    ROW(&size_from_previous, BOOL, "size_from_previous", 1, 0, 0, 1)                             \
    ROW(&size_asked_x, INT, "size_asked_x", 512, 256, 4, 131072)                                 \
    ROW(&size_asked_y, INT, "size_asked_y", 512, 256, 4, 131072)                                 \
    ROW(&channel_nb, INT, "channel_nb", 4, 3, 1, 4)                                              \
    ROW(&channel_type, SYMBOLIC, "channel_type", 1, 0, 0, 3, nullptr, channel_type_names)        \
    ROW(&bgr, BOOL, "bgr", 1, 0, 0, 1)                                                           \
    ROW(nullptr, GROUP, "Depth...", 7, 0, 0, 0)                                                  \
    ROW(&depth_use, BOOL, "depth_use", 1, 0, 0, 1)                                               \
    ROW(&depth_as_texture, BOOL, "depth_as_texture", 1, 0, 0, 1)                                 \
    ROW(&depth_bind_2d_asked, INT, "depth_bind_2d_asked", 1, 0, 0, I32_MAX)                      \
    ROW(&depth_bind_2d_used, OUT_INT, "depth_bind_2d_used", 0, 0, I32_MIN, I32_MAX)              \
    ROW(&depth_format, SYMBOLIC, "depth_format", 0, 1, 0, 4, nullptr, depth_format_names)        \
    ROW(&depth_on_cpu, BOOL, "depth_on_cpu", 1, 0, 0, 1)                                         \
    ROW(&depth_on_cpu_use_pbo, BOOL, "depth_on_cpu_use_pbo", 1, 0, 0, 1)                         \
    ROW(&size_x, OUT_INT, "size_x", 0, 0, I32_MIN, I32_MAX)                                      \
    ROW(&size_y, OUT_INT, "size_y", 0, 0, I32_MIN, I32_MAX)                                      \
    ROW(nullptr, GROUP_CLOSED, "TEK...", 4, 0, 0, 0)                                             \
    ROW(&attach, OUT_BOOL, "attach", 0, 0, 0, 1)                                                 \
    ROW(&verbose, BOOL, "verbose", 0, 1, 0, 1)                                                   \
    ROW(&stencil_use, BOOL, "stencil_use", 1, 0, 0, 1)                                           \
    ROW(&stencil_format, SYMBOLIC, "stencil_format", 1, 2, 0, 3, nullptr, stencil_format_names)  \
    ROW(nullptr, LINK, "clear->", 0, 0, 0, 0)

// The rows of one colour attachment: the attachment member (of t) each is
// bound to, the name after "tex_<n>", then the rest of the description; the
// first attachment starts active.
#define FBO_ATTACHMENT_ROWS(ROW)                                                                 \
    ROW(nullptr, GROUP_CLOSED, "...", 12, 0, 0, 0)                                               \
    ROW(&t.active, BOOL, "_active", first ? 0 : 1, first ? 1 : 0, 0, 1)                          \
    ROW(&t.bind_2d_asked, INT, "_bind_2d_asked", 1, 0, 0, I32_MAX)                               \
    ROW(&t.bind_2d_used, OUT_INT, "_bind_2d_used", 0, 0, I32_MIN, I32_MAX)                       \
    ROW(&t.define_format, BOOL, "_define_format", 1, 0, 0, 1)                                    \
    ROW(&t.channel_nb, INT, "_channel_nb", 4, 3, 1, 4)                                           \
    ROW(&t.channel_type, SYMBOLIC, "_channel_type", 1, 0, 0, 3, nullptr, channel_type_names)     \
    ROW(nullptr, GROUP_CLOSED, "_tek...", 5, 0, 0, 0)                                            \
    ROW(&t.mipmap_generate, BOOL, "_mipmap_generate", 1, 0, 0, 1)                                \
    ROW(&t.minification, SYMBOLIC, "_minification", 6, 0, 0, 6, nullptr, minification_names)     \
    ROW(&t.magnification, SYMBOLIC, "_magnification", 1, 0, 0, 2, nullptr, magnification_names)  \
    ROW(&t.on_cpu, BOOL, "_on_cpu", 1, 0, 0, 1)                                                  \
    ROW(&t.on_cpu_use_pbo, BOOL, "_on_cpu_use_pbo", 1, 0, 0, 1)

// Turns each row into +1, so that "0 FBO_ROWS(...)" becomes 0 +1 +1 ... and the compiler counts
// the rows.
#define FBO_COUNT(...) +1
static_assert(0 FBO_ROWS(FBO_COUNT) == c_fbo::ATTACHMENT_FIRST_ROW);
static_assert(0 FBO_ATTACHMENT_ROWS(FBO_COUNT) == c_fbo::ATTACHMENT_ROWS);
#undef FBO_COUNT
// The own rows, the attachments' blocks and the title of attachments 2 on.
static_assert(c_fbo::ATTACHMENT_FIRST_ROW + c_fbo::ATTACHMENT_NB * c_fbo::ATTACHMENT_ROWS + 1 == c_fbo::PARAM_NB);

// The rows of one colour attachment (number n from 1).
void add_attachment_rows(std::vector<c_param_def>& rows, INT32 n)
{
    // For n = 3 the suffix "_active" gives "tex_3_active" and "..." gives the group title
    // "tex_3...".
    auto name = [n](C_PCHAR suffix) {
        o_str text("tex_");
        text.add_int(n);
        text.add(suffix);
        return text;
    };
    const bool first = n == 1;
// The storage argument is dropped, so the name t used in the rows need not exist here; in
// param_bind the opposite holds, where only the storage is kept and first is not needed.
#define FBO_ATTACHMENT_DEF(storage, type, suffix, ...) rows.emplace_back(type, name(suffix).c_str(), __VA_ARGS__);
    FBO_ATTACHMENT_ROWS(FBO_ATTACHMENT_DEF)
#undef FBO_ATTACHMENT_DEF
}

// The table: the frame buffer's rows, attachment 1, the group of the
// others, attachments 2 to 8.
const std::vector<c_param_def>& fbo_params()
{
    // Built once, on the first call, and kept for the whole run, so the reference and the data
    // pointer taken by the constructor stay valid.
    static const std::vector<c_param_def> rows = [] {
        std::vector<c_param_def> r;
        r.reserve(c_fbo::PARAM_NB);
#define FBO_DEF(storage, ...) r.emplace_back(__VA_ARGS__);
        FBO_ROWS(FBO_DEF)
#undef FBO_DEF
        add_attachment_rows(r, 1);
        // 91 is 7 further attachments times 13 rows. The static assertions do not cover this
        // number, so it must be changed by hand along with the rows or the attachment count.
        r.emplace_back(GROUP_CLOSED, "tex_other...", 91, 0, 0, 0);
        for (INT32 n = 2; n <= c_fbo::ATTACHMENT_NB; n++)
            add_attachment_rows(r, n);
        return r;
    }();
    return rows;
}

// The bank slot of an asked index: the bank's validation (-1 the current
// slot, out of range 0 with the bank's line); without a bank, 0 for a
// negative index.
INT32 bank_slot(INT32 asked)
{
    if (tex_bank_2d_present())
        return tex_bank_2d.index_valid(asked);
    return asked < 0 ? 0 : asked;
}

// The bank image of a slot, made when missing; null without a bank.
c_img_2d* bank_image(INT32 slot)
{
    return tex_bank_2d_present() ? tex_bank_2d.get_img(slot) : nullptr;
}

// The image has that size and pixel format.
bool image_shape_is(const c_img_2d* image, INT32 width, INT32 height, INT32 pixel_format)
{
    INT32 w = 0, h = 0, format = 0;
    tex_bank_2d.image_shape(image, w, h, format);
    return w == width && h == height && format == pixel_format;
}

// Leaves the slot bound on the current texture unit, which the glTexParameteri calls after it
// depend on. An unknown unit (null) forces the bind.
void bind_slot_if_needed(INT32 slot)
{
    if (GOL::texture_unit_cur == nullptr || GOL::texture_unit_cur->bind_2d != slot)
        c_tex2d::bind_slot(slot);
}

// Reads level 0 of whatever texture is bound to GL_TEXTURE_2D, so the slot must have been bound
// before.
UINT32 bound_internal_format()
{
    GLint format = 0;
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return (UINT32)format;
}

void trace_format_change(INT32 slot, UINT32 before, UINT32 after)
{
    print_verbose_where("In %s() bind %d change fbo internal format", "c_fbo::attach", slot);
    print_verbose("\t from %.64s", GOL::get_format_name(before));
    print_verbose("\t   to %.64s", GOL::get_format_name(after));
}

// Bytes per component of a colour type 0 .. 3.
INT32 colour_component_bytes(INT32 type)
{
    return type == 0 ? 1 : (type == 3 ? 4 : 2);
}

// Replaces one share and moves the global total by the difference, so the total stays the sum of
// the shares: going from 4 to 6 adds 2, and passing 0 withdraws the share.
void memory_move(double& share, double next)
{
    GOL::memory_used_fbo_MiB += next - share;
    share = next;
}

}  // namespace

// --------------------------------------------------------------------------
// Tables

INT32 c_fbo::depth_pixel_format(INT32 format)
{
    // Choices 1 and 2 share one pixel format; for a depth texture it is depth_component_type that
    // tells them apart. A value outside 0 to 4 falls back to DEPTH_32.
    static const INT32 formats[5] = {qvk::DEPTH_16, qvk::DEPTH_32, qvk::DEPTH_32, qvk::DEPTH_24_STENCIL_8,
                                     qvk::DEPTH_32_STENCIL_8};
    return format >= 0 && format < 5 ? formats[format] : qvk::DEPTH_32;
}

// Gives the component type from which the attach derives a depth texture's internal format; a
// value outside 0 to 4 counts as 24 bits.
INT32 c_fbo::depth_component_type(INT32 format)
{
    static const INT32 types[5] = {GOL::IT_DEPTH_16, GOL::IT_DEPTH_24, GOL::IT_DEPTH_32F,
                                   GOL::IT_DEPTH_24_STENCIL_8, GOL::IT_DEPTH_24_STENCIL_8};
    return format >= 0 && format < 5 ? types[format] : GOL::IT_DEPTH_24;
}

UINT32 c_fbo::depth_attachment_point(INT32 format)
{
    // Formats 3 and 4 hold depth and stencil together and need the combined attachment point.
    return format >= 3 && format <= 4 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

UINT32 c_fbo::stencil_internal_format(INT32 format)
{
    static const UINT32 formats[4] = {GL_STENCIL_INDEX1, GL_STENCIL_INDEX4, GL_STENCIL_INDEX8, GL_STENCIL_INDEX16};
    return format >= 0 && format < 4 ? formats[format] : GL_STENCIL_INDEX8;
}

INT32 c_fbo::stencil_bits(INT32 format)
{
    // Feeds the memory count, so it must stay in step with the formats allocated by
    // stencil_internal_format, down to the 8-bit fallback.
    static const INT32 bits[4] = {1, 4, 8, 16};
    return format >= 0 && format < 4 ? bits[format] : 8;
}

UINT32 c_fbo::filter_of_choice(INT32 choice)
{
    static const UINT32 filters[6] = {GL_NEAREST,
                                      GL_LINEAR,
                                      GL_NEAREST_MIPMAP_NEAREST,
                                      GL_LINEAR_MIPMAP_NEAREST,
                                      GL_NEAREST_MIPMAP_LINEAR,
                                      GL_LINEAR_MIPMAP_LINEAR};
    // Choice 0 ("Def") and out-of-range values give 0, meaning no filter; the others are shifted
    // by one, so 3 gives filters[2], GL_NEAREST_MIPMAP_NEAREST.
    return choice >= 1 && choice <= 6 ? filters[choice - 1] : 0;
}

// Smallest power of two not below the value: 512 stays 512, 513 becomes 1024. Values up to 1 give
// 1.
INT32 c_fbo::power_of_two_above(INT32 value)
{
    if (value <= 1)
        return 1;
    INT32 p = 1;
    // The second condition stops at 2^30, since one more shift would overflow an INT32; larger
    // values therefore give 2^30.
    while (p < value && p < (1 << 30))
        p <<= 1;
    return p;
}

// Maps a zero-based attachment and a row of its block to an index in the table. The extra 1 steps
// over the "tex_other..." title that follows the first block: attachment 2, row 1 is 27 + 13 + 1 +
// 13 + 1 = 55.
INT32 c_fbo::attachment_row(INT32 attachment, INT32 row_in_block)
{
    if (attachment <= 0)
        return ATTACHMENT_FIRST_ROW + row_in_block;
    return ATTACHMENT_FIRST_ROW + ATTACHMENT_ROWS + 1 + (attachment - 1) * ATTACHMENT_ROWS + row_in_block;
}

// --------------------------------------------------------------------------
// Factory, construction, destruction

c_factory_base* c_fbo::get_factory()
{
    // Being local, it is built at the first call, after the base factory it receives.
    static c_factory<c_fbo> factory("fbo", c_obj_ui::get_factory(), "Frame buffer Object", "fbo", nullptr);
    return &factory;
}

c_fbo::c_fbo(c_factory_base* factory) : c_obj_ui(factory)
{
    const std::vector<c_param_def>& rows = fbo_params();
    param_init_with(rows.data(), (INT32)rows.size());
    c_factory_base* clear_factory = clear_screen_factory ? clear_screen_factory() : nullptr;
    if (clear_factory != nullptr) {
        // The child is owned by the module, which deletes it in the destructor.
        clear_screen = clear_factory->create_obj();
        if (clear_screen == nullptr)
            ::print_error("%s() can't allocate object", "c_obj_ui::obj_new");
        else
            clear_screen->place_under(this);
        // The link row can be filled only now, because the parameter list was set up before the
        // child existed.
        param_attach();
    }
}

c_fbo::~c_fbo()
{
    // Both statics are cleared so that later updates and draws of other modules do not read the
    // size of a deleted object.
    if (current == this)
        current = nullptr;
    if (previous == this)
        previous = nullptr;
    delete clear_screen;
    clear_screen = nullptr;
    if (frame_buffer != nullptr) {
        // Bound first, as in update, so the attachments are released with their own frame buffer
        // current; the default one is bound again afterwards.
        GOL::bind_framebuffer((INT32)frame_buffer->get_name());
        release_attachments();
        delete frame_buffer;
        frame_buffer = nullptr;
        GOL::bind_framebuffer(0);
    }
    // release_attachments has already freed these when there was a frame buffer; here the deletes
    // cover the case without one and do nothing on null.
    delete depth_buffer;
    depth_buffer = nullptr;
    delete stencil_buffer;
    stencil_buffer = nullptr;
    // The module's shares of the frame-buffer memory and its read-back
    // buffers go with it.
    for (fbo_attachment& a : attachments) {
        memory_move(a.memory_mb, 0);
        for (INT32& slot : a.pbo) {
            // Slot 0 is a real buffer and -1 means none, hence the test for >= 0.
            if (slot >= 0)
                GOL::pbo_dealloc(slot);
            slot = -1;
        }
    }
    memory_move(depth_mb, 0);
    memory_move(stencil_mb, 0);
    for (INT32& slot : depth_pbo) {
        if (slot >= 0)
            GOL::pbo_dealloc(slot);
        slot = -1;
    }
}

// --------------------------------------------------------------------------
// Parameters

void c_fbo::param_bind()
{
    // A list that is not yet built, or is too short, is left alone, since the loop below writes
    // PARAM_NB rows.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Expanding the same row lists as the table keeps addresses and descriptions in the same
    // order. Entries not named here start as null, and the "tex_other..." title stays so because
    // no block writes its index.
    void* values[PARAM_NB] = {
#define FBO_VALUE(storage, ...) storage,
        FBO_ROWS(FBO_VALUE)
    };
    for (INT32 a = 0; a < ATTACHMENT_NB; a++) {
        fbo_attachment& t = attachments[a];
        void* const block[] = {FBO_ATTACHMENT_ROWS(FBO_VALUE)};
        for (INT32 r = 0; r < ATTACHMENT_ROWS; r++)
            values[attachment_row(a, r)] = block[r];
    }
#undef FBO_VALUE
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
    refresh_comments();
}

void c_fbo::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Row 26 is "clear->", the last of FBO_ROWS. Adding or removing a row before it shifts this
    // number, and likewise the 21 used in refresh_comments.
    _params.get_param(26)->attach_obj(clear_screen);
}

// Builds a summary such as "512x256 0-4x..." with the size, then the index, channel count and type
// name of the attachments. The indices count from 0, while the parameter names count from 1.
void c_fbo::describe(o_str& text) const
{
    text.add_int(size_x);
    text.add("x");
    text.add_int(size_y);
    text.add(" ");
    for (INT32 k = 0; k < attached_nb; k++) {
        const INT32 i = attached[k];
        const fbo_attachment& a = attachments[i];
        // The list dates from the last attach, so an attachment switched off since then is still
        // in it and has to be passed over.
        if (!a.active)
            continue;
        text.add_int(i);
        text.add("-");
        text.add_int(a.channel_nb_used);
        text.add("x");
        text.add(GOL::get_internal_type_name(a.channel_type_used));
        text.add(" ");
    }
}

void c_fbo::refresh_comments()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    o_str text;
    describe(text);
    // Row 21 is the "TEK..." title, which shows the summary even while the group is closed.
    _params.get_param(21)->set_comment(text.c_str());
    for (INT32 i = 0; i < ATTACHMENT_NB; i++) {
        const fbo_attachment& a = attachments[i];
        c_param* group = _params.get_param(attachment_row(i, 0));
        if (!a.active) {
            group->set_comment("");
            continue;
        }
        const bool own = a.define_format;
        // A count above 0 means the attachment has been attached before, so the format in use is
        // shown; until then the caption shows the format asked for, its own or the module's.
        const INT32 nb = a.channel_nb_used > 0 ? a.channel_nb_used : (own ? a.channel_nb : channel_nb);
        const INT32 type = a.channel_nb_used > 0 ? a.channel_type_used : (own ? a.channel_type : channel_type);
        o_str caption;
        caption.add_int(nb);
        caption.add("x");
        caption.add(GOL::get_internal_type_name(type));
        group->set_comment(caption.c_str());
    }
}

// --------------------------------------------------------------------------
// Files: the clear-screen child goes with the module.

bool c_fbo::save_when_empty()
{
    return param_list_save_writes_file(clear_screen);
}

INT32 c_fbo::save_do_after(C_PCHAR fname)
{
    // With no child there is nothing to write, and 0 is returned.
    if (clear_screen == nullptr)
        return 0;
    // The child is saved under the module's file name but with its own extension.
    return c_obj_ui::save_to_file(clear_screen, fname, clear_screen->get_file_ext());
}

INT32 c_fbo::load_do_after(C_PCHAR fname)
{
    if (clear_screen == nullptr)
        return 0;
    return c_obj_ui::load_from_file(clear_screen, fname);
}

// --------------------------------------------------------------------------
// Frame

void c_fbo::update()
{
    fbo::update(this);
}

void c_fbo::clear()
{
    // Nothing here binds a frame buffer, so the child draws with whichever one is bound at the
    // time of the call.
    if (!_active || clear_screen == nullptr)
        return;
    clear_screen->update();
    clear_screen->draw();
}

void c_fbo::draw()
{
    // The flag comes from the last update, so an update must come before the draw.
    if (drawable) {
        if (current != this) {
            // The outgoing frame buffer is left while it is still current, then remembered as
            // previous. Drawing the same module twice skips this and keeps previous as it was.
            if (current != nullptr) {
                fbo::leave();
                previous = current;
            }
            current = this;
        }
        if (frame_buffer != nullptr && frame_buffer->is_complete()) {
            GOL::bind_framebuffer((INT32)frame_buffer->get_name());
            id = (INT32)frame_buffer->get_name();
            viewport.x = 0;
            viewport.y = 0;
            // A negative size is clamped to 0, and usable tells readers of the record whether both
            // sides are above 0.
            viewport.width = size_x > 0 ? size_x : 0;
            viewport.height = size_y > 0 ? size_y : 0;
            viewport.usable = viewport.width > 0 && viewport.height > 0;
            GOL::set_viewport(0, 0, viewport.width, viewport.height);
            if (viewport_make_current != nullptr)
                viewport_make_current(viewport);
        } else {
            GOL::bind_framebuffer(0);
        }
        return;
    }
    // A module switched off after a good attach keeps valid set and returns quietly; the message
    // is for one that has no complete frame buffer.
    if (!valid)
        print_error("%s() FBO id %d : not valid can't draw it", "c_fbo::draw", id);
}

// Detaches everything and frees the render buffers with their memory shares. The colour shares
// stay, because those textures remain in their bank slots and may be attached again unchanged.
void c_fbo::release_attachments()
{
    if (frame_buffer != nullptr)
        frame_buffer->detach_all();
    // A depth texture leaves depth_buffer null yet still has a share, so the share is tested too;
    // stencil is stored in a render buffer only and needs no such test.
    if (depth_buffer != nullptr || depth_mb != 0) {
        delete depth_buffer;
        depth_buffer = nullptr;
        memory_move(depth_mb, 0);
    }
    if (stencil_buffer != nullptr) {
        delete stencil_buffer;
        stencil_buffer = nullptr;
        memory_move(stencil_mb, 0);
    }
}

// Returns true when the attachments must be rebuilt. It also leaves the wanted size in
// size_computed_x and size_computed_y for fbo::attach.
bool c_fbo::change_test()
{
    // The size.
    INT32 w = size_asked_x;
    INT32 h = size_asked_y;
    // The inherited size is that of the frame buffer current at this moment; with none current,
    // the asked size is used.
    if (size_from_previous && current != nullptr) {
        w = current->size_x;
        h = current->size_y;
    }
    if (w > GOL::viewport_max_x)
        w = GOL::viewport_max_x;
    if (h > GOL::viewport_max_y)
        h = GOL::viewport_max_y;
    // Without support for other sizes both sides are rounded up separately: 1000 x 600 becomes
    // 1024 x 1024.
    if (!(GOL::texture_npot_allow && GOL::b_npot_can)) {
        w = power_of_two_above(w);
        h = power_of_two_above(h);
    }
    // Stored before the first return, because the attach needs the size whichever test below asks
    // for the rebuild.
    size_computed_x = w;
    size_computed_y = h;

    // The size counts only when the module imposes it; otherwise the textures keep their own.
    if (define_size_format && (define_size_format != define_size_format_prev || w != size_x || h != size_y))
        return true;
    if (bgr != bgr_prev || depth_use != depth_use_prev)
        return true;
    // Details of an unused depth buffer are skipped, since their recorded values are refreshed
    // only by an attach that uses depth.
    if (depth_use) {
        if (depth_as_texture != depth_as_texture_prev || depth_format != depth_format_prev)
            return true;
        if (depth_as_texture && depth_bind_2d_asked != depth_bind_2d_used)
            return true;
    }
    if (stencil_use != stencil_use_prev || (stencil_use && stencil_format != stencil_format_prev))
        return true;
    // The limit set by GOL must not exceed ATTACHMENT_NB, the number of attachments the module
    // has.
    for (INT32 i = 0; i < GOL::fbo_color_attachment_max; i++) {
        fbo_attachment& a = attachments[i];
        if (a.active != a.active_prev)
            return true;
        // An inactive attachment keeps what it had: its switches only count
        // once it is attached again.
        if (!a.active)
            continue;
        if (a.mipmap_generate != a.mipmap_prev || a.bind_2d_asked != a.bind_2d_used)
            return true;
        // Another user of the slot may have given the image a different size or pixel format,
        // which the module's own parameters would not reveal, so the image itself is compared.
        if (define_size_format && tex_bank_2d_present()) {
            const INT32 nb = a.define_format ? a.channel_nb : channel_nb;
            const INT32 type = a.define_format ? a.channel_type : channel_type;
            const INT32 format = qvk::c_pixel_format::get_type_from_gl_type(nb, type, bgr);
            c_img_2d* image = tex_bank_2d.img_at_loaded(a.bind_2d_asked);
            if (image == nullptr || !image_shape_is(image, w, h, format))
                return true;
        }
    }
    return false;
}

// --------------------------------------------------------------------------
// fbo::update, fbo::attach

namespace fbo {

bool usable()
{
    return GOL::fbo_can && GOL::fbo_allow;
}

void update(c_fbo* m)
{
    if (m == nullptr) {
        print_error("fbo::update() call with an empty object");
        return;
    }
    // Set again only by a successful attach, so the output shows true just for the update that
    // rebuilt the frame buffer.
    m->attach = false;
    bool any = m->depth_use || m->stencil_use;
    for (INT32 i = 0; i < GOL::fbo_color_attachment_max; i++)
        any = any || m->attachments[i].active;
    // The GL object and the recorded state are kept, so switching back on without other changes
    // needs no rebuild.
    if (!m->_active || !any) {
        m->drawable = false;
        return;
    }
    bool created = false;
    if (m->frame_buffer == nullptr) {
        m->frame_buffer = new c_frame_buffer_object();
        m->id = (INT32)m->frame_buffer->get_name();
        created = true;
    }
    // The test stands on the left so that it runs even for a new object: the attach needs the size
    // it computes. It must also precede the block below, which clears the current pointer whose
    // size may be inherited.
    if (m->change_test() || created) {
        if (c_fbo::current != nullptr) {
            leave();
            c_fbo::previous = c_fbo::current;
            c_fbo::current = nullptr;
        }
        GOL::bind_framebuffer((INT32)m->frame_buffer->get_name());
        // Cleared first because the attach has early returns; after any of them the module stays
        // invalid and is not drawn.
        m->valid = false;
        m->release_attachments();
        attach(m);
        GOL::bind_framebuffer(0);
    }
    // Without a rebuild, valid still holds the result of the last attach.
    m->drawable = m->valid;
}

// Expects the module's frame buffer to be bound, the old attachments released and the computed
// size up to date, as update arranges.
void attach(c_fbo* m)
{
    if (m == nullptr || !usable() || m->frame_buffer == nullptr)
        return;
    m->attached_nb = 0;
    m->last_attached = -1;
    m->first_point = 0;
    // A new set-up: the read-back buffers hold nothing of it yet.
    for (fbo_attachment& a : m->attachments)
        a.pbo_filled[0] = a.pbo_filled[1] = false;
    m->depth_pbo_filled[0] = m->depth_pbo_filled[1] = false;
    const INT32 w = m->size_computed_x;
    const INT32 h = m->size_computed_y;

    // The module's own format.
    INT32 module_type = m->channel_type;
    const INT32 module_format = qvk::c_pixel_format::get_type_from_gl_type(m->channel_nb, module_type, m->bgr);
    // An unknown type falls back to 0. Types 4 to 6 pass here but are refused below when the
    // texture has to be redefined.
    if (module_type < 0 || module_type > 6)
        module_type = 0;

    for (INT32 i = 0; i < GOL::fbo_color_attachment_max; i++) {
        fbo_attachment& a = m->attachments[i];
        if (!a.active)
            continue;
        const INT32 slot = bank_slot(a.bind_2d_asked);
        // The parameter and storage calls that follow act on the bound texture, not on the slot
        // number.
        bind_slot_if_needed(slot);
        c_tex_info_2d* record = c_tex2d_base::get(slot);
        if (record == nullptr) {
            debug_break("%s() no 2D texture table", "c_fbo::attach");
            return;
        }
        if (m->define_size_format) {
            const INT32 nb = a.define_format ? a.channel_nb : m->channel_nb;
            INT32 type = a.define_format ? a.channel_type : module_type;
            const INT32 format =
                a.define_format ? qvk::c_pixel_format::get_type_from_gl_type(nb, type, m->bgr) : module_format;
            if (type < 0 || type > 6)
                type = 0;
            const UINT32 internal = GOL::make_internal_format_gl(nb, type);
            const bool record_differs =
                record->width != w || record->height != h || record->internal_format != internal;
            // The bank image follows the size and pixel format even when the
            // texture stays (a change of bgr keeps the internal format): the
            // change test compares the image, and would rebuild every frame.
            const bool bank = tex_bank_2d_present();
            c_img_2d* existing = bank ? tex_bank_2d.img_at(slot) : nullptr;
            const bool image_differs = bank && (existing == nullptr || !image_shape_is(existing, w, h, format));
            // Read before the texture is redefined, as the old format cannot be queried
            // afterwards, and only when it will be traced.
            const UINT32 before = record_differs && m->verbose ? bound_internal_format() : 0;
            if (record_differs || image_differs) {
                c_img_2d* image = bank_image(slot);
                if (image != nullptr)
                    tex_bank_2d.image_define(image, w, h, format);
            }
            if (record_differs) {
                if (type > 3) {
                    print_error("Unknown format %d", type);
                    return;
                }
                // Example: type 2 with 4 channels at 1024 x 1024 is 2 * 4 * 1048576 bytes, so 8
                // MiB. Starting from a double keeps the product from overflowing an integer.
                memory_move(a.memory_mb, (double)colour_component_bytes(type) * nb * w * h / 1048576.0);
                // No pixels are passed, so GL_RED and GL_UNSIGNED_BYTE describe no data; the
                // stored format comes from type and nb.
                c_tex2d::image_level(type, nb, w, h, GL_RED, GL_UNSIGNED_BYTE, nullptr, false, false);
                if (m->verbose && before != internal)
                    trace_format_change(slot, before, internal);
            }
            a.channel_nb_used = nb;
            a.channel_type_used = type;
            a.pixel_format_used = format;
        } else {
            // The texture keeps its own format: the read-back follows it.
            a.channel_nb_used = record->channel_nb;
            a.channel_type_used = record->internal_type;
            // A recorded type outside 0 to 6 is treated as UINT_8, so the cast stays within the
            // range tested.
            a.pixel_format_used =
                qvk::c_pixel_format::make_format_from_channel_type(record->channel_nb,
                                                                   record->internal_type >= 0 &&
                                                                           record->internal_type <= 6
                                                                       ? static_cast<PIXEL_TYPE>(record->internal_type)
                                                                       : PIXEL_TYPE::UINT_8,
                                                                   m->bgr);
            // The counter is raised further down, so it is still 0 for the first active
            // attachment, whose texture gives the module its size.
            if (m->attached_nb == 0) {
                m->size_x = record->width;
                m->size_y = record->height;
            }
        }
        // A maximum level of 0 makes the texture complete with its base level alone; 1000 is GL's
        // default and leaves room for the whole mipmap chain.
        qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, a.mipmap_generate ? 1000 : 0);
        qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Attaching name 0 would detach the point instead, so a record without a GL name receives
        // one first.
        if (record->name == 0) {
            GLuint name = 0;
            qgl::glGenTextures(1, &name);
            record->set_name_gl(name);
        }
        // The point follows the attachment's index, not the number attached so far: with
        // attachments 0 and 2 active, points 0 and 2 are used and 1 stays empty.
        const UINT32 point = GL_COLOR_ATTACHMENT0 + (UINT32)i;
        m->frame_buffer->attach_texture(point, record->name);
        if (m->first_point == 0)
            m->first_point = point;
        a.slot = slot;
        m->attached[m->attached_nb++] = i;
        m->last_attached = i;
        // The asked index is recorded rather than the slot it resolved to. The change test
        // compares asked with used, and an index of -1 would otherwise differ on each update.
        a.bind_2d_used = a.bind_2d_asked;
        a.mipmap_prev = a.mipmap_generate;
    }
    // Inactive attachments are recorded as well, so that switching one off causes a single
    // rebuild.
    for (fbo_attachment& a : m->attachments)
        a.active_prev = a.active;

    if (m->depth_use) {
        const INT32 pixel_format = c_fbo::depth_pixel_format(m->depth_format);
        const pixel_format_entry& entry = pixel_format_get(pixel_format);
        // Bits are rounded up to whole bytes: 32 bits per pixel at 1024 x 1024 count as 4 MiB.
        const double share = (double)((entry.bits_per_pixel + 7) / 8) * w * h / 1048576.0;
        m->depth_point = c_fbo::depth_attachment_point(m->depth_format);
        if (m->depth_as_texture) {
            const INT32 slot = bank_slot(m->depth_bind_2d_asked);
            bind_slot_if_needed(slot);
            c_tex_info_2d* record = c_tex2d_base::get(slot);
            if (record == nullptr) {
                debug_break("%s() no 2D texture table", "c_fbo::attach");
                return;
            }
            const INT32 type = c_fbo::depth_component_type(m->depth_format);
            const UINT32 internal = GOL::make_internal_format_gl(1, type);
            if (record->width != w || record->height != h || record->internal_format != internal) {
                const UINT32 before = m->verbose ? bound_internal_format() : 0;
                c_img_2d* image = bank_image(slot);
                if (image != nullptr)
                    tex_bank_2d.image_define(image, w, h, pixel_format);
                // GL's default minification filter expects mipmaps; a linear filter and a maximum
                // level of 0 make the single level usable.
                qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                // GL refuses a transfer format that does not match a depth or depth-stencil
                // internal format, even when no pixels are passed.
                const UINT32 gl_format = m->depth_format >= 3 ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT;
                c_tex2d::image_level(type, 1, w, h, gl_format, entry.gl_type, nullptr, false, false);
                if (image != nullptr)
                    tex_bank_2d.image_unchanged(image);
                if (m->verbose && before != internal)
                    trace_format_change(slot, before, internal);
            }
            qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
            qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
            // The first component is the depth read outside the texture: 1, the far end of the
            // default range.
            const GLfloat border[4] = {1, 0, 0, 1};
            qgl::glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
            if (record->name == 0) {
                GLuint name = 0;
                qgl::glGenTextures(1, &name);
                record->set_name_gl(name);
            }
            m->frame_buffer->attach_texture(m->depth_point, record->name);
            m->depth_bind_2d_used = m->depth_bind_2d_asked;
            // Keeps the resolved slot, which the message for an incomplete frame buffer compares
            // with the colour slots.
            m->depth_slot_used = slot;
        } else {
            // Any earlier buffer was deleted by release_attachments; calling the attach without
            // that step would leak it.
            m->depth_buffer = new c_render_buffer();
            m->depth_buffer->storage(entry.gl_internal_format, w, h);
            m->frame_buffer->attach_render_buffer(m->depth_point, m->depth_buffer->get_name());
        }
        // The share is 0 after the release, so adding gives exactly the new amount.
        memory_move(m->depth_mb, m->depth_mb + share);
        m->depth_as_texture_prev = m->depth_as_texture;
        m->depth_format_prev = m->depth_format;
    }

    if (m->stencil_use) {
        // The size is in bits, hence 8 * 1048576 as divisor: 8 bits at 1024 x 1024 are 1 MiB.
        const double share = (double)c_fbo::stencil_bits(m->stencil_format) * w * h / 8388608.0;
        m->stencil_buffer = new c_render_buffer();
        m->stencil_buffer->storage(c_fbo::stencil_internal_format(m->stencil_format), w, h);
        m->frame_buffer->attach_render_buffer(GL_STENCIL_ATTACHMENT, m->stencil_buffer->get_name());
        memory_move(m->stencil_mb, m->stencil_mb + share);
        m->stencil_format_prev = m->stencil_format;
    }

    // With nothing attached the check is skipped and valid stays false.
    if (m->attached_nb > 0 || m->depth_use || m->stencil_use) {
        m->valid = m->frame_buffer->check_valid();
        if (!m->valid) {
            m->print_error("%s() FBO id %d : frame is not complete ", "c_fbo::attach", m->id);
            // One texture used for both colour and depth is a likely cause, so matching slots are
            // named, with the attachment numbered from 1 as in the parameter names.
            if (m->depth_use && m->depth_as_texture)
                for (INT32 k = 0; k < m->attached_nb; k++) {
                    const fbo_attachment& a = m->attachments[m->attached[k]];
                    if (a.slot == m->depth_slot_used)
                        m->print_error(" probably because attachment %d bind %d is the same than depth attachment",
                                       m->attached[k] + 1, a.slot);
                }
        }
    }
    if (m->valid) {
        // Otherwise the size was already taken from the first attached texture.
        if (m->define_size_format) {
            m->size_x = w;
            m->size_y = h;
        }
        // Recorded only on success: after a failure, a switch that still differs from its recorded
        // value makes the change test ask for another attach.
        m->define_size_format_prev = m->define_size_format;
        m->depth_use_prev = m->depth_use;
        m->stencil_use_prev = m->stencil_use;
        m->bgr_prev = m->bgr;
        if (m->verbose)
            print_verbose_where("%s() FBO id %d : we got GL_FRAMEBUFFER_COMPLETE framebuffer ready", "c_fbo::attach",
                                m->id);
        GLenum buffers[c_fbo::ATTACHMENT_NB];
        // Shader output k goes to attachment k, so the list runs up to the highest attached index,
        // gaps included: attachments 0 and 2 give n = 3. Without colour n is 0, which turns colour
        // output off.
        const INT32 n = m->last_attached + 1;
        for (INT32 k = 0; k < n; k++)
            buffers[k] = GL_COLOR_ATTACHMENT0 + (GLenum)k;
        // The draw buffer list is state of the bound frame buffer, so it has to be set before
        // update binds 0 again.
        qgl::glDrawBuffers(n, buffers);
        m->attach = true;
    }
    m->refresh_comments();
}

}  // namespace fbo
