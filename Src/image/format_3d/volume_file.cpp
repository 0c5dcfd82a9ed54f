// Volume files: reading raw cubes, DirectDraw-surface volumes, VTK
// structured points and PVM volumes into a c_img_3d through its own
// whole-file reader (taken from a process-wide pool), and writing 8-bit
// volumes as binary VTK. Any thread for reading (an image's reader is used
// by that image alone; the pool has its own lock); writing on the saver's.
#include <cstring>
#include <mutex>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "files/file.h"
#include "files/file_io.h"
#include "files/vfile.h"
#include "image/format_3d/ddsbase.h"
#include "image/format_3d/volume_file.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/convert/img_rows.h"
#include "image/img_3d.h"
#include "image/img_file.h"

namespace {

// The pool of whole-file readers for volumes.
constexpr size_t READER_CREATED_MAX = 1024;
std::mutex pool_lock;
std::vector<c_file_io*>& pool_free = *new std::vector<c_file_io*>;
size_t pool_created = 0;

c_file_io* reader_take()
{
    std::lock_guard<std::mutex> hold(pool_lock);
    if (!pool_free.empty()) {
        c_file_io* r = pool_free.back();
        pool_free.pop_back();
        return r;
    }
    if (pool_created >= READER_CREATED_MAX)
        return nullptr;
    c_file_io* r = new (std::nothrow) c_file_io;
    if (r)
        pool_created++;
    return r;
}

// The extension after the last dot, when no separator follows it.
C_PCHAR extension_of(const char* name)
{
    const size_t n = std::strlen(name);
    for (size_t i = n; i-- > 0;) {
        if (name[i] == '.')
            return name + i + 1;
        if (name[i] == '/' || name[i] == '\\')
            return nullptr;
    }
    return nullptr;
}

bool same_extension(C_PCHAR extension, C_PCHAR lower)
{
    for (; *extension && *lower; extension++, lower++) {
        char c = *extension;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != *lower)
            return false;
    }
    return *extension == 0 && *lower == 0;
}

// Side and depth of a cube of n bytes.
void cube_of(UINT64 n, INT32& side, INT32& depth)
{
    side = (n & ~0xFFFFull) <= 16777216ull ? 256 : 512;
    depth = static_cast<INT32>(n / (static_cast<UINT64>(side) * side));
}

// Moves the cursor past the keyword (the scan of the VTK header).
bool find_keyword(c_file_io& r, C_PCHAR keyword)
{
    const size_t length = std::strlen(keyword);
    size_t matched = 0;
    while (r.cursor < r.end) {
        if (*r.cursor == keyword[matched]) {
            matched++;
            r.cursor++;
            if (matched == length)
                return true;
        } else {
            matched = 0;
            r.cursor++;
        }
    }
    return false;
}

}  // namespace

static void reader_release(c_img_3d* image)
{
    if (image == nullptr || image->file_reader == nullptr)
        return;
    c_file_io* r = static_cast<c_file_io*>(image->file_reader);
    image->file_reader = nullptr;
    std::lock_guard<std::mutex> hold(pool_lock);
    pool_free.push_back(r);
}

INT32 c_img_3d::read_from_existing_file(const o_str& given, INT32 flag)
{
    (void)flag;
    const o_str name(given);
    compressed = 0;
    compress_on_upload = 0;
    if (file_reader == nullptr)
        file_reader = reader_take();
    if (file_reader == nullptr) {
        print_error("%s() Can't allocate a c_file_io.", "c_img_3d::read_from_existing_file");
        return -1;
    }
    // Voxels viewed in the reader's buffer would not survive the next load.
    if (!data_owned)
        dealloc_data();
    c_file_io* r = static_cast<c_file_io*>(file_reader);
    if (r->read_file(name) != 0) {
        print_error("%s() can't read %s", "c_file_io::read_file", name.c_str());
        no_data = 1;
        reader_release(this);
        return 1029;
    }
    file_name = name;
    C_PCHAR extension = extension_of(name.c_str());
    if (extension && same_extension(extension, "vtk"))
        return read_vtk();
    if (extension && same_extension(extension, "pvm"))
        return read_pvm(name);
    if (extension && same_extension(extension, "dds"))
        return read_dds();
    return read_raw();
}

INT32 c_img_3d::read_raw()
{
    c_file_io* r = static_cast<c_file_io*>(file_reader);
    if (r == nullptr || r->cursor == nullptr)
        return -1;
    const UINT64 n = static_cast<UINT64>(r->end - r->cursor);
    INT32 side = 0;
    INT32 layers = 0;
    cube_of(n, side, layers);
    if (n > 0x7FFFFFFFull || n != static_cast<UINT64>(layers) * side * side) {
        print_error("%s() size %d don't fit dimensions %d x %d x %d.", "c_img_3d::read_raw", static_cast<INT32>(n),
                    side, side, layers);
        return -1;
    }
    init_from_mem(side, side, layers, r->cursor, static_cast<UINT32>(n));
    return 0;
}

INT32 c_img_3d::read_dds()
{
    c_file_io* r = static_cast<c_file_io*>(file_reader);
    if (r == nullptr || r->cursor == nullptr)
        return -1;
    const UINT64 n = static_cast<UINT64>(r->end - r->cursor) - 128;
    INT32 side = 0;
    INT32 layers = 0;
    cube_of(n, side, layers);
    if (n > 0x7FFFFFFFull || n != static_cast<UINT64>(layers) * side * side) {
        print_error("%s() size %d don't fit dimensions %d x %d x %d.", "c_img_3d::read_dds", static_cast<INT32>(n),
                    side, side, layers);
        return -1;
    }
    if (r->cursor + 128 <= r->end)
        r->cursor += 128;
    init_from_mem(side, side, layers, r->cursor, static_cast<UINT32>(n));
    return 0;
}

INT32 c_img_3d::read_vtk()
{
    static const C_PCHAR fn = "c_img_3d::read_vtk";
    c_file_io* r = static_cast<c_file_io*>(file_reader);
    if (r == nullptr || r->cursor == nullptr)
        return -1;
    if (!find_keyword(*r, "STRUCTURED_POINTS")) {
        print_error("%s() Can't find %s.", fn, "STRUCTURED_POINTS");
        return -1;
    }
    if (!find_keyword(*r, "DIMENSIONS")) {
        print_error("%s() Can't find %s.", fn, "DIMENSIONS");
        return -1;
    }
    INT32 w = 0;
    INT32 h = 0;
    INT32 d = 0;
    const bool read = r->read_int(w) && r->read_int(h) && r->read_int(d);
    // Each size is checked against the file before the next multiplies it.
    bool fits = read && w > 0 && h > 0 && d > 0;
    INT64 voxels = fits ? static_cast<INT64>(w) * h : 0;
    fits = fits && voxels <= r->length / d;
    voxels = fits ? voxels * d : 0;
    if (!fits || voxels > 0x7FFFFFFFll) {
        print_error("%s() DIMENSIONS %d x %d x %d don't fit the file of %lld bytes.", fn, w, h, d,
                    static_cast<long long>(r->length));
        return -1;
    }
    r->cursor = r->data + r->length - voxels;
    if (w % 4 == 0) {
        init_from_mem(w, h, d, r->cursor, static_cast<UINT32>(voxels));
        return 0;
    }
    // The file's rows are not padded: the volume gets a buffer of its own
    // with rows of the stride that uploads and readers expect.
    if (set_format_and_alloc(w, h, d, qvk::RED_INT8, fn) != 0 || data == nullptr) {
        print_error("%s() failed Allocating %d bytes for %s.", fn, static_cast<INT32>(voxels), file_name.c_str());
        return -1;
    }
    const INT64 rows = static_cast<INT64>(h) * d;
    for (INT64 row = 0; row < rows; row++)
        std::memcpy(data + row * stride, r->cursor + row * w, static_cast<size_t>(w));
    stamp();
    no_data = 0;
    return 0;
}

INT32 c_img_3d::read_pvm(const o_str& name)
{
    static const C_PCHAR fn = "c_img_3d::read_pvm";
    c_file_io* r = static_cast<c_file_io*>(file_reader);
    UINT32 w = 0;
    UINT32 h = 0;
    UINT32 d = 0;
    UINT32 components = 0;
    // The content the file service loaded (a virtual file included).
    UINT8* volume = r && r->data ? readPVMmemory(reinterpret_cast<const UINT8*>(r->data),
                                                  static_cast<UINT64>(r->length), &w, &h, &d, &components)
                                  : nullptr;
    if (volume == nullptr) {
        print_error("%s() failed using readPVMvolume on %s.", fn, name.c_str());
        return -1;
    }
    qvk::PIXEL_FORMAT pixel_format = qvk::RGB_INT8;
    if (components != 3)
        pixel_format = qvk::c_pixel_format::make_format_from_channel_type(
            1, components == 1 ? PIXEL_TYPE::UINT_8 : PIXEL_TYPE::UINT_16, 0);
    set_format_and_alloc(static_cast<INT32>(w), static_cast<INT32>(h), static_cast<INT32>(d), pixel_format, fn);
    const UINT64 bytes = static_cast<UINT64>(w) * h * d * components;
    const UINT64 rows = static_cast<UINT64>(h) * d;
    // Each row goes to its place in the padded buffer; a row of four or
    // more components keeps what the 16-bit format's voxels hold.
    const UINT64 source_row = static_cast<UINT64>(w) * components;
    const UINT64 row_bytes = source_row < static_cast<UINT64>(stride) ? source_row : static_cast<UINT64>(stride);
    if (data != nullptr && is_valid(fn) && static_cast<UINT64>(stride) * rows <= data_size) {
        for (UINT64 r = 0; r < rows; r++)
            std::memcpy(data + r * stride, volume + r * source_row, row_bytes);
        mem::free(volume, fn);
        stamp();
        no_data = 0;
        return 0;
    }
    print_error("%s() failed Allocating %d bytes for %s.", fn, static_cast<INT32>(bytes), name.c_str());
    mem::free(volume, fn);
    return -1;
}

INT32 c_img_3d::write(const o_str& given)
{
    static const C_PCHAR fn = "c_img_3d::write";
    const UINT64 expected = img_bytes(stride, height);
    if (data_size != 0 && data_size < expected)
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu", fn,
                    data_size, static_cast<unsigned long long>(expected));
    if (data == nullptr || (data_size != 0 && data_size < expected)) {
        print_error("%s() data invalid", fn);
        print_error("IMG : Can't save because no data : %s", given.c_str());
        return 769;
    }
    o_str name(given);
    if (name.len == 0) {
        print_error("%s() try to save image 3d without a filename :", fn);
        print_error("\tsaving using \"%s\"", "QVK_NoName");
        name.set("QVK_NoName");
    }
    if (channel_type != PIXEL_TYPE::UINT_8 || format != qvk::RED_INT8) {
        if (channel_type == PIXEL_TYPE::UINT_8) {
            print_error("IMG : %s, Can't save this type of data.", pixel_format_get(format).name);
            print();
        }
        print_error("%s() : Can't write %s ", fn, name.c_str());
        return 773;
    }
    name.add(".");
    name.add("vtk");
    file_name = name;
    if (write_vtk(name) != 0) {
        print_error("%s() : Can't write %s ", fn, name.c_str());
        return 773;
    }
    stamp();
    no_data = 0;
    c_file::vfile_push_off();
    file_time = c_file::get_mdate(name.c_str());
    c_file::vfile_pop();
    return 0;
}

INT32 c_img_3d::write_vtk(const o_str& name)
{
    if (channel_type != PIXEL_TYPE::UINT_8 || data == nullptr) {
        print_error("Img 3d data for file %s unimplemented for now.", name.c_str());
        return 773;
    }
    // Rows go to the file without their padding, so that the voxel bytes
    // are exactly the POINT_DATA count; voxels viewed unpadded (as a VTK or
    // raw file holds them) are taken with their own row length.
    const UINT64 voxels = static_cast<UINT64>(width) * height * depth;
    const UINT64 padded = static_cast<UINT64>(stride) * height * depth;
    const UINT64 pitch = data_size >= padded ? static_cast<UINT64>(stride) : static_cast<UINT64>(width);
    if (static_cast<UINT64>(data_size) < pitch * height * depth) {
        print_error("Img 3d data for file %s unimplemented for now.", name.c_str());
        return 773;
    }
    FILE* file = c_file::FOPEN(name, "wb");
    if (file == nullptr) {
        print_error("Img 3d Can't open file %s for writing.", name.c_str());
        return 773;
    }
    char line[1024];
    bool ok = true;
    auto put = [&](const char* text) { ok = ok && std::fputs(text, file) >= 0; };
    put("# vtk DataFile Version 3.0\n");
    put("# vtk file saved by Quorvel\n");
    put("BINARY\n");
    put("DATASET STRUCTURED_POINTS\n");
    std::snprintf(line, sizeof line, "DIMENSIONS %d %d %d\n", width, height, depth);
    put(line);
    std::snprintf(line, sizeof line, "SPACING %f %f %f\n", 1.0, 1.0, 1.0);
    put(line);
    std::snprintf(line, sizeof line, "POINT_DATA %lld\n", static_cast<long long>(voxels));
    put(line);
    put("COLOR_SCALARS scalars 1\n");
    const UINT64 rows = static_cast<UINT64>(height) * depth;
    for (UINT64 row = 0; row < rows && ok; row++)
        ok = std::fwrite(data + row * pitch, 1, width, file) == static_cast<size_t>(width);
    c_file::FCLOSE(file);
    if (!ok) {
        print_error("Img 3d Can't open file %s for writing.", name.c_str());
        return 773;
    }
    print_good_news("Img 3d saved %s.", name.c_str());
    return 0;
}

c_img_3d* img_file_read_3d(c_img_3d* image, C_PCHAR name, UINT8 free_when_on_board, UINT8 cpu_keep)
{
    // The read is one profiling range, with the file's own inside it.
    img_range read_range("img_read");
    img_range file_range(name ? name : "");
    if (name == nullptr || name[0] == 0) {
        if (image)
            image->no_data = 1;
        return image;
    }
    c_file::vfile_push_off();
    const INT64 time = c_file::get_mdate(name);
    c_file::vfile_pop();
    // No such file (neither on disk nor in the bundle this thread reads):
    // said as missing media, and a given image goes unless its owner keeps
    // it.
    if (time == 0 && !(vfile_on && c_file::is_exist(name))) {
        img_say_missing(name);
        if (image != nullptr && !image->owner_keeps)
            delete image;
        return nullptr;
    }
    // The volume keeps its name relative to the default folder, as a 2D
    // image does: the same file is recognised whichever form is given.
    o_str stored_form;
    stored_form.set_fname_relative_to_default(name);
    if (image && (std::strcmp(image->file_name.c_str(), name) == 0 ||
                  std::strcmp(image->file_name.c_str(), stored_form.c_str()) == 0) &&
        image->file_name.len > 0 && image->file_time == time && time != 0 &&
        (!image->cpu_keep || image->data_size != 0))
        return image;
    const bool created = image == nullptr;
    if (created)
        image = new c_img_3d();
    INT32 result = 0;
    {
        c_img_lock hold(image);
        image->loading = 1;
        image->free_when_on_board = free_when_on_board && !cpu_keep ? 1 : 0;
        result = image->read_from_existing_file(o_str(name));
        if (cpu_keep)
            image->cpu_keep = 1;
        if (result != 0) {
            image->no_data = 1;
            print_error("%sIMG : Failed to read %s", img_read_place::head().c_str(), name);
        } else {
            image->file_name.set_fname_relative_to_default(name);
            image->file_time = time;
            image->stamp();
            image->no_data = 0;
        }
        image->loading = 0;
    }
    if (created && result != 0) {
        delete image;
        return nullptr;
    }
    return image;
}

void volume_files_plug()
{
    img_read_3d_reader = &img_file_read_3d;
    img_3d_reader_release = &reader_release;
}
