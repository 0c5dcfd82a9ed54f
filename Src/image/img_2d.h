#pragma once
// c_img_2d: the 2D image, the hook through which the image layer's file
// reader fills one from a file, and the scopes that name who asked a read.
#include <cstdio>
#include <string>

#include "image/img_base.h"

struct decoded_picture;
struct st_img_conv;
struct st_img_send;

// Components that the sampling operations read from a pixel.
enum img_component : INT32 {
    COMPO_RED = 0,
    COMPO_GREEN = 1,
    COMPO_BLUE = 2,
    COMPO_ALPHA = 3,
    COMPO_LUMINANCE = 4,
    COMPO_MAX = 5,
    COMPO_MIN = 6,
    COMPO_RED_MINUS_GREEN = 7,
    COMPO_RED_MINUS_BLUE = 8,
    COMPO_GREEN_MINUS_RED = 9,
    COMPO_GREEN_MINUS_BLUE = 10,
    COMPO_BLUE_MINUS_RED = 11,
    COMPO_BLUE_MINUS_GREEN = 12,
};

class c_img_2d : public c_img_base {
public:
    c_img_2d();
    ~c_img_2d() override;

    // "image_bind_2d(%d) : %s" (the GL layer's current 2D slot, the file
    // name) and the size line.
    void print() override;

    // Sizes the header (when width, height or format differ) and makes sure
    // the CPU block holds stride x height bytes: 0, or -1 when it cannot,
    // the image then without pixels and of size 0 x 0.
    INT32 set_format_and_alloc(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag);
    // Under the image lock: size and format as set_format_and_alloc sets
    // them, the CPU and compressed data freed when they changed; then, in
    // every case, a new stamp and no_data cleared. The image then stands
    // for a texture that lives on the GPU only. 0.
    INT32 set_size_without_data(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format);
    // A new image (when given none) sized with set_format_and_alloc; null
    // (the image destroyed) when that fails.
    static c_img_2d* create(c_img_2d* image, INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format,
                            C_PCHAR tag);

    // Class start-up, run once by the environment start on the view thread:
    // the 1024-byte run-value histogram of the image compressor. Teardown:
    // the histogram freed.
    static void c_init();
    static void c_deinit_send();
    // The histogram (null outside c_init .. c_deinit_send).
    static UINT8* compress_histogram;

    // A new image viewing the built-in 128 x 128 "RGBA Int8" picture (a
    // checker of 16-pixel squares, light and dark grey) held in the
    // program's data: attached, not owned.
    static c_img_2d* create_builtin();

    // A new image of this image's size and format (null when that fails).
    c_img_2d* new_like() const;

    // --- filling
    // The header for that size and format, unconditionally; with memory the
    // image views it (stride x height bytes, not owned); without, only the
    // size check. The last argument has no effect.
    void init_from_mem(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format, void* memory,
                       INT32 flag = 0);
    // Sized to width x height in `pixel_format`, then converted from a buffer
    // of source_format; false for a null source or a failed sizing or
    // conversion.
    bool init_from_buffer(const void* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                          qvk::PIXEL_FORMAT pixel_format, INT32 new_width, INT32 new_height, bool flip);
    // This image takes the source's size and format and its pixels; with
    // swap_red_blue the red and blue are exchanged (the source is described
    // to the conversion by its swapped twin). False for a null, invalid or
    // empty source, or a failed sizing or conversion.
    bool copy_from_img(c_img_2d* source, bool flip, bool swap_red_blue);
    // Resampled (Lanczos, 8 x 8) by factor: 0, or -1 for an unsupported
    // format or a failed copy back; 1.0 does nothing.
    INT32 rescale(FLOAT32 factor);
    // A column of 32-bit pixels at column x from the top, count rows at most.
    void set_colum(const UINT32* pixels, INT32 x, INT32 count);
    // glDrawPixels at the current raster position (3- and 4-channel images).
    void draw();

    // --- conversion entry: source pixels of any supported format into this
    // image's own format (image/convert). True when the image now holds them.
    bool copy_from_src(const void* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format, st_img_conv& request,
                       C_PCHAR caller);

    // --- GPU (view thread, GL context current)
    // Into the current 2D texture when the image changed (or the GL
    // preferences force reloads); messages name the caller.
    void move_to_gpu(C_PCHAR caller);
    // Level 0 of the current 2D texture into this image (its size and format).
    void move_from_gpu();
    // What read_pixels puts in the alpha of a frame buffer that has no alpha
    // bits: alpha = min(255, r + g + b), or opaque (255, as the window shows).
    enum class missing_alpha { from_rgb, opaque };
    // A rectangle of the frame buffer into this image's existing buffer.
    void read_pixels(INT32 x, INT32 y, INT32 read_width, INT32 read_height, UINT32 read_buffer,
                     missing_alpha without_alpha = missing_alpha::from_rgb);
    // The own compressed texture file: "<file_name>.qvktc". 0 or 773.
    INT32 write_qvktc(C_PCHAR name, const void* bytes, INT32 gl_format, INT32 length);
    // From an open file: 0, 771 (read error, too short) or 772 (content).
    INT32 read_qvktc(FILE* file, C_PCHAR name);
    INT32 read_dds(FILE* file, C_PCHAR name);

    // --- pixel access (CPU copy; no lock)
    FLOAT32 get_valid_value_from_xy(INT32 x, INT32 y, img_component c);
    FLOAT32 get_valid_value_from_uv(FLOAT32 u, FLOAT32 v, bool clamp, img_component c, bool linear);
    void get_color4r_from_xy_low(FLOAT32 out[4], INT32 x, INT32 y);
    void get_color3r_from_xy_low(FLOAT32 out[3], INT32 x, INT32 y);
    void get_color4r_from_xy(FLOAT32 out[4], INT32 x, INT32 y);
    void get_color3r_from_xy(FLOAT32 out[3], INT32 x, INT32 y);
    void set_xy_color4r_low(INT32 x, INT32 y, const FLOAT32 c[4]);
    void set_xy_color3r_low(INT32 x, INT32 y, const FLOAT32 c[3]);
    void set_xy_color3r(INT32 x, INT32 y, const FLOAT32 c[3]);
    // False, with zeros, for a pixel format it does not read.
    bool get_valid_color4r_from_uv_nearest(FLOAT32 out[4], FLOAT32 u, FLOAT32 v, bool clamp);
    void get_valid_color3r_from_uv_nearest(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp);
    static void get_color4r_from_uv_nearest(c_img_2d* image, FLOAT32 out[4], FLOAT32 u, FLOAT32 v, bool clamp);
    static void get_color3r_from_uv_nearest(c_img_2d* image, FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp);
    void get_valid_color4r_from_uv_linear(FLOAT32 out[4], FLOAT32 u, FLOAT32 v);
    void get_valid_color3r_from_uv_linear(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp);
    void get_color4r_from_uv_linear(FLOAT32 out[4], FLOAT32 u, FLOAT32 v);
    void get_color3r_from_uv_linear(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, bool clamp);
    void get_gradient_from_uv_linear(FLOAT32 out[2], FLOAT32 u, FLOAT32 v, bool clamp, img_component c);
    void get_gradient_from_uv_nearest(FLOAT32 out[2], FLOAT32 u, FLOAT32 v, bool clamp, img_component c);
    FLOAT32 get_mean_value_on_ellipse(FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv, INT32 count, bool clamp,
                                      img_component c, bool linear);
    void get_mean_color3r_on_ellipse(FLOAT32 out[3], FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv, INT32 count,
                                     bool clamp, bool linear);
    void get_mean_gradient_on_ellipse(FLOAT32 out[2], FLOAT32 u, FLOAT32 v, FLOAT32 ru, FLOAT32 rv, INT32 count,
                                      bool clamp, img_component c, bool linear);
    static bool find_rect_with_value(c_img_2d* image, FLOAT32 out[4], FLOAT32 low, FLOAT32 high, bool outside,
                                     img_component c);
    static FLOAT32 get_value_max_from_rect(c_img_2d* image, INT32 x0, INT32 x1, INT32 y0, INT32 y1,
                                           img_component c);
    UINT8 get_value_max_from_line_low(INT32 y, INT32 x0, INT32 x1, img_component c) const;
    void mul_valid_and_set_color4v_from_uv(const FLOAT32 colour[4], FLOAT32 u, FLOAT32 v, bool clamp);
    static UINT8* get_color4ubv_from_uv(c_img_2d* image, FLOAT32 u, FLOAT32 v);

    // --- fills, channel and alpha operations (stamp the image)
    static void fill_rgba(c_img_2d* image, const FLOAT32 colour[4]);
    void fill_alpha(FLOAT32 alpha);
    void fill_compo(INT32 position, FLOAT32 value);
    static void compo_inverse(c_img_2d* image, INT32 channel);
    static void inverse(c_img_2d* image);
    static void premultiply_alpha(c_img_2d* image);
    static void fill_alpha_from_rgb(c_img_2d* image);
    static void move_compo_to_alpha(c_img_2d* image);
    static void merge_channel_to_rgba(c_img_2d* image);
    // Test patterns (no stamp).
    static void fill_with_colorbar(c_img_2d* image);
    static void fill_with_colorbar_grey(c_img_2d* image, INT32 steps);
    static void fill_with_2x2(c_img_2d* image, INT32 flags, const FLOAT32 colour_a[4], const FLOAT32 colour_b[4]);

    // --- files (image/img_file.cpp, img_tga.cpp, img_libs.cpp): result codes
    // 0, -1 (nothing read), 769, 771, 772, 773, 776, or a reader's own code.
    // By extension, with rescale on load and the compressed-file substitution.
    INT32 read(const o_str& name);
    // Through the chosen image library (the other one when it is absent);
    // as_tga: the file was checked as a TGA file and is read as one, not as
    // whatever format its first bytes name.
    INT32 read_with_library(const o_str& name, bool as_tga = false);
    // name without extension; type an img_file_type (10: the default type).
    INT32 write(const o_str& name, INT32 type);
    INT32 write_with_library(C_PCHAR path, INT32 type, INT32 library);
    // 0, 773 (file not created), 256 or -2 (pixels refused: header only).
    INT32 write_tga(C_PCHAR name, bool rle, bool grey);
    INT32 read_freeimage(C_PCHAR path, bool as_tga = false);
    // The pixels of a picture the decoder helper handed back, converted into
    // this image; false with why (image/img_libs.cpp).
    bool take_freeimage(const decoded_picture& picture, std::string& why);
    INT32 read_gflsdk(C_PCHAR path);
    // SGI image from an open file at its start (verbatim storage, 8-bit
    // channels kept, 16-bit ones by their high byte): the image becomes
    // "RGBA Int8" (grey repeated, alpha 255 for three channels). 0, 771
    // (header or data short or refused), 772 (run-length, two channels).
    INT32 read_sgi(FILE* file, C_PCHAR name);
    // Raw 720 x 576 "YUV 4:2:2" frame, file rows bottom first: 0, -1 (no
    // memory) or 771 (short file).
    INT32 read_yuv(FILE* file);
    // The image's 8-bit rows, bottom first: 0 or 773.
    INT32 write_yuv(C_PCHAR path);
    // The pixels as a C array text: 0, 769 (no data or not 8-bit) or 771.
    INT32 write_cpp(C_PCHAR path);
    // EXR files: 0 or 771; 0, 769 (no channel), -2 (not half or float
    // channels) or 773.
    INT32 read_exr(C_PCHAR path);
    INT32 write_exr(C_PCHAR path);

    // --- network (image/img_net.cpp, view thread)
    // Sends the image (or its crop rectangle) in IMAGE blocks on the
    // options' link: 0 (also when sending is switched off), -1, -4 (nothing
    // or too much to send, a row longer than a block) or -7.
    INT32 send(st_img_send& options);
    // One received IMAGE payload from that link (a value outside 0..16: no
    // link) into the 2D bank: 0, -1, -4 or -7; refused blocks are counted.
    static INT32 process_blk(const void* payload, INT32 length, INT32 link_index);
    // One rows record at cursor (record_end: the end of the record's bytes),
    // copied into this image; the cursor goes past the record. 0, -1, -4.
    INT32 receive_rows(const UINT8*& cursor, const UINT8* record_end);

    void* pixfc = nullptr;
    INT32 pixfc_flags = 0;
    // The kit's flag word from the Convert switches (level 4 / 2 / 1 / 0 by
    // SSE3, SSE2, SSE; nearest chroma when fast is off; the BT matrix).
    static INT32 pixfc_flags_from_settings();
    // Prepares the kit converter for a source format (UYVY, YUV_422, V210)
    // without converting; false with its message otherwise.
    bool init_pixfc(qvk::PIXEL_FORMAT source_format, INT32 row_width, INT32 row_bytes);
    // Destroys the held kit converter.
    void release_pixfc();

private:
    // The destination routines of copy_from_src, one per destination family.
    bool copy_src_to_r8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                        st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_r16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                         st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_rg8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                         st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_rg16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                          st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_rgb8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                          st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_rgb16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                           st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_rgba8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                           st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_bgra8(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                           st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_rgba16(const UINT8* source, INT32 source_stride, qvk::PIXEL_FORMAT source_format,
                            st_img_conv& request, C_PCHAR caller);
    bool copy_src_to_fp(qvk::PIXEL_FORMAT destination_format, const UINT8* source, INT32 source_stride,
                        qvk::PIXEL_FORMAT source_format, st_img_conv& request, C_PCHAR caller);
};

// The 16-byte fast path of fill_rgba for 4-byte pixels.
void fill_rgba_simd(c_img_2d* image, const UINT8 bytes[4]);
// Writes plot_target_colour into plot_target_image at (x, y) when inside.
void img_plot_point(void* ignored, INT32 x, INT32 y);
extern c_img_2d* plot_target_image;
extern FLOAT32 plot_target_colour[4];

// The image layer's file reader for 2D images: reads the file into `image`
// (or into a new image when null; the file is skipped when its name and time
// are unchanged) and answers the image, or null when reading failed. A file
// that is not there destroys the image given, unless its owner keeps it
// (owner_keeps): that one is left as it was. The three option bytes go to
// the reader unchanged. Set by the file readers; while none is set every
// read fails.
typedef c_img_2d* (*img_read_2d_fn)(c_img_2d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b,
                                    UINT8 option_c);
extern img_read_2d_fn img_read_2d_reader;
// Calls the reader; while none is set, the image given (marked without
// data), null when none was given.
c_img_2d* img_read_2d(c_img_2d* image, C_PCHAR file_name, UINT8 option_a = 0, UINT8 option_b = 0,
                      UINT8 option_c = 0);
// While it lives, who asks the picture reads of the calling thread (a bank's
// slot and its list file, "slot Bind_02 of user/default.image_bind"): the
// line of a missing picture names it after the file's name. Scopes nest;
// null or an empty text names nobody.
class img_read_asker {
public:
    explicit img_read_asker(C_PCHAR who);
    ~img_read_asker();
    img_read_asker(const img_read_asker&) = delete;
    img_read_asker& operator=(const img_read_asker&) = delete;
    // The innermost asker of the calling thread; null when none.
    static C_PCHAR current();

private:
    C_PCHAR previous_;
};

// While it lives, the script line that asked the picture reads of the
// calling thread ("demo/main.lua:12", as the script errors name it): the
// lines of a failed read begin with it and ": ", as a script error does.
// Only a script's own calls set it; the reads of a show's banks and layers
// have none. The text, or the function that makes it (called only when a
// line says it, on the thread that set it, while the scope lives), is not
// copied. Scopes nest; null or an empty text names none.
class img_read_place {
public:
    typedef std::string (*where_fn)(void* state);
    explicit img_read_place(C_PCHAR where);
    img_read_place(where_fn where, void* state);
    ~img_read_place();
    img_read_place(const img_read_place&) = delete;
    img_read_place& operator=(const img_read_place&) = delete;
    // "<place>: " for the innermost place of the calling thread; "" when
    // none.
    static std::string head();

private:
    // The scope this one hides, back when it ends.
    C_PCHAR previous_text_;
    where_fn previous_fn_;
    void* previous_state_;
};
