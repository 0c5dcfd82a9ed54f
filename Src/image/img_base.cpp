// c_img_base: the header and CPU storage shared by 2D and 3D images (size,
// format, pixels, compressed copy). A thread that fills or uploads an image
// holds the image's mutex; the destructor waits for another holder.
#include "image/img_base.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "base/mem.h"
#include "base/print.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_master.h"

namespace {

constexpr UINT64 DATA_ALIGNMENT = 1024;

// The holds' counts and the owners' marks of every image; never destroyed,
// since a hold of a file's scope lets go after the statics' end.
std::mutex& holds_mutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Deletes an image that nobody holds any more, once an upload or a read
// still working on it lets go of its lock.
void delete_let_go(c_img_base* image)
{
    image->lock();
    image->unlock();
    delete image;
}

}  // namespace

// ---------------------------------------------------------------- holds

void c_img_base::hold(c_img_base* image)
{
    if (image == nullptr)
        return;
    std::lock_guard<std::mutex> guard(holds_mutex());
    image->hold_nb_++;
}

void c_img_base::let_go(c_img_base* image)
{
    if (image == nullptr)
        return;
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(holds_mutex());
        if (image->hold_nb_ > 0)
            image->hold_nb_--;
        last = image->hold_nb_ == 0 && image->owner_let_go_;
    }
    if (last)
        delete_let_go(image);
}

bool c_img_base::owner_lets_go(c_img_base* image)
{
    if (image == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(holds_mutex());
    if (image->hold_nb_ == 0)
        return true;
    image->owner_let_go_ = true;
    return false;
}

INT32 c_img_base::holds_of(const c_img_base* image)
{
    if (image == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(holds_mutex());
    return image->hold_nb_;
}

c_img_base::c_img_base()
{
    id_unique::positif_32(&unique_id);
}

c_img_base::~c_img_base()
{
    if (locked) {
        if (lock_owner == std::this_thread::get_id()) {
            locked = 0;
            mutex.unlock();
        } else {
            // Another thread works on the pixels: wait for it to let go
            // rather than free them, or release its lock, under it.
            print_error("%s() image %s is locked by another thread: waiting for it", "c_img_base::~c_img_base",
                        file_name.c_str());
            mutex.lock();
            locked = 0;
            mutex.unlock();
        }
    }
    if (data_owned && data)
        mem::free_aligned(data, "c_img_base::~c_img_base");
    data = nullptr;
    if (compressed_data)
        mem::free(compressed_data, "c_img_base::~c_img_base");
    compressed_data = nullptr;
}

void c_img_base::print()
{
    print_good_news("\t%ldx%ld, %ld Channels, %ld BytePerPixel.", static_cast<long>(width), static_cast<long>(height),
                    static_cast<long>(channel_nb), static_cast<long>(bytes_per_pixel));
}

void c_img_base::stamp()
{
    changed = 1;
    id_unique::positif_32(&unique_id);
}

void c_img_base::lock()
{
    mutex.lock();
    lock_owner = std::this_thread::get_id();
    locked = 1;
}

bool c_img_base::try_lock()
{
    if (!mutex.try_lock())
        return false;
    lock_owner = std::this_thread::get_id();
    locked = 1;
    return true;
}

void c_img_base::unlock()
{
    locked = 0;
    lock_owner = std::thread::id();
    mutex.unlock();
}

void c_img_base::report_channel_nb(C_PCHAR caller, INT32 nb)
{
    if (!img_unimplemented_verbose())
        return;
    debug_break_if(img_unimplemented_break(), "%s() not implemented with this channel nb %d", caller, nb);
    print();
}

void c_img_base::report_type(C_PCHAR caller)
{
    if (!img_unimplemented_verbose())
        return;
    debug_break_if(img_unimplemented_break(), "%s() not implemented with this type %s", caller,
                   get_pixel_type_name(pixel_format_get(format).channel_type));
    print();
}

void c_img_base::report_format(C_PCHAR caller)
{
    if (!img_unimplemented_verbose())
        return;
    debug_break_if(img_unimplemented_break(), "%s() not implemented with this format %s", caller,
                   pixel_format_get(format).name);
    print();
}

void c_img_base::report_no_data(C_PCHAR caller, C_PCHAR what)
{
    if (!img_unimplemented_verbose())
        return;
    debug_break_if(img_unimplemented_break(),
                   "%s() No %s image data, wrong format (see below) or check image_free_when_on_board eventually",
                   caller, what);
    print();
}

INT32 c_img_base::alloc_data(c_img_base* image, UINT32 size, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag)
{
    if (image == nullptr) {
        print_debug("%s() : try to alloc data for NULL image", "c_img_base::alloc_data");
        return 768;
    }
    return image->alloc_data(size, pixel_format, tag);
}

INT32 c_img_base::alloc_data(UINT32 size, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag)
{
    if (size == 0) {
        print_debug("%s() : can't alloc 0 bytes, didn't even try.", "c_img_base::alloc_data");
        return 770;
    }
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    if (entry.preferred_format == qvk::UNKNOWN) {
        print_debug("%s() : don't support %s, didn't even try.", "c_img_base::alloc_data", entry.name);
        return 770;
    }
    if (alloc_size >= size) {
        data_size = size;
        return 0;
    }
    if (!data_owned) {
        data = nullptr;
        alloc_size = 0;
        data_size = 0;
        no_data = 1;
        data_owned = 1;
    }
    bool had = data != nullptr;
    void* block = mem::realloc_aligned(data, size, DATA_ALIGNMENT, tag);
    if (block == nullptr) {
        print_debug("%s() : can't %s requested memory, please free some", "c_img_base::alloc_data",
                    had ? "realloc" : "alloc");
        // The old block is released by a failed reallocation only when the
        // memory layer says so; keep nothing that may be stale.
        if (had)
            mem::free_aligned(data, tag);
        data = nullptr;
        alloc_size = 0;
        data_size = 0;
        no_data = 1;
        return 770;
    }
    data = static_cast<UINT8*>(block);
    // New pixels start cleared: what the allocator hands over (the tail
    // past the bytes kept by a growth) is never shown.
    const UINT32 kept = had ? alloc_size : 0;
    std::memset(data + kept, 0, size - kept);
    data_size = alloc_size = size;
    stamp();
    no_data = 0;
    return 0;
}

void c_img_base::dealloc_data()
{
    if (data_owned && data)
        mem::free_aligned(data, "c_img_base::dealloc_data");
    data = nullptr;
    alloc_size = 0;
    data_size = 0;
    data_owned = 1;
    no_data = 1;
    dealloc_data_compressed();
}

bool c_img_base::exchange_pixels(c_img_base& other)
{
    if (&other == this || !data_owned || !other.data_owned || data == nullptr || other.data == nullptr)
        return false;
    if (width != other.width || height != other.height || bytes_per_pixel != other.bytes_per_pixel ||
        stride != other.stride || data_size != other.data_size || alloc_size < data_size ||
        other.alloc_size < other.data_size)
        return false;
    if (compressed_data != nullptr || other.compressed_data != nullptr)
        return false;
    std::swap(data, other.data);
    std::swap(alloc_size, other.alloc_size);
    stamp();
    no_data = 0;
    return true;
}

void c_img_base::attach_data(void* pointer, UINT32 size, bool owned)
{
    stamp();
    no_data = 0;
    if (data_owned && data)
        mem::free_aligned(data, "c_img_base::attach_data");
    data = nullptr;
    alloc_size = 0;
    dealloc_data_compressed();
    data = static_cast<UINT8*>(pointer);
    data_owned = owned ? 1 : 0;
    data_size = size;
    alloc_size = 0;
    compressed = 0;
    compressed_size = 0;
    no_data = 0;
}

void c_img_base::alloc_data_compressed(UINT32 size, INT32 gl_format)
{
    if (compressed_data)
        mem::free(compressed_data, "c_img_base::alloc_data_compressed");
    compressed_data = nullptr;
    compressed = 0;
    compressed_size = 0;
    if (size == 0 || gl_format <= 0)
        return;
    compressed_data = static_cast<UINT8*>(mem::malloc(size, "Compressed data"));
    if (compressed_data == nullptr) {
        print_error("Can't allocate compressed data");
        return;
    }
    compressed = 1;
    compressed_format = gl_format;
    compressed_size = size;
}

void c_img_base::dealloc_data_compressed()
{
    if (compressed_data)
        mem::free(compressed_data, "c_img_base::dealloc_data_compressed");
    compressed_data = nullptr;
    compressed = 0;
    compressed_size = 0;
}

void c_img_base::reset_upload_state()
{
    file_time = 0;
    gpu_upload = 1;
    cpu_keep = 0;
    compress_on_upload = 0;
    no_data = 1;
}

bool c_img_base::set_header(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format)
{
    if (new_width == width && new_height == height && pixel_format == format)
        return false;
    width = new_width;
    height = new_height;
    format = pixel_format;
    inv_width = new_width > 0 ? static_cast<FLOAT32>(1.0 / new_width) : 0.0f;
    inv_height = new_height > 0 ? static_cast<FLOAT32>(1.0 / new_height) : 0.0f;
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    channel_type = entry.channel_type;
    channel_nb = entry.channel_nb;
    bytes_per_pixel = entry.bits_per_pixel / 8;
    reset_upload_state();
    stride = row_stride(new_width, pixel_format);
    return true;
}

bool c_img_base::is_valid(C_PCHAR caller) const
{
    // An image without pixels (none held, or no size) has nothing to read:
    // not valid, and nothing said, so that a reader asking at the read
    // gives its own default.
    if (data == nullptr || width <= 0 || height <= 0)
        return false;
    // In 64 bits: a large stride times height does not wrap to a small need.
    const UINT64 expected = static_cast<UINT64>(stride > 0 ? stride : 0) * static_cast<UINT64>(height > 0 ? height : 0);
    if (data_size == 0 || data_size >= expected)
        return true;
    debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu",
                caller, data_size, static_cast<unsigned long long>(expected));
    return false;
}

c_img_base* c_img_base::reread(c_img_base* image)
{
    if (image == nullptr) {
        print_error("%s() : Can't with non existent image", "c_img_base::reread");
        return nullptr;
    }
    // The reader may replace the name it is given: read from a copy.
    o_str name(image->file_name);
    if (c_img_2d* image_2d = dynamic_cast<c_img_2d*>(image))
        return img_read_2d(image_2d, name.c_str());
    if (c_img_3d* image_3d = dynamic_cast<c_img_3d*>(image))
        return img_read_3d(image_3d, name.c_str());
    return nullptr;
}

INT32 c_img_base::row_stride_bpp(INT32 width_px, INT32 bits_per_pixel)
{
    // In 64 bits; a row that a 32-bit stride cannot hold (a width a script
    // gives, -2^31 or 2^31 - 1 pixels) has stride 0, which no image allocates.
    const INT64 stride = ((static_cast<INT64>(width_px) * bits_per_pixel) / 8 + 3) & ~INT64{3};
    return stride < INT32_MIN || stride > INT32_MAX ? 0 : static_cast<INT32>(stride);
}

INT32 c_img_base::row_stride(INT32 width_px, INT32 pixel_format)
{
    return row_stride_bpp(width_px, pixel_format_get(pixel_format).bits_per_pixel);
}

INT32 c_img_base::image_size(INT32 width_px, INT32 height_px, INT32 pixel_format)
{
    INT32 size = 0;
    return __builtin_mul_overflow(row_stride(width_px, pixel_format), height_px, &size) ? 0 : size;
}

INT32 c_img_base::volume_size(INT32 width_px, INT32 height_px, INT32 depth_px, INT32 pixel_format)
{
    INT32 size = 0;
    if (__builtin_mul_overflow(row_stride(width_px, pixel_format), height_px, &size) ||
        __builtin_mul_overflow(size, depth_px, &size))
        return 0;
    return size;
}

c_img_lock::c_img_lock(c_img_base* image) : image_(image)
{
    if (image_)
        image_->lock();
}

c_img_lock::~c_img_lock()
{
    if (image_)
        image_->unlock();
}
