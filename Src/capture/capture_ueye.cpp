// The uEye capture kind: open, close, run and stop, the capture thread, AVI
// recording and the camera count. The settings layer is in
// capture_ueye_settings.cpp. View thread, but for capture_thread.
#include "capture/capture_ueye.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/print.h"
#include "base/thread.h"
#include "capture/ueye_dll.h"
#include "capture/ueye_ui.h"
#include "gol/tex/pixel_format.h"

namespace {

// Opens one uEye camera, points the library at a single image buffer and runs a thread that passes
// that buffer to the frame stream each time the frame event fires. Opening fixes size and colour
// mode first, then allocates the buffer, then starts the thread; closing undoes this in reverse,
// and the thread must be joined before the buffer and the camera handle go. Running and stopping
// only switch the live video, so the thread outlives a stop and waits idly. The two threads share
// the run switch, the recording flag and the AVI counters as atomics, while the end of the thread
// is signalled under a mutex. Live captures are kept in a list so that the library's release can
// close them.
constexpr INT32 IS_SUCCESS = 0;
constexpr INT32 IS_FIRMWARE_UPLOAD_NEEDED = 184;
// Added to the handle passed to is_InitCamera, which is how the second attempt in open_specific
// permits the upload.
constexpr UINT32 IS_ALLOW_FIRMWARE_UPLOAD = 0x10000;
// Upload time announced when is_GetDuration leaves its output untouched: 25000 / 1000 gives "about
// 25 seconds".
constexpr INT32 DURATION_DEFAULT_MS = 25000;
// Records the SDK fills: room beyond the bytes read.
constexpr size_t SENSOR_RECORD_SIZE = 512;
// Stride of the records in the camera list; do_enum finds record i at 4 + 112 * i, after the
// 4-byte count.
constexpr INT32 CAMERA_RECORD_BYTES = 112;
// A camera list longer than this is not believed.
constexpr INT32 CAMERA_LIST_MAX = 256;

INT32 int_at(const UINT8* record, size_t offset)
{
    // Copied with memcpy because the record is a plain byte buffer, so reading it through an INT32
    // pointer would break the aliasing rules. The caller keeps offset + 4 within the record.
    INT32 v = 0;
    std::memcpy(&v, record + offset, sizeof(v));
    return v;
}

// The text at an offset of a record, at most `room` bytes, always ended.
std::string text_at(const UINT8* record, size_t offset, size_t room)
{
    const char* p = reinterpret_cast<const char*>(record + offset);
    return std::string(p, strnlen(p, room));
}

// Indexed by the settings object's pixel_format option, so the order is part of the contract.
// Options 0 and 1 share a pixel format but differ in SDK mode (11 and 6).
const ueye_color_mode color_modes[] = {
    {11, qvk::RED_INT8}, {6, qvk::RED_INT8},    {129, qvk::BGR_INT8},
    {1, qvk::RGB_INT8},  {128, qvk::BGRA_INT8}, {0, qvk::RGBA_INT8},
};

// Every live uEye capture, so that the library's release closes their
// cameras first (their thread calls into the library).
std::vector<c_capture_ueye*>& live_captures()
{
    // A function-local static is built on first use, so a capture constructed during static
    // initialization still finds a valid list.
    static std::vector<c_capture_ueye*> list;
    return list;
}

}  // namespace

void ueye_close_all_captures()
{
    // close_specific leaves the list alone, so the iteration stays valid. Captures remain listed
    // until destroyed, and one that is already closed returns at once.
    for (c_capture_ueye* capture : live_captures())
        capture->close_specific();
}

// Option 2 gives mode 129 with BGR_INT8; options -1 and 6 both fall outside the table and take the
// fallback.
ueye_color_mode ueye_color_mode_of(INT32 option)
{
    if (option < 0 || option >= static_cast<INT32>(std::size(color_modes)))
        return {11, qvk::UNKNOWN};
    return color_modes[option];
}

// The lowest set bit wins: value 6 has bits 2 and 4 set and gives index 2. Only the five lowest
// bits are tested, so 32 gives 6 just as 0 does.
INT32 ueye_color_model_index(INT32 value)
{
    for (INT32 i = 0; i < 5; i++)
        if (value & (1 << i))
            return i + 1;
    return 6;
}

INT32 ueye_color_model_value(INT32 index)
{
    // Index 4 gives 1 << 3 = 8. The round trip through ueye_color_model_index holds for 1 to 5
    // only; index 0 becomes value 1 and comes back as 1.
    return (index >= 1 && index <= 5) ? (1 << (index - 1)) : 1;
}

// The frame event, id 2, has no case here because capture_thread handles it before it would trace
// a name.
C_PCHAR ueye_event_name(INT32 id)
{
    switch (id) {
    case 3: return "IS_SET_EVENT_EXTTRIG";
    case 4: return "IS_SET_EVENT_VSYNC";
    case 5: return "IS_SET_EVENT_SEQ";
    case 8: return "IS_SET_EVENT_CAPTURE_STATUS";
    case 9: return "IS_SET_EVENT_DEVICE_RECONNECTED";
    case 10: return "IS_SET_EVENT_MEMORY_MODE_FINISH";
    case 18: return "IS_SET_EVENT_CONNECTIONSPEED_CHANGED";
    case 128: return "IS_SET_EVENT_REMOVE";
    case 129: return "IS_SET_EVENT_REMOVAL";
    case 130: return "IS_SET_EVENT_NEW_DEVICE";
    default: return "IS Unknown by this version of Quorvel";
    }
}

c_capture_ueye::c_capture_ueye()
{
    crossbar_name.set("None");
    _src_flip_vertical = true;
    // Registered from construction on, open or not; the destructor removes the pointer again, so
    // the list holds no dead captures.
    live_captures().push_back(this);
}

c_capture_ueye::~c_capture_ueye()
{
    close_specific();
    // close_specific returns early when nothing is open, so the thread is stopped here as well.
    // After a normal close this finds no thread and does nothing.
    stop_thread();
    std::vector<c_capture_ueye*>& list = live_captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

INT32 c_capture_ueye::get_device_nb()
{
    // Returns the stored count, without asking the library again as do_enum does.
    return ueye_camera_nb;
}

// ---------------------------------------------------------------- open

INT32 c_capture_ueye::open_specific(INT32, FLOAT32 frame_rate, const o_str*)
{
    // The settings object must be attached before opening, since the mode, size and area come from
    // it.
    if (b_open || ui == nullptr || !ueye_api_loaded)
        return -1;
    // Handle 0 asks the library for the first free camera; on success the call writes the real
    // handle back.
    camera = 0;
    INT32 status = UEYE(is_InitCamera, &camera, nullptr);
    if (status == IS_FIRMWARE_UPLOAD_NEEDED) {
        UINT32 duration = DURATION_DEFAULT_MS;
        UEYE(is_GetDuration, camera, 4u, &duration);
        ueye_print_error("This camera requires a new firmware. The upload will take about %d seconds. Please wait ...",
                         static_cast<INT32>(duration / 1000));
        camera += IS_ALLOW_FIRMWARE_UPLOAD;
        status = UEYE(is_InitCamera, &camera, nullptr);
    }
    if (status != IS_SUCCESS) {
        ueye_print_error("No camera could be opened : error %d", status);
        camera = 0;
        return -1;
    }
    INT32 format = 0;
    // The size comes from the sensor record (width at offset 36, height at 40) when this query
    // fails or reports a nonzero value, otherwise from the is_AOI query, which fills two INT32,
    // hence 8 bytes.
    if (UEYE(is_ImageFormat, camera, 4u, &format, 4u) != IS_SUCCESS || format != 0) {
        std::vector<UINT8> sensor(SENSOR_RECORD_SIZE, 0);
        UEYE(is_GetSensorInfo, camera, sensor.data());
        max_width = int_at(sensor.data(), 36);
        max_height = int_at(sensor.data(), 40);
    } else {
        INT32 size[2] = {0, 0};
        UEYE(is_AOI, camera, 6u, size, 8u);
        max_width = size[0];
        max_height = size[1];
    }
    // The thread is started only after the mode is set, because it reads image_mem without a lock
    // and must find the final pointer.
    if (set_video_mode(frame_rate) != IS_SUCCESS)
        ueye_print_error("Initializing the display mode failed");
    else
        init_events_and_thread();
    b_open = true;
    // Reads ranges and defaults now, so that apply_settings has limits and default values to work
    // with once the camera runs.
    read_camera_settings();
    return 0;
}

// Size and pixel format have to be settled before the allocation, which takes width, height and
// bits per pixel. The same values go to set_frame_format, so the stream's frame layout matches the
// buffer the library fills.
INT32 c_capture_ueye::set_video_mode(FLOAT32 frame_rate)
{
    UEYE(is_SetDisplayMode, camera, 1);
    const ueye_color_mode mode = ueye_color_mode_of(ui ? ui->pixel_format : 0);
    color_mode = mode.sdk_mode;
    double accepted = 0;
    INT32 status = UEYE(is_SetFrameRate, camera, static_cast<double>(frame_rate), &accepted);
    // With size_max set the whole area found at open is used and the offsets are zero; otherwise
    // the size and offsets of the settings object are taken as they are.
    if (ui != nullptr && !ui->size_max) {
        width = ui->size_x;
        height = ui->size_y;
        offset_x = ui->offset_x;
        offset_y = ui->offset_y;
    } else {
        width = max_width;
        height = max_height;
        offset_x = offset_y = 0;
    }
    set_frame_format(width, height, mode.pixel_format);
    const INT32 bits = pixel_format_get(mode.pixel_format).bits_per_pixel;
    if (UEYE(is_AllocImageMem, camera, width, height, bits, &image_mem, &mem_id) != IS_SUCCESS) {
        image_mem = nullptr;
        ueye_print_error("%s() Could not allocate image memory", "c_capture_ueye::set_video_mode");
    } else {
        status = UEYE(is_SetImageMem, camera, image_mem, mem_id);
    }
    if (status != IS_SUCCESS)
        return status;
    UEYE(is_SetColorMode, camera, color_mode);
    // Order is x, y, width, height; four INT32 make the 16 bytes passed.
    INT32 area[4] = {offset_x, offset_y, width, height};
    return UEYE(is_AOI, camera, 1u, area, 16u);
}

// Both event steps must succeed before the thread is created. A failure there returns with thread
// still null, so a later stop_thread has nothing to do.
bool c_capture_ueye::init_events_and_thread()
{
    event_ids[0] = EVENT_FRAME;
    event_nb = 1;
    for (INT32 i = 0; i < event_nb; i++) {
        // The Linux library signals its events itself; the wait goes
        // through is_WaitEvent, so no event object is handed over.
        if (UEYE(is_InitEvent, camera, nullptr, event_ids[i]) != IS_SUCCESS) {
            ueye_print_error("%s() could not init event %d", "c_capture_ueye::event_init", event_ids[i]);
            ueye_print_error("%s() could not init event %d", "c_capture_ueye::init_events_and_thread", i);
            return false;
        }
        if (UEYE(is_EnableEvent, camera, event_ids[i]) != IS_SUCCESS) {
            ueye_print_error("%s() could not enable event %d", "c_capture_ueye::event_enable", event_ids[i]);
            ueye_print_error("%s() could not init event %d", "c_capture_ueye::init_events_and_thread", i);
            return false;
        }
    }
    thread_say_begin("c_capture_ueye");
    {
        // Reset before the thread exists; done afterwards, it could overwrite the end mark of a
        // thread that had already finished.
        std::lock_guard<std::mutex> lock(ended_mutex_);
        thread_ended_ = false;
    }
    // Set before the thread is created, since the loop tests it first and would otherwise leave at
    // once.
    _b_run_thread = true;
    try {
        thread = new std::thread([this] { capture_thread(); });
    } catch (const std::system_error& error) {
        thread_say_failed("c_capture_ueye", error.what());
        ueye_print_error("%s() could not create thread", "c_capture_ueye::init_events_and_thread");
        // The std::thread constructor throws when no thread can be started. The members go back to
        // their idle state so that stop_thread does not wait for a thread that never ran.
        thread = nullptr;
        _b_run_thread = false;
        std::lock_guard<std::mutex> lock(ended_mutex_);
        thread_ended_ = true;
        return false;
    }
    thread_say_started("c_capture_ueye");
    return true;
}

// ---------------------------------------------------------------- thread

void c_capture_ueye::capture_thread()
{
    while (_b_run_thread.load()) {
        // Waits for the frame event with a time-out, so that the switch is
        // seen even when no frame comes.
        for (INT32 i = 0; i < event_nb && _b_run_thread.load(); i++) {
            // A time-out and a failure are treated alike: both go back to the loop condition,
            // which tests the switch again.
            if (UEYE(is_WaitEvent, camera, event_ids[i], EVENT_WAIT_MS) != IS_SUCCESS)
                continue;
            // The switch may have been cleared during the wait; leaving here keeps a last frame
            // from being delivered while the capture is being stopped.
            if (!_b_run_thread.load())
                break;
            if (event_ids[i] != EVENT_FRAME) {
                ueye_trace("received Event %s", ueye_event_name(event_ids[i]));
                continue;
            }
            // The image memory can be null when its allocation failed at open; the event is then
            // consumed without a frame.
            if (image_mem == nullptr)
                continue;
            got_frame(image_mem, "Ueye", 0, true);
            frames_delivered++;
            if (b_avi_recording.load()) {
                UEYE_TOOL(isavi_AddFrame, avi_id, image_mem);
                // The library writes through plain pointers, so the values land in locals first
                // and are then stored in the atomics that the getters read.
                FLOAT32 kib = 0;
                INT32 frames = 0;
                UEYE_TOOL(isavi_GetAVISize, avi_id, &kib);
                UEYE_TOOL(isavi_GetnCompressedFrames, avi_id, &frames);
                avi_kib = kib;
                avi_frames = frames;
            }
        }
    }
    ueye_trace("Leaving capture thread because _b_run_thread is false");
    std::lock_guard<std::mutex> lock(ended_mutex_);
    // Set under the mutex as the thread's last act, so stop_thread cannot miss the change between
    // testing its condition and going to sleep.
    thread_ended_ = true;
    ended_cv_.notify_all();
}

// Must be called from another thread than the capture thread, because a thread cannot join itself.
void c_capture_ueye::stop_thread()
{
    if (thread == nullptr)
        return;
    _b_run_thread = false;
    {
        std::unique_lock<std::mutex> lock(ended_mutex_);
        // Serves only to report a slow end. One event wait lasts up to 100 ms, so 1000 ms normally
        // leaves ample room; the join below then waits without limit.
        if (!ended_cv_.wait_for(lock, std::chrono::milliseconds(JOIN_REPORT_MS), [this] { return thread_ended_; }))
            print_error("%s() the capture thread did not end within %d ms, still waiting",
                        "c_capture_ueye::stop_thread", JOIN_REPORT_MS);
    }
    // Never terminated: it may hold the stream's lock; it ends at its next
    // wait time-out.
    thread->join();
    delete thread;
    thread = nullptr;
}

// ---------------------------------------------------------------- close, run, stop

void c_capture_ueye::close_specific()
{
    if (!b_open)
        return;
    if (b_running) {
        b_running = false;
        UEYE(is_StopLiveVideo, camera, 0);
    }
    b_open = false;
    if (camera != 0) {
        stop_thread();
        if (image_mem != nullptr)
            UEYE(is_FreeImageMem, camera, image_mem, mem_id);
        image_mem = nullptr;
        UEYE(is_ExitCamera, camera);
        camera = 0;
    }
}

// Returns the resulting state: false when not open, true when already running. The argument is not
// used.
bool c_capture_ueye::run(bool)
{
    if (!b_open || b_running)
        return b_running;
    if (UEYE(is_CaptureVideo, camera, 0) == IS_SUCCESS) {
        if (ui != nullptr)
            UEYE(is_GetFramesPerSecond, camera, &ui->framerate_val);
        b_running = true;
        // Sends the changed settings at once instead of waiting for the first update. It needs the
        // camera handle, so it follows a successful start.
        apply_settings();
    }
    return b_running;
}

// Leaves the camera open and the thread alive; the thread's waits simply time out until run starts
// the video again.
void c_capture_ueye::stop()
{
    if (!b_running)
        return;
    b_running = false;
    UEYE(is_StopLiveVideo, camera, 0);
}

void c_capture_ueye::update()
{
    if (b_running)
        apply_settings();
}

// ---------------------------------------------------------------- AVI

bool c_capture_ueye::avi_open(const o_str& file_name, FLOAT32 quality)
{
    if (!ueye_tools().loaded_flag)
        return b_avi_open;
    UEYE_TOOL(isavi_InitAVI, &avi_id, camera);
    if (UEYE_TOOL(isavi_OpenAVI, avi_id, file_name.c_str()) != IS_SUCCESS)
        return b_avi_open;
    print_good_news("avi opened %s", file_name.c_str());
    UEYE_TOOL(isavi_SetFrameRate, avi_id, sent_frame_rate);
    // The quality is scaled from a fraction to a whole number and truncated: 0.75 gives 75.
    UEYE_TOOL(isavi_SetImageQuality, avi_id, static_cast<INT32>(quality * 100));
    UEYE_TOOL(isavi_SetImageSize, avi_id, ueye_color_mode_of(ui ? ui->pixel_format : 0).sdk_mode, width, height, 0,
              0, 0);
    b_avi_open = true;
    return true;
}

bool c_capture_ueye::avi_start()
{
    if (b_avi_open && UEYE_TOOL(isavi_StartAVI, avi_id) == IS_SUCCESS)
        b_avi_recording = true;
    return b_avi_recording;
}

void c_capture_ueye::avi_stop()
{
    if (!b_avi_recording)
        return;
    UEYE_TOOL(isavi_StopAVI, avi_id);
    b_avi_recording = false;
}

// End a recording with avi_stop first: this leaves b_avi_recording as it is, and the capture
// thread goes by that flag.
void c_capture_ueye::avi_close()
{
    if (!b_avi_open)
        return;
    UEYE_TOOL(isavi_CloseAVI, avi_id);
    UEYE_TOOL(isavi_ExitAVI, avi_id);
    b_avi_open = false;
}

// ---------------------------------------------------------------- count

INT32 c_capture_ueye::do_enum(INT32)
{
    // One listing: its equal lines are said as they come.
    print_report report;
    if (!ueye_api_loaded)
        return 0;
    INT32 count = 0;
    if (UEYE(is_GetNumberOfCameras, &count) != IS_SUCCESS) {
        ueye_print_error("Can't get number camera");
        return count;
    }
    if (count < 1) {
        ueye_print_error("no cameras");
        return count;
    }
    // Limits only the listing and its buffer; the returned count stays as the library gave it.
    const INT32 listed = count < CAMERA_LIST_MAX ? count : CAMERA_LIST_MAX;
    std::vector<UINT8> list(4 + static_cast<size_t>(CAMERA_RECORD_BYTES) * static_cast<size_t>(listed), 0);
    // The list starts with a 4-byte count telling the library how many records fit. For two
    // cameras the buffer is 4 + 2 * 112 = 228 bytes.
    std::memcpy(list.data(), &listed, sizeof(listed));
    if (UEYE(is_GetCameraList, list.data()) == IS_SUCCESS) {
        for (INT32 i = 0; i < listed; i++) {
            const UINT8* r = list.data() + 4 + static_cast<size_t>(CAMERA_RECORD_BYTES) * static_cast<size_t>(i);
            ueye_trace("Camera %d is %s", i, int_at(r, 12) != 0 ? "already in use" : "not used");
            ueye_trace("     Camera Id %d - Device Id %d - Sensor ID %d", int_at(r, 0), int_at(r, 4), int_at(r, 8));
            // The model text may run from offset 32 to the end of the record, at most 80 bytes;
            // the serial number has the 16 bytes before it.
            ueye_trace("     Model %s", text_at(r, 32, CAMERA_RECORD_BYTES - 32).c_str());
            ueye_trace("     Serial %s", text_at(r, 16, 16).c_str());
        }
    }
    return count;
}
