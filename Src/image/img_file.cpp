// Reading and writing image files by extension: the type of an extension,
// c_img_2d::read / write and their library paths, the 2D file reader behind
// img_read_2d and the start of the image libraries.
// Reads and writes run on any thread (each on its own image); start-up on
// the view thread.
#include "image/img_file.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "base/mutex.h"
#include "base/print.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "gol/core/gol_settings.h"
#include "image/image_settings.h"
#include "image/convert/img_rows.h"
#include "image/img_2d.h"
#include "image/img_libs.h"
#include "image/img_master.h"
#include "image/img_picture_decode.h"
#include "image/img_tga.h"

namespace {

const char* const extensions[11] = {"tga", "png", "jpg", "tif", "exr", "yuv",
                                    "cpp", "dds", "qvktc", "sgi", "default"};

struct type_candidate {
    C_PCHAR text;
    INT32 type;
};
const type_candidate candidates[] = {{"tga", 0},   {"png", 1}, {"jpg", 2}, {"exr", 4}, {"dds", 7},  {"qvktc", 8},
                                     {"yuv", 5},   {"sgi", 9}, {"rgb", 9}, {"tif", 3}, {"tiff", 3}, {"cpp", 6}};

// The files whose read failed, each with the stamp it had then: the same
// file unchanged is not read again (nor said again) by any caller, so a
// bank slot naming it does not read it at every frame. Bounded: the oldest
// is forgotten first.
constexpr size_t FAILED_READS_MAX = 256;
struct failed_read_table {
    qvk::c_mutex mutex;
    std::deque<c_file::stamp> stamps;
};
failed_read_table& failed_reads()
{
    static failed_read_table table;
    return table;
}

bool read_failed_before(const c_file::stamp& now)
{
    failed_read_table& t = failed_reads();
    std::lock_guard<qvk::c_mutex> hold(t.mutex);
    for (const c_file::stamp& s : t.stamps)
        if (s == now)
            return true;
    return false;
}

// Notes the read's outcome; true when a failure is new (not noted already
// with the same stamp by a caller that read the file at the same time), the
// failure to be said then.
bool read_failure_note(const c_file::stamp& now, bool failed)
{
    failed_read_table& t = failed_reads();
    std::lock_guard<qvk::c_mutex> hold(t.mutex);
    bool known = false;
    for (auto it = t.stamps.begin(); it != t.stamps.end();) {
        if (it->name != now.name) {
            ++it;
            continue;
        }
        known = known || *it == now;
        it = t.stamps.erase(it);
    }
    if (!failed)
        return false;
    if (t.stamps.size() >= FAILED_READS_MAX)
        t.stamps.pop_front();
    t.stamps.push_back(now);
    return !known;
}

bool same_extension(C_PCHAR given, C_PCHAR candidate)
{
    for (;; given++, candidate++) {
        char g = *given;
        if (g >= 'A' && g <= 'Z')
            g = static_cast<char>(g - 'A' + 'a');
        if (g != *candidate)
            return false;
        if (g == 0)
            return true;
    }
}

// The characters after the last "." behind the last separator; null when
// there is none.
C_PCHAR extension_of(C_PCHAR name)
{
    C_PCHAR dot = nullptr;
    for (C_PCHAR p = name; *p; p++) {
        if (*p == '/' || *p == '\\')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return dot ? dot + 1 : nullptr;
}

// A file a read may take in place of the one asked (a rescaled copy, a
// compressed texture): while a bundle is read, one the bundle holds; else
// one on disk whose name does not end in ".nil".
bool exists(const o_str& name)
{
    return c_file::is_exist(name.c_str());
}

}  // namespace

INT32 img_get_file_type(C_PCHAR extension)
{
    if (extension == nullptr)
        return 10;
    for (const type_candidate& c : candidates)
        if (same_extension(extension, c.text))
            return c.type;
    return 10;
}

C_PCHAR img_file_extension(INT32 type)
{
    return (type >= 0 && type <= 10) ? extensions[type] : extensions[10];
}

namespace {

// Rescale on load, before the read: the smaller copy's name, and whether
// the read is to be rescaled (and the copy written).
struct rescale_plan {
    bool rescale = false;
    INT32 type = 10;
    std::string copy;  // the rescaled file's name, empty when not used
};

rescale_plan plan_rescale(const o_str& name, o_str& work)
{
    rescale_plan plan;
    c_img_master* master = c_img_master::instance;
    if (master == nullptr || !master->scale_on_load_active)
        return plan;
    C_PCHAR ext = extension_of(name.c_str());
    plan.type = img_get_file_type(ext);
    if (!(plan.type == 0 || plan.type == 1 || plan.type == 2 || plan.type == 4)) {
        print_debug("Format with extension \".%s\" not supported for rescaling on load", ext ? ext : "");
        return plan;
    }
    if (master->scale_on_load_path.len == 0)
        return plan;
    const std::string text(name.c_str());
    const size_t cut = text.find_last_of("/\\");
    std::string folder = (cut == std::string::npos || cut == 0) ? "" : text.substr(0, cut);
    std::string base = cut == std::string::npos ? text : text.substr(cut + 1);
    std::string sub(master->scale_on_load_path.c_str());
    if (sub.empty() || sub.back() != '/')
        sub += "/";
    plan.copy = folder + "/" + sub + base;
    const o_str copy(plan.copy.c_str());
    if (exists(copy)) {
        // A bundle's files carry no time: the bundle's copy is read as it is.
        if (!vfile_on && c_file::get_mdate(copy.c_str()) < c_file::get_mdate(name.c_str())) {
            print_debug("IMG : Recreate rescaled image %s", name.c_str());
            plan.rescale = true;
        } else {
            work = copy;
            print_debug("IMG : Loading rescaled image %s", work.c_str());
        }
    } else {
        plan.rescale = true;
    }
    return plan;
}

void apply_rescale(c_img_2d* image, const o_str& name, const rescale_plan& plan)
{
    c_img_master* master = c_img_master::instance;
    if (master == nullptr || !plan.rescale)
        return;
    if (master->scale_on_load_size_min > image->width && master->scale_on_load_size_min > image->height)
        return;
    if (image->rescale(master->scale_on_load_factor) != 0) {
        print_error("IMG : Failed to resize image on load %s", name.c_str());
        return;
    }
    if (!master->scale_on_load_save)
        return;
    std::string copy = plan.copy;
    const size_t sep = copy.find_last_of("/\\");
    const size_t dot = copy.find_last_of('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        copy.resize(dot);
    // The copy is written under its own name: the image keeps the requested one.
    const o_str kept(image->file_name);
    if (image->write(o_str(copy.c_str()), plan.type) == 0)
        print_debug("IMG : Rescaled image saved for %s", name.c_str());
    image->file_name = kept;
}

}  // namespace

INT32 c_img_2d::read(const o_str& name)
{
    o_str work(name);
    UINT8 compress_mark = 0;
    const rescale_plan plan = plan_rescale(name, work);
    if (GOL::texture_compression && GOL::texture_compression_can && c_img_master::instance &&
        c_img_master::instance->compress_read) {
        o_str candidate(work);
        candidate.add(".qvktc");
        if (exists(candidate))
            work = candidate;
        else
            compress_mark = 1;
    }
    C_PCHAR ext = extension_of(work.c_str());
    const INT32 type = img_get_file_type(ext);
    INT32 result = -1;
    if (ext == nullptr || type == 1 || type == 2 || type == 3 || type == 6 || type == 10) {
        result = read_with_library(work);
    } else if (type == 0) {
        const bool custom = c_img_master::instance ? c_img_master::instance->tga_read_custom : true;
        // The library reads the file only once its layout is checked: a file
        // that ends early is refused with the reader's own error.
        if (custom) {
            result = tga::read_file(this, work);
        } else {
            result = tga::check_file(this, work);
            if (result == 0)
                result = read_with_library(work, true);
        }
    } else if (type == 4) {
        result = read_exr(work.c_str());
    } else {
        FILE* file = c_file::FOPEN(work, "rb");
        if (file != nullptr) {
            if (type == 7)
                result = read_dds(file, work.c_str());
            else if (type == 8)
                result = read_qvktc(file, work.c_str());
            else if (type == 5)
                result = read_yuv(file);
            else if (type == 9)
                result = read_sgi(file, work.c_str());
            else
                print_error("IMG : no reader for %s in this version", work.c_str());
            c_file::FCLOSE(file);
        }
    }
    compress_on_upload = compress_mark;
    if (result == 0)
        apply_rescale(this, name, plan);
    return result;
}

INT32 c_img_2d::read_with_library(const o_str& name, bool as_tga)
{
    const INT32 library = img_library_in_use();
    if (library == 0)
        return img_gflsdk_usable() ? read_gflsdk(name.c_str()) : -1;
    if (library == 1)
        return img_freeimage_usable() ? read_freeimage(name.c_str(), as_tga) : -1;
    print_error("image Library %d not defined in this Quorvel version", library);
    return -1;
}

INT32 c_img_2d::write_with_library(C_PCHAR path, INT32 type, INT32 library)
{
    if (library == 0 && !img_gflsdk_usable())
        library = img_library_in_use();
    if (library == 0)
        return img_gflsdk_usable() ? img_gflsdk_write(this, path, type) : -1;
    if (library == 1)
        return img_freeimage_usable() ? img_freeimage_write(this, path, type) : -1;
    print_error("image Library %d not defined in this Quorvel version", library);
    return -1;
}

INT32 c_img_2d::write(const o_str& given_name, INT32 type)
{
    const UINT64 expected = img_bytes(stride, height);
    if (data_size != 0 && data_size < expected)
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu",
                    "c_img_2d::write", data_size, static_cast<unsigned long long>(expected));
    if (data == nullptr || data_size == 0 || data_size < expected) {
        print_error("%s() data invalid", "c_img_2d::write");
        print_error("IMG : Can't save because no data : %s", given_name.c_str());
        return 769;
    }
    o_str name(given_name);
    if (name.len == 0) {
        name.set("QVK_NoName");
        print_error("%s() try to save image without a filename :", "c_img_2d::write");
        print_error("\tsaving using \"%s\"", name.c_str());
    }
    if (type == 10)
        type = static_cast<INT32>(image_save_format);
    if (channel_type == PIXEL_TYPE::FP_16 || channel_type == PIXEL_TYPE::FP_32)
        type = 4;
    else if (format == qvk::YUV_422)
        type = 5;
    else if (image_save_format == 0 && channel_type == PIXEL_TYPE::UINT_16)
        type = 1;
    else if (type == 4)
        type = 1;
    o_str path(name);
    path.add(".");
    path.add(img_file_extension(type));
    if (type != 6)
        file_name = path;
    std::string text(path.c_str());
    const size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos && cut > 0) {
        o_str folder(text.substr(0, cut).c_str());
        if (!c_dir::is_exist(folder.c_str()) && c_dir::make(folder) != 0) {
            debug_break("%s() can't create dir %s", "c_img_2d::write", folder.c_str());
            print_error("%s() : Can't write %s ", "c_img_2d::write", path.c_str());
            return 773;
        }
    }
    if (type > 6 || type < 0) {
        print_error("IMG : Can't save this type of file : %s", path.c_str());
        print();
        print_error("%s() : Can't write %s ", "c_img_2d::write", path.c_str());
        return 773;
    }
    // The alpha rebuilt from the first channel goes to the file only: the
    // image in memory keeps its own alpha, and a copy is written.
    c_img_2d* copy = nullptr;
    c_img_2d* source = this;
    INT32 result = -1;
    if (image_save_compo_in_alpha && channel_nb == 4) {
        copy = new_like();
        if (copy && copy->copy_from_img(this, false, false)) {
            move_compo_to_alpha(copy);
            source = copy;
        } else {
            source = nullptr;
        }
    }
    if (source == nullptr)
        result = -1;
    else if (type == 0)
        result = source->write_tga(path.c_str(), image_save_compression > 0.5f,
                                   channel_nb == 1 || image_save_tga_grey);
    else if (type >= 1 && type <= 3)
        result = source->write_with_library(path.c_str(), type, img_lib_used);
    else if (type == 4)
        result = source->write_exr(path.c_str());
    else if (type == 5)
        result = source->write_yuv(path.c_str());
    else
        result = source->write_cpp(path.c_str());
    delete copy;
    if (result != 0) {
        print_error("%s() : Can't write %s ", "c_img_2d::write", path.c_str());
        return 773;
    }
    stamp();
    no_data = 0;
    c_file::vfile_push_off();
    file_time = c_file::get_mdate(path.c_str());
    c_file::vfile_pop();
    return 0;
}

c_img_2d* img_file_read_2d(c_img_2d* image, C_PCHAR name, UINT8 free_when_on_board, UINT8 cpu_keep,
                           UINT8 premultiply)
{
    // The read is one profiling range, with the file's own inside it.
    img_range read_range("img_read");
    img_range file_range(name ? name : "");
    if (name == nullptr || name[0] == 0) {
        if (image)
            image->no_data = 1;
        return image;
    }
    // The date of the file on disk, also while a bundle is being read.
    c_file::vfile_push_off();
    const INT64 time = c_file::get_mdate(name);
    c_file::vfile_pop();
    if (time == 0) {
        // Noted as a failed read of a file that is not there: said once, not
        // again at each read while it stays away; its note goes when the
        // file appears (its stamp then differs) and the read is tried.
        c_file::stamp missing;
        missing.name = name;
        if (read_failure_note(missing, true))
            img_say_missing(name);
        if (image != nullptr && !image->owner_keeps)
            delete image;
        return nullptr;
    }
    // The image keeps its name relative to the default folder: the same
    // file is recognised whichever form the caller gives.
    o_str stored_form;
    stored_form.set_fname_relative_to_default(name);
    if (image && (std::strcmp(image->file_name.c_str(), name) == 0 ||
                  std::strcmp(image->file_name.c_str(), stored_form.c_str()) == 0) &&
        image->file_name.len > 0 && image->file_time == time && (!image->cpu_keep || image->data_size != 0))
        return image;
    c_file::vfile_push_off();
    const c_file::stamp file_stamp = c_file::stamp_of(name);
    c_file::vfile_pop();
    if (read_failed_before(file_stamp)) {
        if (image)
            image->no_data = 1;
        return image;
    }
    const bool created = image == nullptr;
    if (created)
        image = new c_img_2d();
    INT32 result = 0;
    img_read_failure_take();
    {
        c_img_lock hold(image);
        image->loading = 1;
        if (free_when_on_board && !cpu_keep) {
            image->free_when_on_board = 1;
            result = image->read(o_str(name));
        } else {
            image->free_when_on_board = 0;
            result = image->read(o_str(name));
            if (cpu_keep)
                image->cpu_keep = 1;
        }
        if (result != 0) {
            image->no_data = 1;
            // One line: the script line that asked when a script did, the
            // file, why when the reader said it, and who asked.
            const std::string why = img_read_failure_take();
            C_PCHAR who = img_read_asker::current();
            if (read_failure_note(file_stamp, true)) {
                const std::string place = img_read_place::head();
                if (!why.empty() && who != nullptr)
                    print_error("%sIMG : Failed to read %s: %s (%s)", place.c_str(), name, why.c_str(), who);
                else if (!why.empty())
                    print_error("%sIMG : Failed to read %s: %s", place.c_str(), name, why.c_str());
                else if (who != nullptr)
                    print_error("%sIMG : Failed to read %s (%s)", place.c_str(), name, who);
                else
                    print_error("%sIMG : Failed to read %s", place.c_str(), name);
            }
        } else {
            if (premultiply && image->channel_nb == 4)
                c_img_2d::premultiply_alpha(image);
            image->file_name.set_fname_relative_to_default(name);
            image->file_time = time;
            image->stamp();
            image->no_data = 0;
        }
        image->loading = 0;
    }
    if (result == 0)
        read_failure_note(file_stamp, false);
    if (created && result != 0) {
        delete image;
        return nullptr;
    }
    return image;
}

void img_say_missing(C_PCHAR name)
{
    if (!verbose_image_missing)
        return;
    const std::string place = img_read_place::head();
    if (C_PCHAR who = img_read_asker::current())
        print_no_media("%sIMG : Can't find image : %s (%s)", place.c_str(), name, who);
    else
        print_no_media("%sIMG : Can't find image : %s", place.c_str(), name);
}

void img_libs_init()
{
    print_debug("%s() Begin", "img_libs_init");
    img_freeimage_start();
    img_gflsdk_init();
    img_read_2d_reader = &img_file_read_2d;
    print_debug("%s() Done", "img_libs_init");
}

void image_library_report()
{
    if (!img_lib_print_format_trig)
        return;
    img_lib_print_format_trig = false;
    if (img_lib_used == 0)
        img_gflsdk_list_formats();
    else if (img_lib_used == 1)
        img_freeimage_list_formats();
    else
        print_error("image Library %d not defined in this Quorvel version", img_lib_used);
}
