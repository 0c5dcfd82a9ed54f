// The video writer module: parameter table and binding, the capture step
// on the view thread and the encoding step on the compression thread.
#include "bdd/image/bdd_img_cv_mov_writer.h"

#include <cfloat>
#include <chrono>
#include <cmath>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <strings.h>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/image/cv_formats.h"
#include "bdd/image/cv_video_io.h"
#include "files/file.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

// The cv::VideoWriter (made by the video I/O module when the first movie is
// opened) and the header that hands it a frame.
struct c_bdd_img_cv_mov_writer::writer {
    const cv_video_io* io = nullptr;
    void* video = nullptr;
    cv::Mat header;
    cv::Mat scaled;  // a frame of another size, scaled to the file's

    ~writer()
    {
        if (video != nullptr)
            io->destroy(video);
    }
    bool is_opened() const { return video != nullptr && io->is_opened(video); }
};

namespace {

using namespace bdd_img_rows;

const char* const codec_names[] = {"dialog", "Uncompressed", "Y420", "Xvid", "MJPEG", "H264", "HuffYUV", "Flv"};

// Rows 27 to 38: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define WRITER_ROWS(R)                                                                          \
    R(&run, param_type::Bool, "run", 1, 0, 0, 1, nullptr)                                       \
    R(&writer_verbose, param_type::Bool, "verbose", 1, 0, 0, 1, nullptr)                        \
    R(&filename, param_type::File_name, "filename", 99, 0, 0, 0, nullptr)                       \
    R(&codec, param_type::Symbolic, "codec", 4, 1, 0, 7, codec_names)                           \
    R(&fps, param_type::Fp32, "fps", 30, 25, 0, LARGEST, nullptr)                               \
    R(&quality, param_type::Fp32, "quality", 75, 50, 0, 100, nullptr)                           \
    R(&flip_vertical, param_type::Bool, "flip_vertical", 1, 0, 0, 1, nullptr)                   \
    R(&flip_bgr, param_type::Bool, "flip_bgr", 1, 0, 0, 1, nullptr)                             \
    R(&frame_count, LOCKED_I32, "frame_count", 0, 0, I32_MIN, I32_MAX, nullptr)                 \
    R(&frame_dropped, LOCKED_I32, "frame_dropped", 0, 0, I32_MIN, I32_MAX, nullptr)             \
    R(&buffer_free_count, LOCKED_I32, "buffer_free_count", 0, 0, I32_MIN, I32_MAX, nullptr)     \
    R(&buffer_used_count, LOCKED_I32, "buffer_used_count", 0, 0, I32_MIN, I32_MAX, nullptr)

// The compression thread's longest sleep without a wake-up: it then looks
// at its own running flag (set off by the module's shutdown, which wakes it
// too).
constexpr INT64 IDLE_MS = 200;

INT64 steady_ticks()
{
    using ticks = std::chrono::duration<INT64, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_cv_mov_writer, c_bdd_img, "bdd_img_cv_writer", "Image OpenCV Video Writer",
                      "bdd_img_cv_writer", "sub_menu = \"Image\";")

// ------------------------------------------------------------- the thread

// The running flag is set before the thread starts, so that a module
// destroyed at once still stops it.
c_thread_compress::c_thread_compress(c_bdd_img_cv_mov_writer* owner) : c_thread("compress_thread_loop"), module(owner)
{
    running.store(1);
}

void c_thread_compress::run()
{
    if (module == nullptr)
        return;
    while (running.load() != 0 && !app_quitting.load()) {
        if (!module->update_async())
            module->wait_for_work(IDLE_MS);
    }
    module->close_file();
}

// ------------------------------------------------------------------ module

const c_param_def* c_bdd_img_cv_mov_writer::param_table()
{
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           WRITER_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "39 rows");
    return rows;
}

c_bdd_img_cv_mov_writer::c_bdd_img_cv_mov_writer(c_factory_base* factory)
    : c_bdd_img(factory), now_ticks(steady_ticks), w(std::make_unique<writer>())
{
    for (c_img_2d*& b : buffers) {
        b = new c_img_2d();
        free_pool.push_back(b);
    }
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_cv_mov_writer::~c_bdd_img_cv_mov_writer()
{
    running.store(false);
    shutdown_thread();
    close_file();
    for (c_img_2d*& b : buffers) {
        delete b;
        b = nullptr;
    }
    free_pool.clear();
    queue.clear();
}

void c_bdd_img_cv_mov_writer::shutdown_thread()
{
    if (shut)
        return;
    shut = true;
    if (compress_thread == nullptr)
        return;
    compress_thread->running.store(0);
    wake_encoder();
    compress_thread->resume();
    compress_thread->join();
    delete compress_thread;
    compress_thread = nullptr;
}

void c_bdd_img_cv_mov_writer::param_bind()
{
    c_param* header = get_param_header();
    INT32 index = attach_params(false, false);  // rows 0 to 26
    void* const storage[] = {
#define WRITER_STORAGE(storage, ...) storage,
        WRITER_ROWS(WRITER_STORAGE)
#undef WRITER_STORAGE
    };
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage)
        header[++index].value = s;
}

bool c_bdd_img_cv_mov_writer::codec_code(INT32 value, INT32* fourcc, C_PCHAR* extension)
{
    struct row {
        char c[4];
        C_PCHAR extension;
    };
    // Each row a code that FFmpeg's encoders have and that its container
    // takes as it is (a code the container names otherwise is swapped, with
    // a line on the terminal): Uncompressed is raw RGBA frames, Xvid and H264
    // the MPEG-4 part 2 and AVC codes of their containers, Flv the FLV
    // container's own number for its Sorenson H.263 codec (2); Microsoft RLE
    // and Flash Screen Video have no encoder for colour frames.
    static const row rows[] = {{{'R', 'G', 'B', 'A'}, "avi"}, {{'I', '4', '2', '0'}, "avi"},
                               {{'X', 'V', 'I', 'D'}, "mkv"}, {{'M', 'J', 'P', 'G'}, "avi"},
                               {{'a', 'v', 'c', '1'}, "mp4"}, {{'H', 'F', 'Y', 'U'}, "avi"},
                               {{'\2', '\0', '\0', '\0'}, "flv"}};
    if (value < CODEC_UNCOMPRESSED || value > CODEC_FLV)
        return false;
    const row& r = rows[value - 1];
    *fourcc = cv_video_fourcc(r.c[0], r.c[1], r.c[2], r.c[3]);
    *extension = r.extension;
    return true;
}

void c_bdd_img_cv_mov_writer::wake_encoder()
{
    std::lock_guard<std::mutex> hold(wake_mutex);
    wake_pending = true;
    wake.notify_one();
}

void c_bdd_img_cv_mov_writer::wait_for_work(INT64 milliseconds)
{
    std::unique_lock<std::mutex> hold(wake_mutex);
    wake.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return wake_pending; });
    wake_pending = false;
}

void c_bdd_img_cv_mov_writer::publish_counts()
{
    frame_count = frames_written.load();
    frame_dropped = frames_dropped.load();
    {
        std::lock_guard<qvk::c_mutex> hold(free_mutex);
        buffer_free_count = static_cast<INT32>(free_pool.size());
    }
    std::lock_guard<qvk::c_mutex> hold(queue_mutex);
    buffer_used_count = static_cast<INT32>(queue.size());
}

void c_bdd_img_cv_mov_writer::update()
{
    const bool was = running.exchange(run);
    if (was != run)
        wake_encoder();
    // A new recording starts its own pacing.
    if (run && !was) {
        paced = false;
        recordings++;
    }
    if (!run) {
        publish_counts();
        return;
    }
    if (!update_img_src() || src_img == nullptr) {
        if (src_img == nullptr && !new_src)
            source = nullptr;
        publish_counts();
        return;
    }
    source = src_img;
    do_process();
}

void c_bdd_img_cv_mov_writer::do_process()
{
    if (source == nullptr || !source->is_valid("c_img_base::is_valid") || source->data == nullptr ||
        source->no_data != 0) {
        print_debug("%s() No src img", "c_bdd_img_cv_mov_writer::do_process");
    } else {
        const FLOAT64 now = static_cast<FLOAT64>(now_ticks());
        const FLOAT64 period = fps > 0.0f ? 1e7 / fps : static_cast<FLOAT64>(FLT_MAX);
        bool pool_empty = false;
        if (fps > 0.0f && (!paced || now >= next_capture)) {
            std::lock_guard<qvk::c_mutex> hold(free_mutex);
            pool_empty = free_pool.empty();
        }
        if (pool_empty) {
            // The image due now is lost; the next capture stands for its
            // period too.
            frames_dropped++;
        } else if (fps > 0.0f && (!paced || now >= next_capture)) {
            // The periods that went by since the capture that was due: the
            // frame stands for each of them.
            FLOAT64 periods = paced ? std::floor((now - next_capture) / period) + 1.0 : 1.0;
            if (periods * period > REPEAT_SECONDS_MAX * 1e7) {
                periods = 1.0;
                paced = false;
            }
            next_capture = paced ? next_capture + periods * period : now + period;
            paced = true;
            c_img_2d* frame = nullptr;
            {
                std::lock_guard<qvk::c_mutex> hold(free_mutex);
                frame = free_pool.front();
                free_pool.pop_front();
            }
            qvk::PIXEL_FORMAT from = source->format;
            if (flip_bgr) {
                const qvk::PIXEL_FORMAT twin = pixel_format_get(from).swapped_format;
                if (twin != qvk::UNKNOWN)
                    from = twin;
            }
            frame->init_from_buffer(source->data, source->stride, from, qvk::BGR_INT8, source->width, source->height,
                                    !flip_vertical);
            {
                std::lock_guard<qvk::c_mutex> hold(queue_mutex);
                queue.push_back({frame, static_cast<INT32>(periods)});
            }
            wake_encoder();
        } else if (writer_verbose) {
            print_debug("%s() rendering faster than fps : Skipping frame", "c_bdd_img_cv_mov_writer::do_process");
        }
    }
    if (compress_thread == nullptr && !shut) {
        compress_thread = new c_thread_compress(this);
        compress_thread->begin(this);
    } else if (compress_thread != nullptr && compress_thread->suspended) {
        compress_thread->resume();
    }
    publish_counts();
}

bool c_bdd_img_cv_mov_writer::update_async()
{
    bool worked = false;
    for (;;) {
        if (encoder_hold.load())
            return worked;
        queued_frame entry;
        {
            std::lock_guard<qvk::c_mutex> hold(queue_mutex);
            if (queue.empty())
                break;
            entry = queue.front();
            queue.pop_front();
        }
        c_img_2d* const frame = entry.frame;
        worked = true;
        INT32 written = 0;
        if (running.load()) {
            try {
                w->header = cv::Mat(frame->height, frame->width, cv_type_from_pixel_format(frame->format),
                                    frame->data, static_cast<size_t>(frame->stride));
                bool tried = true;
                if (!opened && !w->is_opened())
                    open_file(frame, &tried);
                if (opened && w->is_opened()) {
                    // The file keeps the size it was opened with.
                    const cv::Mat* out = &w->header;
                    if (frame->width != opened_width || frame->height != opened_height) {
                        cv::resize(w->header, w->scaled, cv::Size(opened_width, opened_height), 0, 0,
                                   cv::INTER_AREA);
                        out = &w->scaled;
                    }
                    // Counted as each copy is written, so that the count
                    // read while a long run of copies goes on is the file's.
                    for (; written < entry.copies; written++) {
                        w->io->write(w->video, *out);
                        frames_written++;
                    }
                } else if (tried) {
                    // Said once for the failure of this object, however
                    // many frames (and attempts) it lasts.
                    bdd_img_error(this, "c_bdd_img_cv_mov_writer::update_async", "Movie not opened in %s()",
                                  "c_bdd_img_cv_mov_writer::update_async");
                }
            } catch (const cv::Exception& e) {
                bdd_img_error(this, "c_bdd_img_cv_mov_writer::update_async", "Open CV Exception in %s(): %s",
                              "c_bdd_img_cv_mov_writer::update_async", e.what());
            }
        }
        frames_dropped += entry.copies - written;
        std::lock_guard<qvk::c_mutex> hold(free_mutex);
        free_pool.push_back(frame);
    }
    if (!running.load() && opened)
        close_file();
    return worked;
}

std::string c_bdd_img_cv_mov_writer::movie_file_name(const std::string& name, C_PCHAR extension)
{
    const std::string dot_extension = std::string(".") + extension;
    const size_t slash = name.rfind('/');
    const size_t stem_at = slash == std::string::npos ? 0 : slash + 1;
    const size_t last_part = name.size() - stem_at;
    const bool ends_in_it =
        last_part >= dot_extension.size() &&
        strcasecmp(name.c_str() + name.size() - dot_extension.size(), dot_extension.c_str()) == 0;
    if (last_part == 0 || (ends_in_it && last_part == dot_extension.size()))
        return "";
    return ends_in_it ? name : name + dot_extension;
}

bool c_bdd_img_cv_mov_writer::open_file(c_img_2d* frame, bool* tried)
{
    *tried = true;
    if (frame == nullptr) {
        print_error("No source to open video file");
        return false;
    }
    const std::string given = filename.c_str();
    INT32 code = 0;
    C_PCHAR extension = nullptr;
    const bool known = codec_code(codec, &code, &extension);
    const std::string name = known ? movie_file_name(given, extension) : given;
    const size_t slash = given.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : given.substr(0, slash);
    // The name as given and the codec stand for the name opened.
    const open_attempt attempt{given, codec, fps, frame->width, frame->height, c_file::stamp_of(folder.c_str()),
                               recordings.load()};
    if (open_failed && attempt == failed_attempt) {
        *tried = false;
        return false;
    }
    frames_dropped.store(0);
    frames_written.store(0);
    if (!open_file_now(frame, known, code, name)) {
        failed_attempt = attempt;
        open_failed = true;
        return false;
    }
    open_failed = false;
    return true;
}

bool c_bdd_img_cv_mov_writer::open_file_now(c_img_2d* frame, bool known, INT32 code, const std::string& name)
{
    if (!known) {
        bdd_img_error(this, "c_bdd_img_cv_mov_writer::open_file", "Unsupported codec : %s",
                      codec >= 0 && codec <= CODEC_FLV ? codec_names[codec] : "?");
        return false;
    }
    if (name.empty()) {
        bdd_img_error(this, "c_bdd_img_cv_mov_writer::open_file", "No file name before the extension : \"%s\"",
                      filename.c_str());
        return false;
    }
    if (w->video == nullptr) {
        std::string why;
        w->io = cv_video_io_get(&why);
        if (w->io == nullptr) {
            bdd_img_error(this, "c_bdd_img_cv_mov_writer::open_file module", "No video writer: %s", why.c_str());
            return false;
        }
        w->video = w->io->create();
    }
    if (!w->io->open(w->video, name.c_str(), code, fps, frame->width, frame->height)) {
        // A folder that is not there is told as such; any other refusal in
        // the writer's own words.
        const size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
        if (!c_file::is_dir(folder.c_str()))
            bdd_img_error(this, "c_bdd_img_cv_mov_writer::open_file",
                          "Oops not opening : the folder %s does not exist : %s", folder.c_str(), name.c_str());
        else
            bdd_img_error(this, "c_bdd_img_cv_mov_writer::open_file",
                          "Oops not opening : could be a bad file name (seem to need .avi too) : %s", name.c_str());
    }
    if (!w->is_opened())
        return false;
    w->io->set_quality(w->video, quality);
    opened_width = frame->width;
    opened_height = frame->height;
    file_opened.set(name.c_str());
    opened = true;
    return true;
}

void c_bdd_img_cv_mov_writer::close_file()
{
    if (opened && w->is_opened())
        w->io->release(w->video);
    opened = false;
}
