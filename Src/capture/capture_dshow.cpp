// The DirectShow camera kind over V4L2: enumeration and device search, the
// two halves of the graph build, open, run, stop, close, the frame callback,
// the crossbar and VideoProcAmp.
// View thread, but for sample_cb (the device's stream thread), which only
// touches the stream, the frame bounds fixed at open and the counters.
#include "capture/capture_dshow.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <iterator>

#include "base/print.h"
#include "base/print_repeat.h"
#include "capture/capture_report.h"
#include "capture/ds_cap_ui.h"
#include "gol/tex/pixel_format.h"
#include "image/convert/imgcon.h"

// Finds a V4L2 camera, settles its format and passes its frames on. open_specific runs the stages
// in order: find_device picks the node, build_capture opens it and imposes the wanted format,
// build_grabber checks what the device settled on, then the frame bounds are computed and the
// callback attached. run starts the stream, and sample_cb checks each buffer against those bounds
// on the stream thread. shutdown undoes an open at whatever stage it failed. set_crossbar and
// set_vpa work on the built device and remember what they last sent, to skip repeats.
dshow_input_enum_rec video_input_enum;
INT32 dshow_device_nb = 0;

namespace {

// Marks a property that was never sent. It lies far outside the fractions that set_vpa expects, so
// the first request for each property counts as a change.
constexpr FLOAT32 NOT_SENT = FLT_MAX;

c_print_repeat& frame_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// "# DS CAPTURE " and the message, in magenta.
void print_ds(C_PCHAR prefix, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_ds(C_PCHAR prefix, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v(prefix, format, args);
    va_end(args);
}

// A failed step of the build: its line with the code's text, then -1.
INT32 step_failed(C_PCHAR message, HRESULT_QVK code)
{
    print_ds("# DS CAPTURE ", "%s, error : %s", message, ds_helper::hresult_text(code).c_str());
    return -1;
}

// Takes a null device, or one that recorded no errno, and answers the general failure code for
// both, so a failed step never reports success.
HRESULT_QVK device_code(const video_device* d)
{
    return d != nullptr && d->last_errno() != 0 ? ds_helper::hresult_of_errno(d->last_errno()) : DS_E_FAIL;
}

// The V4L2 controls of the ten properties: the value control, its auto
// partner (0: none) and whether the control runs the other way (colour
// enable is the colour killer switched off).
struct vpa_row {
    UINT32 control;
    UINT32 auto_control;
    bool inverted;
};
// The row number is the property number that set_vpa receives, so the order matters. The assertion
// below checks only the count and would not notice two rows swapped.
const vpa_row vpa_rows[] = {
    {video_ctrl::BRIGHTNESS, video_ctrl::AUTOBRIGHTNESS, false},
    {video_ctrl::CONTRAST, 0, false},
    {video_ctrl::HUE, video_ctrl::HUE_AUTO, false},
    {video_ctrl::SATURATION, 0, false},
    {video_ctrl::SHARPNESS, 0, false},
    {video_ctrl::GAMMA, 0, false},
    {video_ctrl::COLOR_KILLER, 0, true},
    {video_ctrl::WHITE_BALANCE_TEMPERATURE, video_ctrl::AUTO_WHITE_BALANCE, false},
    {video_ctrl::BACKLIGHT_COMPENSATION, 0, false},
    {video_ctrl::GAIN, video_ctrl::AUTOGAIN, false},
};
static_assert(std::size(vpa_rows) == VPA_NB);

// Connector numbers start at 1 for video and at 4096 for audio, so entry 0 here is connector 1 and
// connector 12 is "Video Decoder".
const char* const video_connectors[] = {"Video Tuner",         "Video Composite", "S-Video",        "Video RGB",
                                        "Video YRYBY",         "Video Serial Digital", "Video Parallel Digital",
                                        "Video SCSI",          "Video AUX",       "Video 1394",     "Video USB",
                                        "Video Decoder",       "Video Encoder",   "Video SCART"};
const char* const audio_connectors[] = {"Audio Tuner", "Audio Line", "Audio Microphone", "Audio AES/EBU Digital",
                                        "Audio S/PDIF", "Audio SCSI", "Audio AUX",       "Audio 1394",
                                        "Audio USB",   "Audio Decoder"};
constexpr INT32 CONNECTOR_VIDEO_DECODER = 12;

// The media type the force-default choice asks: subtype, bits, image size.
bool forced_media_type(INT32 choice, INT32 width, INT32 height, FLOAT32 frame_rate, ds_media_type& t)
{
    t = ds_media_type{};
    t.format_type = ds_format_type::video_info;
    t.width = width;
    t.height = height;
    t.avg_time_per_frame = frame_rate > 0 ? static_cast<INT64>(10000000.0 / frame_rate) : 0;
    // Widened before multiplying, so that the pixel count itself cannot overflow 32 bits. At 640 x
    // 480 it is 307200, which makes 1228800 bytes at 32 bits and 460800 at 12 bits.
    const INT64 pixels = static_cast<INT64>(width) * height;
    switch (choice) {
    case 0:
    case 2: t.subtype = ds_helper::subtype_rgb32; t.bit_count = 32; t.image_size = UINT32(pixels * 4); break;
    case 1: t.subtype = ds_helper::subtype_rgb24; t.bit_count = 24; t.image_size = UINT32(pixels * 3); break;
    case 3:
        t.subtype = ds_helper::fourcc_guid(video_fourcc('Y', 'U', 'Y', '2'));
        t.compression = video_fourcc('Y', 'U', 'Y', '2');
        t.bit_count = 16;
        t.image_size = UINT32(pixels * 2);
        break;
    case 4:
        t.subtype = ds_helper::fourcc_guid(video_fourcc('I', '4', '2', '0'));
        t.compression = video_fourcc('I', '4', '2', '0');
        t.bit_count = 12;
        t.image_size = UINT32(pixels * 12 / 8);
        break;
    case 5: t.subtype = ds_helper::subtype_rgb8; t.bit_count = 8; t.image_size = UINT32(pixels); break;
    case 6:
        t.subtype = ds_helper::fourcc_guid(video_fourcc('U', 'Y', 'V', 'Y'));
        t.compression = video_fourcc('U', 'Y', 'V', 'Y');
        t.bit_count = 16;
        t.image_size = UINT32(pixels * 2);
        break;
    default: return false;
    }
    return true;
}

// Imposes a media type on the device: its format, then its frame interval
// when it has one.
bool impose(video_device* d, const ds_media_type& t)
{
    // A subtype with no V4L2 equivalent gives fourcc 0 and is refused before the device is
    // touched. The format goes first because the intervals a V4L2 device offers depend on its
    // pixel format and size. False can therefore also mean that the format was set and only the
    // interval was refused.
    video_format f;
    f.fourcc = ds_helper::v4l2_fourcc_of(t.subtype);
    f.width = t.width;
    f.height = t.height;
    f.size_image = static_cast<INT32>(t.image_size);
    if (f.fourcc == 0 || !d->set_format(f))
        return false;
    // The interval is a fraction of a second, 333333 / 10000000 for 30 frames per second.
    return t.avg_time_per_frame <= 0 || d->set_interval(static_cast<UINT32>(t.avg_time_per_frame), 10000000u);
}

}  // namespace

C_PCHAR dshow_connector_name(INT32 t)
{
    if (t >= 1 && t <= static_cast<INT32>(std::size(video_connectors)))
        return video_connectors[t - 1];
    if (t >= 4096 && t < 4096 + static_cast<INT32>(std::size(audio_connectors)))
        return audio_connectors[t - 4096];
    return "Unknown Type";
}

// V4L2 files nearly all inputs that are not tuners under its camera type, so they appear as "Video
// Composite". The answer 0 falls outside both name tables and prints as "Unknown Type".
INT32 dshow_connector_of_input(UINT32 input_type)
{
    switch (input_type) {
    case VIDEO_INPUT_TUNER: return 1;
    case VIDEO_INPUT_CAMERA: return 2;
    default: return 0;
    }
}

// Maps a fraction from 0 to 1 onto the control's range, rounded down to a whole number of steps
// from min. With 0 to 255 and step 1, 0.5 gives 127; with 0 to 10 and step 4, 1.0 gives 8, since
// 10 is not on a step. The fraction is not clamped here.
INT32 dshow_vpa_device_value(FLOAT32 value, INT32 min, INT32 max, INT32 step)
{
    if (step <= 0)
        step = 1;
    // The subtraction is done in double, because max - min can overflow an INT32 on a control that
    // spans the full range.
    const double steps = std::trunc((static_cast<double>(max) - min) * value / step);
    return static_cast<INT32>(min + step * steps);
}

// ---------------------------------------------------------------- enumeration

INT32 c_capture_dshow::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    INT32 count = 0;
    // Uses the same filter as find_device, so the number printed for a device is the index that
    // opens it.
    for (const video_node& node : video_node_list()) {
        if (!node.capture || node.card.empty())
            continue;
        print_capture("DirectShow %sDevice %d : %s (%s)", "", count, node.card.c_str(), node.bus_info.c_str());
        count++;
    }
    dshow_device_nb = count;
    return count;
}

// With an id the index is ignored and the first node with that bus text wins, a node without bus
// text matching any id. Without one, only capture nodes that have a name are counted: if the
// second of three nodes cannot capture, index 1 is the third. A match fills moniker, which
// build_capture opens, and device_found, which becomes built_index.
INT32 c_capture_dshow::find_device(INT32 device_index, const o_str* id)
{
    // The held flag is down while the list is being replaced and goes up again once it is
    // complete.
    video_input_enum.held = false;
    video_input_enum.nodes = video_node_list();
    video_input_enum.held = true;
    INT32 index = 0;
    for (const video_node& node : video_input_enum.nodes) {
        if (!node.capture || node.card.empty())
            continue;
        const bool match = id != nullptr ? (node.bus_info.empty() || node.bus_info == id->c_str())
                                         : index == device_index;
        if (match) {
            _name.set(node.card.c_str());
            device_id.set(node.bus_info.c_str());
            moniker = node;
            has_moniker = true;
            if (id != nullptr)
                print_capture("DirectShow device driver %s (%s) found : index %d", node.card.c_str(),
                              node.bus_info.c_str(), index);
            else
                print_capture("DirectShow device driver %d found : %s (%s)", index, node.card.c_str(),
                              node.bus_info.c_str());
            device_found = index;
            return index;
        }
        index++;
    }
    return -1;
}

// ---------------------------------------------------------------- life

c_capture_dshow::c_capture_dshow()
{
    b_stream_mode = true;
    crossbar_name.set("Unknown");
    for (INT32 i = 0; i < VPA_NB; i++) {
        vpa_value_sent[i] = NOT_SENT;
        vpa_auto_sent[i] = false;
    }
}

// close_specific does nothing on a camera that is not open, so shutdown runs as well to release a
// device that may still be held.
c_capture_dshow::~c_capture_dshow()
{
    // The settings object may outlive its camera: it forgets it.
    if (ui != nullptr && ui->capture == this)
        ui->capture = nullptr;
    close_specific();
    shutdown();
    formats.clear();
}

INT32 c_capture_dshow::get_device_nb()
{
    return dshow_device_nb;
}

// ---------------------------------------------------------------- graph, first half

INT32 c_capture_dshow::build_capture(FLOAT32 frame_rate, bool use_format_index, INT32 format_index)
{
    // The previous device goes first, so that its node is no longer held when the same path is
    // opened again.
    delete device;
    device = new video_device();
    if (!has_moniker || !device->open(moniker.path))
        return step_failed("DirectShow could not create cap filter", device_code(device));
    if (!moniker.capture)
        return step_failed("DirectShow could not find the capture pin", DS_E_FAIL);

    video_format current;
    if (!use_format_index) {
        if (!device->get_format(current))
            return step_failed("DirectShow could not create find video capture interface", device_code(device));
    } else {
        print_debug("Use format index %d", format_index);
        // The list is rebuilt on each pass, and entries without a size are left out. format_index
        // therefore counts the lines printed here, not the driver's own numbering.
        formats.clear();
        std::vector<video_format> listed;
        if (!device->list_formats(listed))
            print_error("ERROR: Unable to retrieve video formats");
        for (const video_format& f : listed) {
            if (f.width == 0 || f.height == 0)
                continue;
            const ds_media_type t = ds_helper::media_type_of_v4l2(f.fourcc, f.width, f.height, f.size_image,
                                                                   f.interval_num, f.interval_den);
            const double fps = t.avg_time_per_frame > 0 ? 10000000.0 / static_cast<double>(t.avg_time_per_frame) : 0.0;
            const INT32 at = static_cast<INT32>(formats.size());
            if (ds_helper::is_fourcc_guid(t.subtype)) {
                // Four characters and the terminating zero.
                char four[5];
                ds_helper::fourcc_to_text(ds_helper::fourcc_from_guid(t.subtype), four);
                print_capture("Video Format %d : %dx%d @ %.2f fps - %s - %d bits", at, t.width, t.height, fps, four,
                              t.bit_count);
            } else {
                print_capture("Video Format %d : %dx%d @ %.2f fps - %d bits RGB - no FOURCC", at, t.width, t.height,
                              fps, t.bit_count);
            }
            formats.push_back(t);
        }
        // An index outside the list, or a listing that failed and left it empty, keeps the
        // device's current format; only a device that cannot report one fails the build.
        if (format_index >= 0 && format_index < static_cast<INT32>(formats.size())) {
            print_debug("Pass 2 : Use format index %d", format_index);
            print_debug("Pass 3 : Use format index %d", format_index);
            ds_helper::print_guid(formats[static_cast<size_t>(format_index)].subtype);
            if (impose(device, formats[static_cast<size_t>(format_index)]))
                print_good_news("format just set from index %d", format_index);
            else
                print_error("failed to impose format from index %d", format_index);
        } else if (!device->get_format(current)) {
            return step_failed("DirectShow could not create find video capture interface", device_code(device));
        }
    }

    if (b_force_default) {
        print_debug("start capture force default");
        if (!forced_media_type(_desired_format, size_x, size_y, frame_rate, forced_type)) {
            print_error("Unknown capture format");
            forced_type.format_type = ds_format_type::video_info;
        }
        // An unknown choice leaves the bit count at zero, so nothing is imposed and the failure
        // line is printed.
        if (forced_type.bit_count != 0 && impose(device, forced_type))
            print_capture("DirectShow capture set to desired format");
        else
            print_capture("DirectShow failed to set capture to desired format");
    }
    if (b_frame_rate_force) {
        print_debug("start capture force fps");
        const INT64 avg = frame_rate > 0 ? static_cast<INT64>(10000000.0 / frame_rate) : 0;
        // Only the interval changes here, so the rate applies to whichever format the earlier
        // steps left in place.
        if (avg > 0 && device->get_format(current) && device->set_interval(static_cast<UINT32>(avg), 10000000u))
            print_capture("DirectShow capture set to desired fps");
        else
            print_capture("DirectShow failed to set capture fps");
    }

    // The inputs stand for the crossbar: a device with more than one has one,
    // whose output 0 feeds the decoder.
    crossbar_present = device->input_nb() > 1;
    crossbar_output = crossbar_present ? 0 : -1;
    if (crossbar_present)
        print_crossbar();

    // One supported control is enough to set the flag; set_vpa still queries the single control it
    // is asked for and reports an error when that one is missing.
    vpa_present = false;
    video_control_info info;
    for (const vpa_row& row : vpa_rows)
        if (device->control_info(row.control, info))
            vpa_present = true;
    print_capture("DirectShow capture graph initialized");
    return 0;
}

void c_capture_dshow::print_crossbar()
{
    const INT32 inputs = device != nullptr ? device->input_nb() : 0;
    if (inputs <= 0) {
        print_capture("Couldn't get XBar pin count");
        return;
    }
    print_capture("Crossbar Output %d : %s", 0, dshow_connector_name(CONNECTOR_VIDEO_DECODER));
    for (INT32 i = 0; i < inputs; i++) {
        video_input_info in;
        // An input that cannot be queried is still listed, as "Unknown Type", so the printed
        // numbers stay those set_crossbar takes.
        const INT32 type = device->input_info(i, in) ? dshow_connector_of_input(in.type) : 0;
        print_capture("Crossbar Input %d : %s", i, dshow_connector_name(type));
    }
}

// ---------------------------------------------------------------- graph, second half

INT32 c_capture_dshow::build_grabber()
{
    // The grabber takes whatever the capture delivers: the connection is the
    // device's current format. A step that fails fails the open.
    video_format f;
    if (device == nullptr || !device->get_format(f))
        return step_failed("DirectShow could not connect capture -> grabber", device_code(device));
    if (f.width <= 0 || f.height <= 0)
        return step_failed("DirectShow could not connect grabber -> sink", DS_E_FAIL);
    // The counters restart with each graph. Without has_sequence cleared, the first frame would be
    // compared with the last number of an earlier stream and could count as a gap. This is done
    // before the callback is attached, while no frame can arrive.
    has_last_pin = true;
    dropped_count.store(0);
    dropped_frames = 0;
    has_sequence = false;
    graph_built = true;
    built_index = device_found;
    print_capture("DirectShow capture graph built");
    return 0;
}

// ---------------------------------------------------------------- open

INT32 c_capture_dshow::open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str* id)
{
    // Without a settings object the last values asked for stay in force.
    if (ui != nullptr) {
        use_format_asked = ui->use_format_index;
        format_index_asked = ui->format_index;
    }
    // The format choice is the pair of the flag and the index, the index
    // counting even while the flag is off.
    if ((id == nullptr && built_index != -1 && device_index != built_index) ||
        use_format_asked != use_format_used || format_index_asked != format_index_used)
        close_specific();
    if (b_open || graph_running)
        return 0;
    if (find_device(device_index, id) < 0) {
        if (id != nullptr)
            print_error("DirectShow, device %s not present", id->c_str());
        else
            print_error("DirectShow, device %d not present", device_index);
        shutdown();
        return -1;
    }
    if (!graph_built) {
        if (build_capture(frame_rate, use_format_asked, format_index_asked) != 0) {
            shutdown();
            return -1;
        }
        // Recorded only after a successful build, so that the comparison above is made against the
        // format choice really applied.
        use_format_used = use_format_asked;
        format_index_used = format_index_asked;
    }
    // The device has no property pages: the dialogs that SHIFT shows here
    // on other systems do nothing, so they are not asked.
    if (build_grabber() != 0) {
        print_capture("DirectShow couldn't build graph");
        shutdown();
        return -1;
    }
    if (has_last_pin) {
        video_format f;
        // Read again after the wishes were applied, because a V4L2 driver may adjust the size and
        // row length it was asked for.
        device->get_format(f);
        const ds_media_type t =
            ds_helper::media_type_of_v4l2(f.fourcc, f.width, f.height, f.size_image, f.interval_num, f.interval_den);
        ds_media_info info;
        ds_helper::get_media_info(t, info);
        frame_width = info.width;
        frame_height = info.height;
        if (info.pixel_format == qvk::UNKNOWN) {
            // Named by its pixel format ("Unknown"), right-aligned in 128
            // columns; the media helper said the subtype just before.
            print_capture("%s() format %128s is not supported", "c_capture_dshow::open_specific",
                          info.format_name != nullptr ? info.format_name : pixel_format_get(qvk::UNKNOWN).name);
            shutdown();
            return -1;
        }
        // Rows come top first from V4L2: RGB and grey sources are flipped as
        // packed YUV is.
        _src_flip_vertical = pixel_format_get(info.pixel_format).is_yuv == 0;
        // The driver's row length wins because rows may be padded; the computed stride is used
        // only when it reports none. For YUY2 at 640 x 480 without padding, a row is 1280 bytes
        // and a frame needs 614400.
        frame_stride = f.bytes_per_line > 0 ? f.bytes_per_line : info.stride;
        INT64 need = static_cast<INT64>(frame_stride) * info.height;
        // I420 chroma planes round an odd size up.
        if (info.pixel_format == qvk::I420 || info.pixel_format == qvk::IYUV)
            need = imgcon::I420_frame_bytes(frame_stride, info.height);
        frame_bytes_min = static_cast<UINT32>(need > 0 ? need : 0);
        set_frame_format(info.width, info.height, info.pixel_format);
    }
    // Attached last: sample_cb uses the stride, the byte minimum and the announced format without
    // a lock, so they must be final before a frame can reach it.
    if (!ds_helper::set_callback(this, device, true)) {
        shutdown();
        return -1;
    }
    b_open = true;
    return 0;
}

// ---------------------------------------------------------------- run, stop, close

bool c_capture_dshow::run(bool)
{
    if (!b_open)
        return false;
    if (b_running)
        return true;
    if (!graph_running) {
        if (device == nullptr || !device->stream_start()) {
            print_ds("# DS CAPTURE : ", "run Graph FAILED : %s", ds_helper::hresult_text(device_code(device)).c_str());
            return false;
        }
        print_capture("DirectShow graph started");
        graph_running = true;
    }
    b_running = true;
    b_streaming = true;
    return true;
}

// Ends the stream but keeps the device, its format and the callback, so run can resume without a
// new open.
void c_capture_dshow::stop()
{
    if (graph_running) {
        graph_running = false;
        if (device != nullptr) {
            device->stream_stop();
            print_capture("DirectShow graph stopped");
        } else {
            print_capture("DirectShow can't stop graph");
        }
    }
    b_running = false;
    b_streaming = false;
}

// The stream is stopped before shutdown deletes the device it runs on. b_open drops only
// afterwards, and a camera that was never opened loses nothing but its handle.
void c_capture_dshow::close_specific()
{
    if (b_open) {
        stop();
        b_running = false;
        shutdown();
        b_open = false;
        ueye_present = false;
        formats.clear();
    }
    handle = nullptr;
}

// Detaches the callback while the device still exists, then releases it. b_open and b_running are
// left to the callers, which lets the failure paths of open_specific use it before either is set.
void c_capture_dshow::shutdown()
{
    ds_helper::set_callback(this, device, false);
    release_graph();
    has_moniker = false;
    has_last_pin = false;
    crossbar_present = false;
    crossbar_output = -1;
    vpa_present = false;
    ueye_present = false;
    ueye_ex_present = false;
    print_capture("DirectShow capture shutdown");
}

void c_capture_dshow::release_graph()
{
    // Covers a release reached without stop, so that a running stream is ended before its device
    // is deleted.
    if (graph_running && device != nullptr) {
        device->stream_stop();
        print_capture("DirectShow graph stopped");
    }
    graph_running = false;
    delete device;
    device = nullptr;
    graph_built = false;
    // With -1, open_specific skips its index comparison, as there is no built device to compare
    // with.
    built_index = -1;
}

// Copies the atomic count kept by the stream thread into the plain field, which stays with the
// view thread.
void c_capture_dshow::update()
{
    // No V4L2 device has the uEye vendor interfaces: nothing to apply.
    dropped_frames = dropped_count.load();
}

// ---------------------------------------------------------------- frames

HRESULT_QVK c_capture_dshow::sample_cb(double, const UINT8* data, UINT32 bytes, UINT32 sequence)
{
    if (data == nullptr) {
        if (frame_error_repeat().admit("c_capture_dshow::sample_cb|null", tell_repeats))
            print_error("Invalid IMediaSample passed to SampleCB!");
        return DS_S_OK;
    }
    // A jump from 10 to 13 adds 2, for frames 11 and 12. A number that goes back, as when a stream
    // restarts at 0, adds nothing.
    if (has_sequence && sequence > last_sequence + 1)
        dropped_count.fetch_add(static_cast<INT32>(sequence - last_sequence - 1));
    // Updated before the size check, so a short frame still counts as received and does not show
    // up as a gap at the next one.
    last_sequence = sequence;
    has_sequence = true;
    if (bytes < frame_bytes_min) {
        // A short buffer would be read past its end: dropped.
        if (frame_error_repeat().admit("c_capture_dshow::sample_cb|short", tell_repeats))
            print_error("%s() frame of %u bytes dropped: %d rows of %d bytes need %u", "c_capture_dshow::sample_cb",
                        bytes, frame_height, frame_stride, frame_bytes_min);
        return DS_S_OK;
    }
    got_frame(data, "Capture Directshow", frame_stride, true);
    frames_taken.fetch_add(1);
    return DS_S_OK;
}

// ---------------------------------------------------------------- crossbar

bool c_capture_dshow::set_crossbar(INT32 input)
{
    if (!crossbar_present || device == nullptr) {
        crossbar_index = -1;
        return true;
    }
    if (input == crossbar_index)
        return true;
    if (!device->input_set(input)) {
        print_capture("Could not route the two pins");
        return false;
    }
    video_input_info in;
    const INT32 type = device->input_info(input, in) ? dshow_connector_of_input(in.type) : 0;
    crossbar_name.set(dshow_connector_name(type));
    crossbar_index = input;
    return true;
}

// ---------------------------------------------------------------- VideoProcAmp

bool c_capture_dshow::vpa_differs(INT32 p, FLOAT32 value, bool on_auto) const
{
    // The exact float comparison is enough because it sets the request against a stored copy of an
    // earlier one. An index out of range never differs.
    return p >= 0 && p < VPA_NB && (value != vpa_value_sent[p] || on_auto != vpa_auto_sent[p]);
}

// Reads the control, compares and writes only what differs. The request is remembered only at the
// end, so after a failed device call the same request is tried again. With no controls present, or
// nothing changed, it answers success without touching the device.
HRESULT_QVK c_capture_dshow::set_vpa(INT32 p, FLOAT32 value, bool on_auto)
{
    if (p < 0 || p >= VPA_NB)
        return DS_E_INVALIDARG;
    if (!vpa_present || device == nullptr || !vpa_differs(p, value, on_auto))
        return DS_S_OK;
    const vpa_row& row = vpa_rows[p];
    video_control_info info;
    INT32 raw = 0;
    if (!device->control_get(row.control, raw) || !device->control_info(row.control, info))
        return device_code(device);
    INT32 auto_now = 0;
    if (row.auto_control != 0 && !device->control_get(row.auto_control, auto_now))
        return device_code(device);
    // An inverted control is mirrored within its range, so the comparison is made on the
    // property's own scale: with a range of 0 to 1, a raw 1 reads as 0. The write below mirrors
    // the value back.
    const INT32 current = row.inverted ? info.max + info.min - raw : raw;
    const INT32 wanted = dshow_vpa_device_value(value, info.min, info.max, info.step);
    if (wanted != current || on_auto != (auto_now != 0)) {
        // The automatic mode is switched before the value is written, since a device may refuse or
        // override a manual value while its automatic control is on.
        if (row.auto_control != 0 && !device->control_set(row.auto_control, on_auto ? 1 : 0))
            return device_code(device);
        // With its automatic partner on, the value is the device's own.
        if ((!on_auto || row.auto_control == 0) &&
            !device->control_set(row.control, row.inverted ? info.max + info.min - wanted : wanted))
            return device_code(device);
    }
    // Stored even when the automatic mode kept the value from being written. Switching it off
    // later changes the flag, which makes the request differ again, and the value is then compared
    // afresh with the device.
    vpa_value_sent[p] = value;
    vpa_auto_sent[p] = on_auto;
    return DS_S_OK;
}
