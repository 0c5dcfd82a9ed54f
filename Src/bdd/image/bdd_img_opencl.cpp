// The OpenCL image module: factory, 75-row table and binding, the script
// build, the kernel chain over two host-backed buffers and the write-back
// into the destination slot. View thread only.
#include "bdd/image/bdd_img_opencl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/img_bank.h"
#include "files/file.h"
#include "files/folders/user_path.h"
#include "gol/cl/cl_program.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_img_rows;

// Runs up to four kernels of an OpenCL script one after the other over the source image and writes
// the result to the destination slot. update goes through stages, each gated by a flag: a context
// (cl_valid), a built script (program_built), fetched kernels (kernels_loaded) and known image
// sizes (data_ready). do_process then picks one padded size for the chain, layout makes two
// buffers of that size, and update_kernels reads from one and writes to the other, swapping them
// after each success. cl_release drops all four stages, dealloc_data only the last.
const char* const platform_names[] = {"NVidia then GPU second then GPU first"};
const char* const device_type_names[] = {"Default", "CPU", "GPU", "Accelerator", "All"};

#define OPENCL_ROWS(R)                                                                                       \
    R(&use_gl_texture, param_type::Bool, "use_gl_texture", 1, 0, 0, 1, nullptr)                              \
    R(&platform, param_type::Symbolic_negative, "platform", 0, -1, -1, 12, platform_names)                   \
    R(&platform_name, LOCKED_STR, "platform_name", 0, 0, 0, 0, nullptr)                                      \
    R(&device_type, param_type::Symbolic, "device_type", 1, 0, 0, 4, device_type_names)                      \
    R(&device_index, param_type::Int32, "device_index", 1, 0, 0, I32_MAX, nullptr)                           \
    R(&device_name, LOCKED_STR, "device_name", 0, 0, 0, 0, nullptr)                                          \
    R(&device_version, LOCKED_STR, "device_version", 0, 0, 0, 0, nullptr)                                    \
    R(&device_driver_version, LOCKED_STR, "device_driver_version", 0, 0, 0, 0, nullptr)                      \
    R(&device_vendor, LOCKED_STR, "device_vendor", 0, 0, 0, 0, nullptr)                                      \
    R(&device_extension, LOCKED_STR, "device_extension", 0, 0, 0, 0, nullptr)                                \
    R(&filename, param_type::Reference, "filename", 0, 0, 0, 0, nullptr)                                     \
    R(&reload_trig, param_type::Bool, "reload_trig", 1, 0, 0, 1, nullptr)

#define KERNEL_ROWS(R, N, I)                                                                                   \
    R(nullptr, GROUP, "kernel_" N "...", 8, 0, 0, 0, nullptr)                                                  \
    R(&kernel_active[I], param_type::Bool, "kernel_" N "_active", 1, 0, 0, 1, nullptr)                         \
    R(&kernel_name[I], param_type::String, "kernel_" N "_name", 0, 0, 0, 0, nullptr)                           \
    R(&max_workgroup_size[I], LOCKED_I32, "kernel_" N "_max_workgroup_size", 0, 0, I32_MIN, I32_MAX, nullptr) \
    R(&block_x_ui[I], param_type::Int32, "kernel_" N "_block_x_ui", 8, 64, 0, I32_MAX, nullptr)                \
    R(&block_x[I], LOCKED_I32, "kernel_" N "_block_x", 0, 0, I32_MIN, I32_MAX, nullptr)                        \
    R(&block_y[I], LOCKED_I32, "kernel_" N "_block_y", 0, 0, I32_MIN, I32_MAX, nullptr)                        \
    R(&param_01[I], param_type::Fp32, "kernel_" N "_param_01", 1, 0, LOWEST, LARGEST, nullptr)                 \
    R(&param_02[I], param_type::Fp32, "kernel_" N "_param_02", 1, 0, LOWEST, LARGEST, nullptr)

// The single list behind both the definitions and the binding. It holds 12 rows and 4 times 9,
// which with the 27 base rows makes 75.
#define ALL_OPENCL_ROWS(R) \
    OPENCL_ROWS(R) KERNEL_ROWS(R, "01", 0) KERNEL_ROWS(R, "02", 1) KERNEL_ROWS(R, "03", 2) KERNEL_ROWS(R, "04", 3)

constexpr C_PCHAR UPDATE = "c_bdd_img_opencl::update";
constexpr C_PCHAR ALLOC = "c_bdd_img_opencl::alloc_data";
constexpr C_PCHAR LOAD = "c_bdd_img_opencl::load_kernels";
constexpr C_PCHAR PROCESS = "c_bdd_img_opencl::do_process";
constexpr C_PCHAR KERNELS = "c_bdd_img_opencl::update_kernels";
constexpr C_PCHAR GL_KERNELS = "c_bdd_img_opencl::update_kernels_gl";

c_factory_base* const factory_at_start = c_bdd_img_opencl::get_factory();

INT32 round_up(INT32 value, INT32 step)
{
    // Rounds a size up to whole blocks: 100 with a step of 64 gives 163 / 64 = 2 blocks, so 128;
    // 128 stays 128.
    return step <= 0 ? value : (value + step - 1) / step * step;
}

// Copies the source's rows into a buffer of `pitch` pixels a row (the
// padding zero); "RGB Int8" gets an opaque alpha. False for other formats.
bool rows_in(const c_img_2d* image, UINT8* buffer, INT32 pitch, INT32 rows)
{
    // Cleared whole first, so pixels right of and below the image are zero when a kernel reads the
    // padded range.
    std::memset(buffer, 0, static_cast<size_t>(pitch) * static_cast<size_t>(rows) * 4);
    for (INT32 y = 0; y < image->height && y < rows; y++) {
        const UINT8* from = image->data + static_cast<size_t>(y) * static_cast<size_t>(image->stride);
        UINT8* to = buffer + static_cast<size_t>(y) * static_cast<size_t>(pitch) * 4;
        if (image->format == qvk::RGBA_INT8) {
            // Copies the narrower of image and buffer, so neither row is overrun.
            std::memcpy(to, from, static_cast<size_t>(std::min(image->width, pitch)) * 4);
        } else if (image->format == qvk::RGB_INT8) {
            // Three bytes become four: 10, 20, 30 is stored as 10, 20, 30, 255.
            for (INT32 x = 0; x < image->width && x < pitch; x++) {
                std::memcpy(to + x * 4, from + x * 3, 3);
                to[x * 4 + 3] = 255;
            }
        } else {
            // Found at the first row, when the buffer is already cleared: the caller must not use
            // its earlier contents after false.
            return false;
        }
    }
    return true;
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_opencl, c_bdd_img, "bdd_img_opencl", "Image OpenCL", "bdd_img_opencl",
                      "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_opencl::param_table()
{
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           ALL_OPENCL_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "75 rows");
    return rows;
}

c_bdd_img_opencl::c_bdd_img_opencl(c_factory_base* factory) : c_bdd_img(factory)
{
    (void)factory_at_start;
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_opencl::~c_bdd_img_opencl()
{
    // cl_release returns at once without a valid context, so the buffers are freed by the separate
    // call whatever the state.
    cl_release();
    dealloc_data();
}

void c_bdd_img_opencl::param_bind()
{
    c_param* header = get_param_header();
    INT32 index = attach_params(false, false);  // rows 0 to 26
    void* const storage[] = {
#define OPENCL_STORAGE(storage, ...) storage,
        ALL_OPENCL_ROWS(OPENCL_STORAGE)
#undef OPENCL_STORAGE
    };
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    // index stands on row 26 after the base rows, so the first pointer goes to row 27 and the last
    // of the 48 to row 74.
    for (void* s : storage)
        header[++index].value = s;
}

void c_bdd_img_opencl::cl_create()
{
    // A valid context is kept until cl_release, so the platform and device choices are read when
    // it is made. One that failed is dropped below and tried again at the next update.
    if (cl_valid)
        return;
    cl = std::make_unique<QVK_OPENCL::c_opencl>();
    cl->setup(platform, device_type, device_index, use_gl_texture);
    if (!cl->ready && use_gl_texture) {
        // No GL-sharing context (no GPU, or a driver without the sharing
        // extension): set up without it rather than failing every frame;
        // the GL path then runs no kernel and says so.
        print_error("c_opencl : no GL sharing context, set up without GL sharing");
        cl->setup(platform, device_type, device_index, false);
    }
    cl_valid = cl->ready;
    // Copied before the validity test, because cl is destroyed there on failure and its texts with
    // it.
    device_name.set_str(cl->device_name);
    device_version.set_str(cl->device_version);
    device_vendor.set_str(cl->device_vendor);
    platform_name.set_str(cl->platform_name);
    device_driver_version.set_str(cl->driver_version);
    device_extension.set_str(cl->device_extensions);
    if (!cl_valid) {
        print_error("c_opencl instance is invalid");
        cl.reset();
    }
}

void c_bdd_img_opencl::cl_release()
{
    if (!cl_valid)
        return;
    // The buffers were made through cl, so they go before it.
    dealloc_data();
    cl.reset();
    cl_valid = false;
    // Program and kernels belonged to the old context; clearing the flags makes the next one build
    // and fetch them again.
    program_built = false;
    kernels_loaded = false;
    for (bool& k : kernel_loaded)
        k = false;
}

bool c_bdd_img_opencl::params_changed()
{
    bool changed = false;
    for (INT32 i = 0; i < KERNEL_NB; i++) {
        // A NaN compares unordered and counts as equal.
        const bool differs = std::islessgreater(param_01[i], applied_param_01[i]) ||
                             std::islessgreater(param_02[i], applied_param_02[i]);
        // The applied copies are what the kernels receive. Taking the values over here makes an
        // edit report true once: 0.5 against an applied 0 gives true, and the next call false.
        if (differs) {
            applied_param_01[i] = param_01[i];
            applied_param_02[i] = param_02[i];
            changed = true;
        }
    }
    return changed;
}

bool c_bdd_img_opencl::update_img_ipl()
{
    // This module reads the bank image directly, so the classic header pointer stays null and only
    // the change test, the sizes and the format are taken.
    _ipl_src = nullptr;
    c_img_2d* image = update_part_low(image_src, &src_change_id, &size_x, &size_prev_x, &size_y, &size_prev_y);
    if (image == nullptr)
        return false;
    src_format = image->format;
    return true;
}

void c_bdd_img_opencl::update()
{
    if (!QVK_OPENCL::opencl_available || !GOL::opencl_allow || !_active)
        return;
    cl_create();
    if (!cl_valid || filename.len == 0)
        return;
    // The resolved path is kept while it isn't empty; clearing it makes the next update resolve
    // the file name again.
    if (script_path.len == 0) {
        // A relative name stays below the kernel folder; an absolute one
        // must lie in the user folders.
        const bool allowed = path_stays_below(filename.c_str()) || path_inside_user_folders(filename.c_str());
        // The name is judged before a path is made from it, so a refused one never reaches the
        // build.
        if (!allowed || !make_script_filename(script_path, filename.c_str(), nullptr)) {
            script_path.clear();
            debug_break("%s() can't build script filename !", UPDATE);
            return;
        }
    }
    // A build that failed is tried again when the file changes or a reload
    // is asked, never at every frame (a missing file included).
    bool due = reload_trig;
    // After a failure build_failure alone decides; otherwise a build is due when there is no
    // program yet or the file's time has changed.
    if (!due)
        due = build_failure.holds() ? build_failure.should_try(script_path.c_str())
                                    : !program_built || c_file::is_time_changed(script_path, script_time);
    if (due) {
        reload_trig = false;
        if (cl->program_load(script_path, o_str())) {
            program_built = true;
            // Kernels fetched from the previous program are stale, so they are fetched again
            // below.
            kernels_loaded = false;
            build_failure.reset();
        } else {
            build_failure.failed(script_path.c_str());
            const c_file::stamp now = c_file::stamp_of(script_path.c_str());
            // Nanoseconds are cut to whole seconds, so 2500000000 becomes 2; a missing file is
            // marked by -42.
            script_time = now.exists ? now.date_ns / 1000000000 : -42;
        }
    }
    if (!program_built)
        return;
    if (!kernels_loaded) {
        load_kernels();
        // One kernel found is enough to go on. With none, the fetch is repeated at the next
        // update.
        if (!kernels_loaded)
            return;
    }
    // Asked before the source test so that new values are applied in the same run as a new image.
    // Asked only in the other branch, a changed image would be processed with the old values.
    const bool changed = params_changed();
    if (update_img_ipl()) {
        // data_ready is also false after a release or a failed attempt, so the sizes are then
        // taken again even though the image kept its own.
        if (size_changed || !data_ready)
            alloc_data();
        do_process();
        return;
    }
    // The source is as before but a kernel parameter moved, so the chain runs again on the same
    // image.
    if (changed)
        do_process();
}

void c_bdd_img_opencl::alloc_data()
{
    c_img_2d* source = bdd_img_bank ? bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(image_src)) : nullptr;
    if (source == nullptr) {
        print_error("%s() : no image source at bind %d", ALLOC, image_src);
        return;
    }
    if (source->data == nullptr) {
        ::print_error("%s() src data is Null", ALLOC);
        return;
    }
    // Comes after the source tests, so a missing source leaves the present buffers alone. It also
    // clears data_ready, which stays false if the destination can't be had.
    dealloc_data();
    width = source->width;
    height = source->height;
    if (bdd_img_bank->get_img(image_dst_base, qvk::RGBA_INT8, width, height, true, nullptr, ALLOC) == nullptr) {
        print_error("%s() : no image dst at bind %d", ALLOC, image_dst_base);
        return;
    }
    // Only the sizes are settled here. The buffers wait for layout, because their size depends on
    // the kernels' blocks.
    data_ready = width > 0 && height > 0;
}

bool c_bdd_img_opencl::layout(INT32 new_pitch, INT32 new_rows)
{
    // Same size with both host blocks present: the buffers are reused, so a steady image costs no
    // allocation per run.
    if (new_pitch == pitch && new_rows == rows && tmp_data != nullptr && output_data != nullptr)
        return true;
    // The buffers use the host blocks as their storage, so they are dropped before the blocks are
    // freed; the other way round they would refer to freed memory.
    input_buffer = cl::Buffer();
    output_buffer = cl::Buffer();
    mem::free_aligned(tmp_data, ALLOC);
    mem::free_aligned(output_data, ALLOC);
    // Null pointers make the early return above fail, so an allocation that stops half way is
    // started afresh by the next call.
    tmp_data = output_data = nullptr;
    pitch = new_pitch;
    rows = new_rows;
    // Four bytes a pixel over the padded size: 128 x 52 takes 26624 bytes.
    buffer_bytes = static_cast<size_t>(pitch) * static_cast<size_t>(rows) * 4;
    tmp_data = static_cast<UINT8*>(mem::malloc_aligned(buffer_bytes, 64, "MALLOC_ALIGNED"));
    if (tmp_data == nullptr) {
        ::print_error("%s() error allocating tmp_data", ALLOC);
        return false;
    }
    // CL_MEM_USE_HOST_PTR ties the buffer to tmp_data, so that block must live as long as the
    // buffer does.
    input_buffer = cl->buffer_create(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, buffer_bytes, tmp_data);
    if (input_buffer() == nullptr) {
        ::print_error("%s() error creating input_buffer", ALLOC);
        return false;
    }
    // The new buffer starts with the source's pixels (a source that is not
    // there or not of a kind the rows take is said by the first kernel).
    c_img_2d* source = bdd_img_bank ? bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(image_src)) : nullptr;
    if (source != nullptr && source->data != nullptr && source->width == width && source->height == height &&
        rows_in(source, tmp_data, pitch, rows)) {
        cl::Event event;
        if (!cl->buffer_write(input_buffer, buffer_bytes, tmp_data, &event)) {
            ::print_error("%s() error writing input_buffer", ALLOC);
            return false;
        }
        // The write may still be reading tmp_data when the call returns, so nothing may touch the
        // block until the event is done.
        const cl_int waited = event.wait();
        if (waited != CL_SUCCESS) {
            QVK_OPENCL::print_cl_error(ALLOC, "Event::wait() failed", waited);
            return false;
        }
    }
    output_data = static_cast<UINT8*>(mem::malloc_aligned(buffer_bytes, 64, "MALLOC_ALIGNED"));
    if (output_data == nullptr) {
        ::print_error("%s() error allocating output_data", ALLOC);
        return false;
    }
    output_buffer = cl->buffer_create(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, buffer_bytes, output_data);
    if (output_buffer() == nullptr) {
        ::print_error("%s() error creating output_buffer", ALLOC);
        return false;
    }
    return true;
}

void c_bdd_img_opencl::dealloc_data()
{
    // Same order as in layout: buffers first, then the host blocks beneath them.
    input_buffer = cl::Buffer();
    output_buffer = cl::Buffer();
    mem::free_aligned(tmp_data, "c_bdd_img_opencl::dealloc_data");
    mem::free_aligned(output_data, "c_bdd_img_opencl::dealloc_data");
    tmp_data = output_data = nullptr;
    pitch = rows = 0;
    buffer_bytes = 0;
    // Sends the next update with a source through alloc_data before anything is processed.
    data_ready = false;
}

void c_bdd_img_opencl::load_kernels()
{
    kernels_loaded = false;
    for (INT32 i = 0; i < KERNEL_NB; i++) {
        kernel_loaded[i] = false;
        // An unnamed kernel or one the script lacks is passed over, and its slot stays out of the
        // chain.
        if (kernel_name[i].len == 0 || !cl->kernel_load(kernel_name[i]))
            continue;
        kernel_loaded[i] = true;
        kernels_loaded = true;
        size_t most = 0;
        cl->kernel_current.getWorkGroupInfo(cl->device, CL_KERNEL_WORK_GROUP_SIZE, &most);
        // Capped at 2 to the power 30 so that the value fits an INT32.
        max_workgroup_size[i] = static_cast<INT32>(std::min<size_t>(most, 1u << 30));
        // Blocks kept from before may be too big for this kernel. With a maximum of 256, blocks of
        // 64 x 16 hold 1024 items and are cut to 64 x 4.
        if (max_workgroup_size[i] > 0 &&
            (block_x[i] > max_workgroup_size[i] || block_x[i] * block_y[i] > max_workgroup_size[i])) {
            ::print_error("%s() Max Group Size supported on the kernel : %d", LOAD, max_workgroup_size[i]);
            block_x[i] = std::min(block_x[i], max_workgroup_size[i]);
            block_y[i] = max_workgroup_size[i] / block_x[i];
        }
    }
}

void c_bdd_img_opencl::work_size(INT32 i, INT32* global_x, INT32* global_y)
{
    block_x_ui[i] = std::max(block_x_ui[i], 4);
    const INT32 most = std::max(max_workgroup_size[i], 1);
    // A new width is taken only if it divides the maximum, so the block fills the group exactly:
    // 64 of 256 gives 64 x 4. Any other width leaves the present block as it is.
    if (block_x_ui[i] != block_x[i] && most % block_x_ui[i] == 0) {
        block_x[i] = block_x_ui[i];
        block_y[i] = most / block_x_ui[i];
    }
    if (block_x[i] < 1 || block_y[i] < 1 || block_x[i] * block_y[i] > most) {
        // No local size yet (block_x_ui does not divide the maximum): the
        // largest divisor of the maximum not above the asked width.
        INT32 bx = std::min(block_x_ui[i], most);
        // Ends at 1 at the latest, which divides everything. For an asked 100 and a maximum of 256
        // it stops at 64, giving 64 x 4; an image of 100 x 50 then needs a range of 128 x 52.
        while (bx > 1 && most % bx != 0)
            bx--;
        block_x[i] = bx;
        block_y[i] = most / bx;
    }
    *global_x = round_up(width, block_x[i]);
    *global_y = round_up(height, block_y[i]);
}

bool c_bdd_img_opencl::update_kernels_gl(INT32)
{
    // Kernels over GL-shared textures need a device and a context that share
    // GL; without them (PoCL on the CPU) no kernel runs and the destination
    // stays as it is. The user is told once, then the repeats are counted.
    if (cl == nullptr || !cl->device_shares_gl || !cl->context_shares_gl) {
        bdd_img_error(this, GL_KERNELS,
                      "%s() : device \"%s\" does not share GL textures : no kernel runs with use_gl_texture",
                      GL_KERNELS, device_name.c_str());
        // False counts as a kernel that didn't run, so do_process leaves the destination
        // unwritten.
        return false;
    }
    // With sharing, the two images would be made from the source and
    // destination textures; nothing makes them yet, so nothing runs.
    return tmp_data != nullptr && gl_image_a() != nullptr && gl_image_b() != nullptr && false;
}

bool c_bdd_img_opencl::update_kernels(INT32 i)
{
    if (use_gl_texture)
        return update_kernels_gl(i);
    if (tmp_data == nullptr || input_buffer() == nullptr || output_buffer() == nullptr)
        return false;
    // Only the first kernel of a run uploads the image; the later ones must work on the result
    // before them, which a second upload would overwrite.
    if (!src_uploaded) {
        c_img_2d* source = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(image_src));
        // The slot is read afresh, and an image whose size no longer matches the one taken by
        // alloc_data is refused.
        if (source == nullptr || source->data == nullptr || source->width != width || source->height != height) {
            print_error("%s() : no image src at bind %d", KERNELS, image_src);
            return false;
        }
        if (!rows_in(source, tmp_data, pitch, rows)) {
            print_error("%s() : image src at bind %d is not RGBA Int8 nor RGB Int8", KERNELS, image_src);
            return false;
        }
        cl::Event event;
        if (!cl->buffer_write(input_buffer, buffer_bytes, tmp_data, &event))
            return false;
        const cl_int waited = event.wait();
        if (waited != CL_SUCCESS) {
            QVK_OPENCL::print_cl_error(KERNELS, "Event::wait() failed. (event[1])", waited);
            return false;
        }
        src_uploaded = true;
        // The fresh pixels are in input_buffer, so the first kernel has to read from there.
        ping_pong = false;
    }
    // The range is the layout shared by the chain, not this kernel's own rounded size. It must be
    // a multiple of the block in both directions, which do_process checks before the call.
    std::unique_ptr<QVK_OPENCL::cl_run> run =
        cl->kernel_get(kernel_name[i], cl::NDRange(static_cast<size_t>(pitch), static_cast<size_t>(rows)),
                       cl::NDRange(static_cast<size_t>(block_x[i]), static_cast<size_t>(block_y[i])));
    if (!run)
        return false;
    // ping_pong is true when output_buffer holds the newest pixels; the first argument is the
    // buffer read and the second the one written.
    cl::Event event = ping_pong ? (*run)(output_buffer, input_buffer, applied_param_01[i])
                                : (*run)(input_buffer, output_buffer, applied_param_01[i]);
    if (run->error != CL_SUCCESS) {
        QVK_OPENCL::print_cl_error(KERNELS, "enqueueNDRangeKernel", run->error);
        return false;
    }
    // The next kernel reads what this one writes, so it must have ended before the buffers change
    // places.
    const cl_int waited = event.wait();
    if (waited != CL_SUCCESS) {
        QVK_OPENCL::print_cl_error(KERNELS, "Event::wait() failed functor", waited);
        return false;
    }
    // Swapped only on success: after a failure the newest good pixels are still the input, and the
    // next kernel goes on from them.
    ping_pong = !ping_pong;
    return true;
}

void c_bdd_img_opencl::do_process()
{
    if (!data_ready) {
        ::print_error("%s() data not ready !!!", PROCESS);
        return;
    }
    // One layout for the chain: the widest rounded range of its kernels;
    // a kernel whose blocks do not tile that layout is left out.
    INT32 want_pitch = 0, want_rows = 0;
    INT32 global_x[KERNEL_NB] = {}, global_y[KERNEL_NB] = {};
    for (INT32 i = 0; i < KERNEL_NB; i++) {
        if (!kernel_active[i] || !kernel_loaded[i])
            continue;
        // Also leaves block_x and block_y at 1 or more, which the remainder test in the second
        // loop relies on.
        work_size(i, &global_x[i], &global_y[i]);
        want_pitch = std::max(want_pitch, global_x[i]);
        want_rows = std::max(want_rows, global_y[i]);
    }
    // No kernel is both active and loaded, so the destination keeps its pixels.
    if (want_pitch == 0)
        return;
    if (!layout(want_pitch, want_rows))
        return;
    // Each run starts from the source image, not from the result of the run before.
    src_uploaded = false;
    bool ran = false;
    for (INT32 i = 0; i < KERNEL_NB; i++) {
        if (!kernel_active[i] || !kernel_loaded[i])
            continue;
        // Blocks 64 and 48 wide on an image 100 wide ask for 128 and 144. The layout takes 144,
        // which 64 doesn't divide, so the first of the two is left out.
        if (pitch % block_x[i] != 0 || rows % block_y[i] != 0) {
            print_error("%s() kernel %d : blocks %d x %d do not tile the %d x %d range", PROCESS, i + 1, block_x[i],
                        block_y[i], pitch, rows);
            continue;
        }
        // The call stands before the or, so a kernel runs even when an earlier one has already set
        // ran.
        ran = update_kernels(i) || ran;
    }
    cl->finish();
    if (!ran)
        return;
    // After one successful kernel ping_pong is true and the result is in output_buffer; after two
    // it is back in input_buffer. The host block has to be the one under the chosen buffer.
    const cl::Buffer& last = ping_pong ? output_buffer : input_buffer;
    UINT8* host = ping_pong ? output_data : tmp_data;
    cl::Event event;
    if (!cl->buffer_read(last, buffer_bytes, host, &event))
        return;
    // The copy below reads the host block, which holds the result only once the read has ended.
    const cl_int waited = event.wait();
    if (waited != CL_SUCCESS) {
        QVK_OPENCL::print_cl_error(PROCESS, "Event::wait() failed on read", waited);
        return;
    }
    c_img_2d* destination = bdd_img_bank->get_img(image_dst_base, qvk::RGBA_INT8, width, height, true, nullptr, PROCESS);
    if (destination == nullptr) {
        print_error("%s() : no image dst at bind %d", PROCESS, image_dst_base);
        return;
    }
    // The bank may round the destination up to powers of two: the result
    // lies at its top left, the rest is cleared.
    const INT32 w = std::min(width, destination->width), h = std::min(height, destination->height);
    const size_t stride = static_cast<size_t>(destination->stride);
    // The two row lengths differ, so rows are copied one by one. For a width of 100 and a
    // destination stride of 512, 400 bytes are copied and 112 cleared; rows from h onwards are
    // cleared whole.
    for (INT32 y = 0; y < destination->height; y++) {
        UINT8* to = destination->data + static_cast<size_t>(y) * stride;
        const size_t kept = y < h ? static_cast<size_t>(w) * 4 : 0;
        if (kept)
            std::memcpy(to, host + static_cast<size_t>(y) * static_cast<size_t>(pitch) * 4, kept);
        std::memset(to + kept, 0, stride - kept);
    }
    // The slot no longer shows what its file held, so the name goes. The stamp comes after the
    // pixels, once the new image is complete.
    destination->file_name.clear();
    destination->stamp();
    destination->no_data = 0;
}
