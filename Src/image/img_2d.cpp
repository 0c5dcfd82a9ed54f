// The 2D image: its pixels, sizes and format, printing, conversions and GPU
// upload helpers. Any thread owning the image (GL calls on the view thread).
#include "image/img_2d.h"
#include "image/img_file.h"
#include "image/img_libs.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gol_texture.h"
#include "image/convert/img_conv_request.h"
#include "image/convert/color.h"
#include "image/img_cur.h"

// Null until a reader is plugged in; img_read_2d tests it on each call, so reads asked before that
// fail without a crash.
img_read_2d_fn img_read_2d_reader = nullptr;

namespace {
// One value per thread, so scopes opened by one thread never show up in the messages of another.
thread_local C_PCHAR img_read_asker_now = nullptr;
// The innermost img_read_place of the thread: its text, or its function and
// the function's state.
thread_local C_PCHAR img_read_place_text = nullptr;
// At most one of text and function is set at a time: each constructor of img_read_place clears the
// other, and head() relies on it.
thread_local img_read_place::where_fn img_read_place_fn = nullptr;
thread_local void* img_read_place_state = nullptr;
}  // namespace

// The outer asker is saved in the initializer, before the body replaces it. Scopes must therefore
// end in the reverse order of their creation, as locals do. The pointer alone is kept, so the text
// has to outlive the scope.
img_read_asker::img_read_asker(C_PCHAR who) : previous_(img_read_asker_now)
{
    // An empty text is stored as null, so current() has one value for "nobody" and an outer asker
    // is hidden, not shown in its place.
    img_read_asker_now = who != nullptr && who[0] != 0 ? who : nullptr;
}

img_read_asker::~img_read_asker()
{
    img_read_asker_now = previous_;
}

C_PCHAR img_read_asker::current()
{
    return img_read_asker_now;
}

img_read_place::img_read_place(C_PCHAR where)
    : previous_text_(img_read_place_text), previous_fn_(img_read_place_fn), previous_state_(img_read_place_state)
{
    img_read_place_text = where != nullptr && where[0] != 0 ? where : nullptr;
    img_read_place_fn = nullptr;
    img_read_place_state = nullptr;
}

// Nothing is called here: the function runs when head() needs the text, so a read that reports
// nothing pays nothing for it. The state must stay valid until this scope ends.
img_read_place::img_read_place(where_fn where, void* state)
    : previous_text_(img_read_place_text), previous_fn_(img_read_place_fn), previous_state_(img_read_place_state)
{
    img_read_place_text = nullptr;
    img_read_place_fn = where;
    img_read_place_state = state;
}

img_read_place::~img_read_place()
{
    // All three values go back together, since the outer place may have been of the other kind, a
    // text or a function.
    img_read_place_text = previous_text_;
    img_read_place_fn = previous_fn_;
    img_read_place_state = previous_state_;
}

// Builds the prefix of a message: a place of "slot 3" gives "slot 3: ". No place, or a function
// that returns an empty text, gives an empty string, so the caller can print it without a test.
std::string img_read_place::head()
{
    std::string where;
    if (img_read_place_text != nullptr)
        where = img_read_place_text;
    else if (img_read_place_fn != nullptr)
        where = img_read_place_fn(img_read_place_state);
    if (where.empty())
        return where;
    return where + ": ";
}

c_img_2d* img_lua_cur = nullptr;

c_img_2d::c_img_2d() = default;

c_img_2d::~c_img_2d()
{
    // Without this the global would point at a deleted image. Another image's entry is left alone.
    if (img_lua_cur == this)
        img_lua_cur = nullptr;
    release_pixfc();
}

void c_img_2d::print()
{
    print_good_news("image_bind_2d(%d) : %s", GOL::texture_unit_cur ? GOL::texture_unit_cur->bind_2d : 0,
                    file_name.c_str());
    c_img_base::print();
}

INT32 c_img_2d::set_format_and_alloc(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag)
{
    // The header goes first because the byte count below uses the stride it sets. Its answer tells
    // whether the buffer must be cleared further down.
    const bool changed = set_header(new_width, new_height, pixel_format);
    // The size in 64 bits, checked before anything is allocated.
    const UINT64 bytes = img_bytes(stride, height);
    const bool laid_out = pixel_format_get(pixel_format).bits_per_pixel > 0;
    // A format with a layout and a positive size should have a row length; a stride of 0 is
    // reported as too large, just like a total above 32 bits.
    if (bytes > 0xFFFFFFFFull || (laid_out && stride == 0 && new_width > 0 && new_height > 0))
        print_error("%s() %d x %d pixels of %s: more bytes than an image holds, not allocated", tag ? tag : "c_img_2d::set_format_and_alloc",
                    new_width, new_height, pixel_format_get(pixel_format).name);
    // The range is tested before the cast: 4294967296 bytes would turn into 0 in 32 bits and pass
    // as a tiny request.
    if (bytes > 0 && bytes <= 0xFFFFFFFFull && alloc_data(static_cast<UINT32>(bytes), pixel_format, tag) == 0) {
        // A new size or format is a new image: it starts cleared, not with
        // the old pixels read by the new layout.
        if (changed)
            std::memset(data, 0, data_size);
        return 0;
    }
    // Refused (no pixels, too many, a format without a layout). The old
    // pixels go. A format without a layout keeps the size asked: it has no
    // row or pixel to go by, so the image only tells what was asked of it.
    // Otherwise a refused image is no image: the header claims no size, so
    // that no reader or writer goes by a size without the pixels for it and
    // an ask of the same size later is not answered by this image.
    dealloc_data();
    if (laid_out)
        set_header(0, 0, pixel_format);
    no_data = 1;
    return -1;
}

INT32 c_img_2d::set_size_without_data(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format)
{
    c_img_lock hold(this);
    // Pixels, plain and compressed, are dropped only when the size or format differs; asking again
    // for the same header keeps them.
    if (set_header(new_width, new_height, pixel_format)) {
        dealloc_data();
        dealloc_data_compressed();
    }
    stamp();
    // The image counts as filled although it may hold no pixels, so code that reads them must
    // still test data.
    no_data = 0;
    return 0;
}

// Takes over the image it is given: on failure that image is deleted too, so after a null result
// the caller must not use its old pointer. A size of zero is also a failure.
c_img_2d* c_img_2d::create(c_img_2d* image, INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format,
                           C_PCHAR tag)
{
    if (image == nullptr)
        image = new c_img_2d();
    if (image->set_format_and_alloc(new_width, new_height, pixel_format, tag) != 0) {
        delete image;
        return nullptr;
    }
    return image;
}

UINT8* c_img_2d::compress_histogram = nullptr;

void c_img_2d::c_init()
{
    print_debug("%s() Begin", "c_img_2d::c_init");
    // A repeated call keeps the block already there, where a new one would leak it.
    if (compress_histogram == nullptr)
        compress_histogram = static_cast<UINT8*>(mem::malloc_aligned(1024, 32, "MALLOC_ALIGNED"));
    img_libs_init();
    print_debug("%s() Done", "c_img_2d::c_init");
}

void c_img_2d::c_deinit_send()
{
    img_gflsdk_exit();
    mem::free_aligned(compress_histogram, "c_img_2d::c_deinit_send");
    // Back to null so that a later c_init allocates again and nothing uses the freed block.
    compress_histogram = nullptr;
}

c_img_2d* c_img_2d::create_builtin()
{
    // Static because the images made below view these bytes without owning them. They all share
    // the one picture, so writing into one image changes the others.
    static UINT8 picture[128 * 128 * 4];
    // The initializer of a local static runs once, even when several threads arrive together, so
    // the picture is complete before any image views it.
    static const bool made = [] {
        for (INT32 y = 0; y < 128; y++)
            for (INT32 x = 0; x < 128; x++) {
                UINT8* p = picture + (y * 128 + x) * 4;
                // Squares of 16 pixels: at x = 16, y = 0 the bits are 1 and 0, giving 192; at x =
                // 16, y = 16 they are equal, giving 64.
                p[0] = p[1] = p[2] = (((x >> 4) ^ (y >> 4)) & 1) ? 192 : 64;
                p[3] = 255;
            }
        return true;
    }();
    (void)made;
    c_img_2d* image = new c_img_2d();
    image->init_from_mem(128, 128, qvk::RGBA_INT8, picture);
    return image;
}

// Takes the size and format but not the pixels. Null when this image has no size, since create
// refuses that.
c_img_2d* c_img_2d::new_like() const
{
    return create(nullptr, width, height, format, "c_img_2d::new_like");
}

// Views the caller's memory without copying it: the memory must outlive the view and its rows must
// have the length row_stride gives. With null memory the header changes and the present pixels
// stay attached.
void c_img_2d::init_from_mem(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format, void* memory,
                             INT32 flag)
{
    (void)flag;
    width = new_width;
    height = new_height;
    format = pixel_format;
    // A size of zero gives an inverse of zero, avoiding a division by zero.
    inv_width = new_width > 0 ? static_cast<FLOAT32>(1.0 / new_width) : 0.0f;
    inv_height = new_height > 0 ? static_cast<FLOAT32>(1.0 / new_height) : 0.0f;
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    channel_type = entry.channel_type;
    channel_nb = entry.channel_nb;
    bytes_per_pixel = entry.bits_per_pixel / 8;
    stride = row_stride(new_width, pixel_format);
    reset_upload_state();
    const UINT64 expected = img_bytes(stride, new_height);
    if (memory && expected > 0xFFFFFFFFull) {
        // More than an image holds: no pixels taken, no size claimed.
        print_error("%s() %d x %d pixels of %s are %llu bytes, more than an image holds", "c_img_2d::init_from_mem",
                    new_width, new_height, entry.name, static_cast<unsigned long long>(expected));
        attach_data(nullptr, 0, false);
        width = height = stride = 0;
    } else if (memory) {
        attach_data(memory, static_cast<UINT32>(expected), false);
    } else if (data_size != 0 && data_size < expected) {
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu",
                    "c_img_2d::init_from_mem", data_size, static_cast<unsigned long long>(expected));
    }
}

bool c_img_2d::init_from_buffer(const void* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                                qvk::PIXEL_FORMAT pixel_format, INT32 new_width, INT32 new_height, bool flip)
{
    if (source == nullptr)
        return false;
    // The buffer is remade before the source is read, so the source must not lie in this image's
    // own pixels.
    if (set_format_and_alloc(new_width, new_height, pixel_format, "c_img_2d::copy_from_src") != 0)
        return false;
    st_img_conv request(new_width, new_height, flip);
    return copy_from_src(source, source_stride, source_format, request, "c_img_2d::copy_from_src");
}

bool c_img_2d::copy_from_img(c_img_2d* source, bool flip, bool swap_red_blue)
{
    if (source == nullptr || !source->is_valid("c_img_2d::copy_from_img") || source->data == nullptr)
        return false;
    if (source == this) {
        // A copy onto itself only exchanges in place.
        if (!swap_red_blue && !flip)
            return true;
        // The temporary image keeps the original pixels while this one is rewritten. Both nested
        // calls have two different images, so the recursion stops there.
        c_img_2d* copy = source->new_like();
        if (copy == nullptr)
            return false;
        copy->copy_from_img(source, false, false);
        bool done = copy_from_img(copy, flip, swap_red_blue);
        delete copy;
        return done;
    }
    const qvk::PIXEL_FORMAT own = source->format;
    if (set_format_and_alloc(source->width, source->height, own, "c_img_2d::copy_from_img") != 0)
        return false;
    st_img_conv request(source->width, source->height, flip);
    // The swap is done by description: the source bytes are declared to be in the swapped format
    // while the target keeps its own, so the ordinary conversion exchanges red and blue.
    const qvk::PIXEL_FORMAT described = swap_red_blue ? pixel_format_get(own).swapped_format : own;
    return copy_from_src(source->data, source->stride, described, request, "c_img_2d::copy_from_src");
}

INT32 c_img_2d::rescale(FLOAT32 factor)
{
    // Tested first, so a factor of 1 succeeds for any format and even without pixels.
    if (factor == 1.0f)
        return 0;
    INT32 channels;
    switch (format) {
    case qvk::RED_INT8: channels = 1; break;
    case qvk::RG_INT8: channels = 2; break;
    case qvk::RGB_INT8:
    case qvk::BGR_INT8: channels = 3; break;
    case qvk::RGBA_INT8:
    case qvk::BGRA_INT8: channels = 4; break;
    default: report_format("c_img_2d::rescale"); return -1;
    }
    if (data == nullptr || width <= 0 || height <= 0 || !is_valid("c_img_2d::rescale"))
        return -1;
    // Rounded down, then held to at least 2: a width of 5 at factor 0.5 gives 2.5, so 2; a width
    // of 3 gives 1.5, so 1, raised to 2.
    INT32 new_width = static_cast<INT32>(std::floor(width * factor));
    INT32 new_height = static_cast<INT32>(std::floor(height * factor));
    if (new_width < 2)
        new_width = 2;
    if (new_height < 2)
        new_height = 2;
    cv::Mat resized;
    try {
        // This only wraps the image's pixels, with stride as the row step. The result goes to a
        // separate matrix, so a failure in OpenCV leaves the image as it was.
        cv::Mat source(height, width, CV_8UC(channels), data, static_cast<size_t>(stride));
        cv::resize(source, resized, cv::Size(new_width, new_height), 0, 0, cv::INTER_LANCZOS4);
    } catch (const cv::Exception& e) {
        print_error("%s() %s", "c_img_2d::rescale", e.what());
        return -1;
    }
    if (resized.empty())
        return -1;
    const qvk::PIXEL_FORMAT own = format;
    if (set_format_and_alloc(new_width, new_height, own, "c_img_2d::copy_from_src") != 0)
        return -1;
    st_img_conv request(new_width, new_height, false);
    // Copied through the converter with OpenCV's own row step, which can differ from the stride of
    // this image.
    return copy_from_src(resized.data, static_cast<INT32>(resized.step[0]), own, request,
                         "c_img_2d::copy_from_src")
               ? 0
               : -1;
}

// Writes one 4-byte pixel per row, top row of the buffer first, in column x. The bytes are copied
// as they lie in memory, so the caller supplies them in the image's channel order.
void c_img_2d::set_colum(const UINT32* pixels, INT32 x, INT32 count)
{
    static const C_PCHAR name = "c_img_2d::set_colum";
    if (!is_valid(name)) {
        print_error("%s() data invalid", name);
        return;
    }
    if (data == nullptr) {
        print_error("%s() data invalid", name);
        return;
    }
    const pixel_format_entry& entry = pixel_format_get(format);
    if (!entry.has_channel_map() || entry.channel_type != PIXEL_TYPE::UINT_8) {
        report_format(name);
        return;
    }
    if (channel_type != PIXEL_TYPE::UINT_8) {
        print_error("%s() no data uint8.", name);
        return;
    }
    if (pixels == nullptr)
        return;
    if (bytes_per_pixel != 4) {
        report_channel_nb(name, channel_nb);
        return;
    }
    if (x < 0 || x >= width)
        return;
    // Clipped to the image: 200 pixels for a height of 128 write 128. A count of zero or less
    // writes none.
    const INT32 rows = count < height ? count : height;
    for (INT32 r = 0; r < rows; r++)
        std::memcpy(data + static_cast<INT64>(r) * stride + 4 * x, pixels + r, 4);
    stamp();
}

void c_img_2d::draw()
{
    static const C_PCHAR name = "c_img_2d::draw";
    if (!is_valid(name)) {
        print_error("%s() data invalid", name);
        return;
    }
    if (data == nullptr) {
        print_error("%s() data invalid", name);
        return;
    }
    // OpenGL finds the rows by its current unpack state, not by stride. With the default alignment
    // of 4, a row of 5 RGB pixels is taken as 16 bytes.
    if (channel_nb == 3)
        glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, data);
    else if (channel_nb == 4)
        glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
    else {
        print_debug("Drawing img with %d channel is not implemented yet.", channel_nb);
        report_channel_nb(name, channel_nb);
    }
}

c_img_2d* img_read_2d(c_img_2d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b, UINT8 option_c)
{
    if (img_read_2d_reader == nullptr) {
        // Nothing reads: the read fails, and an image given stays the caller's.
        if (image)
            image->no_data = 1;
        // Returned as given, so a non-null result does not prove that a read took place; no_data
        // tells.
        return image;
    }
    return img_read_2d_reader(image, file_name, option_a, option_b, option_c);
}
