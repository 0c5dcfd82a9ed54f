// The JAI capture kind: the factory's open and close, the camera count,
// open, run, stop and close of a camera, the real-time settings, the node
// listing and the stream callback. View thread, but for
// jai_stream_callback (the SDK's stream thread).
#include "capture/capture_jai.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/print.h"
#include "capture/jai_ui.h"

// Opens the JAI factory, counts its cameras and streams from one camera per c_capture_jai object.
// jai_factory_open() must succeed first, since jai_sdk_ready gates do_enum(), open_specific() and
// run(). A capture then goes through open_specific(), run(), stop() and close_specific(), while
// jai_stream_callback() converts each image on the SDK's thread and hands it to got_frame(). The
// callback shares the view window, the converted image and the gains with the view thread, so the
// stream is closed before the window and the image go. jai_factory_close() reaches the open
// cameras through the list of live captures.
void* jai_factory = nullptr;
bool jai_sdk_ready = false;
INT32 jai_camera_nb = 0;
o_str jai_manufacturer;
o_str jai_dll_version;

// The first four entries serve the plain conversion and the last four the multicore one, each in
// the order of the "bayer" option.
const INT32 jai_bayer_algorithm[8] = {6, 4, 0, 2, 7, 5, 1, 3};

namespace {

constexpr UINT32 TEXT_SIZE = 512;
constexpr UINT32 NODE_TEXT_SIZE = 256;

void print_int64(C_PCHAR name, INT64 value)
{
    // Hexadecimal is printed from the unsigned value, so -1 shows as 0xffffffffffffffff.
    jai_print_info("%.64s is %" PRId64 " as hex 0x%" PRIx64, name, value, static_cast<UINT64>(value));
}

// Reads an Int64 node of the camera; false after its message.
bool get_int64(void* camera, C_PCHAR name, INT64* value)
{
    const INT32 status = JAI(J_Camera_GetValueInt64, camera, name, value);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not get Int64 value %.64s !", name);
        return false;
    }
    print_int64(name, *value);
    return true;
}

void set_double(void* camera, C_PCHAR name, double value)
{
    // A refused value is only reported: callers go on with whatever the camera keeps.
    const INT32 status = JAI(J_Camera_SetValueDouble, camera, name, value);
    if (status != JAI_SUCCESS)
        jai_print_error_code(status, "Could not set double value %f for %.64s !", value, name);
}

// The device node of that name (on the local device), or null.
void* device_node(void* device, C_PCHAR name)
{
    void* node = nullptr;
    // A missing node is an ordinary answer here, as callers probe for nodes that not all devices
    // have; so no message is printed.
    if (JAI(J_Camera_GetNodeByName, device, name, &node) != JAI_SUCCESS)
        return nullptr;
    return node;
}

INT32 bits_of(UINT64 sdk_format)
{
    // Bits 16 to 23 of the SDK's format hold the bits per pixel: 0x010C0006 gives 0x0C, which is
    // 12. Anything below 8 is raised to 8, so run() never sizes its buffer under one byte per
    // pixel.
    const INT32 bits = static_cast<INT32>((sdk_format >> 16) & 0xFF);
    return bits < 8 ? 8 : bits;
}

// Every live JAI capture, so that the factory's close stops their streams
// and closes their cameras before the library goes.
std::vector<c_capture_jai*>& live_captures()
{
    // Created at the first call, so a capture built during static initialization already finds its
    // list.
    static std::vector<c_capture_jai*> list;
    return list;
}

}  // namespace

INT32 jai_bayer_value(INT32 bayer, bool multicore)
{
    // Clamped to 0..3 before indexing, so a stray option can't leave the table. Option 2 with
    // multicore reads entry 6 and gives 1; option 9 without it becomes 3 and gives 2.
    const INT32 option = bayer < 0 ? 0 : (bayer > 3 ? 3 : bayer);
    return jai_bayer_algorithm[option + (multicore ? 4 : 0)];
}

// ---------------------------------------------------------------- factory

void jai_factory_open()
{
    // A repeated open just lists the cameras again and keeps the factory it has.
    if (jai_sdk_ready) {
        c_capture_jai::do_enum(false);
        return;
    }
    // The library may still be loaded from an attempt whose factory failed to open; it is not
    // opened twice then.
    if (!jai_library().loaded_flag) {
        const INT32 status = OpenJaiSdk();
        if (status != JAI_SUCCESS) {
            jai_print_error_code(status, "Could not open Jai factory !");
            return;
        }
    }
    const INT32 status = JAI(J_Factory_Open, "", &jai_factory);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not open Jai factory !");
        // Null tells jai_factory_close() that only the library has to be released.
        jai_factory = nullptr;
        return;
    }
    jai_print_info("Opening Jai factory succeeded");
    // Paired by position with the labels below. Only types 0 and 3, the version and the
    // manufacturer, are also kept in globals.
    const INT32 types[4] = {0, 3, 1, 2};
    const C_PCHAR labels[4] = {"Version", "Manufacturer", "Date", "Time"};
    for (INT32 i = 0; i < 4; i++) {
        // Zeroed on each turn and the call's status is not looked at, so information the SDK can't
        // give prints as an empty text instead of the previous one.
        char text[TEXT_SIZE] = {};
        UINT32 size = TEXT_SIZE;
        JAI(J_Factory_GetInfo, types[i], text, &size);
        text[TEXT_SIZE - 1] = 0;
        jai_print_info("\t%s\t: %.64s", labels[i], text);
        if (types[i] == 0)
            jai_dll_version.set(text);
        else if (types[i] == 3)
            jai_manufacturer.set(text);
    }
    // Has to precede the enumeration, which refuses to run while this is false.
    jai_sdk_ready = true;
    c_capture_jai::do_enum(false);
}

void jai_factory_close()
{
    // Cameras go before the factory they were opened from. close_specific() does not change this
    // list, only constructors and destructors do, so looping over it directly works; captures that
    // are not open return at once.
    for (c_capture_jai* capture : live_captures())
        capture->close_specific();
    if (jai_factory != nullptr) {
        // Keeps this value when the close function is not bound, so the message below is printed
        // in that case too.
        INT32 status = JAI_ERR_NOT_INITIALIZED;
        if (JAI_BOUND(J_Factory_Close)) {
            status = JAI(J_Factory_Close, jai_factory);
            CloseJaiSdk();
        }
        if (status != JAI_SUCCESS)
            jai_print_error_code(status, "Could not close the factory !");
        jai_factory = nullptr;
        jai_print_info("Closed Jai factory");
    } else if (jai_library().loaded_flag) {
        // Loaded but its factory never opened: released all the same.
        CloseJaiSdk();
    }
    // No call may reach a released library: the kind counts as not ready.
    jai_sdk_ready = false;
}

// ---------------------------------------------------------------- cameras

INT32 c_capture_jai::do_enum(bool)
{
    // One listing: its equal lines are said as they come.
    print_report report;
    // Zeroed up front, so a listing that fails before the count is known reports no cameras.
    jai_camera_nb = 0;
    if (!jai_sdk_ready) {
        jai_print_error("Jai SDK not initialized,");
        jai_print_error("\tprobably because start_with_jai OFF in pref.");
        return 0;
    }
    UINT8 changed = 0;
    // Refreshes the SDK's list first; the count and the indices used below refer to that list.
    INT32 status = JAI(J_Factory_UpdateCameraList, jai_factory, &changed);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not update camera list !");
        return jai_camera_nb;
    }
    jai_print_info("Updating camera list succeeded");
    UINT32 n = 0;
    status = JAI(J_Factory_GetNumOfCameras, jai_factory, &n);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not get the number of cameras !");
        return 0;
    }
    jai_camera_nb = static_cast<INT32>(n);
    if (n == 0) {
        jai_print_info("No Jai camera were found");
        return 0;
    }
    jai_print_info("%d cameras were found", jai_camera_nb);
    for (UINT32 i = 0; i < n; i++) {
        char id[ID_SIZE] = {};
        UINT32 size = ID_SIZE;
        status = JAI(J_Factory_GetCameraIDByIndex, jai_factory, static_cast<INT32>(i), id, &size);
        if (status != JAI_SUCCESS) {
            jai_print_error_code(status, "Could not get the camera ID !");
            // Only this camera's details are skipped. The count stays n, so device indices keep
            // matching the SDK's own.
            continue;
        }
        id[ID_SIZE - 1] = 0;
        void* handle = nullptr;
        bool streams = false;
        // Opened for the details jai_camera_open() prints and closed again straight away; the
        // stream flag is not used here. A camera that won't open still counts.
        if (jai_camera_open(id, &handle, &streams) == JAI_SUCCESS)
            jai_camera_close(&handle);
    }
    return jai_camera_nb;
}

// Prints the camera's details, opens it and reports whether it has a data stream. Returns 0, or -1
// with the handle nulled; on success the caller must close the handle.
INT32 jai_camera_open(C_PCHAR camera_id, void** camera, bool* b_stream_enabled)
{
    jai_print_info("Camera ID: %.128s", camera_id);
    // Paired by position with the labels below; the information is read by camera id, so it prints
    // even for a camera that then fails to open.
    const INT32 types[8] = {1, 2, 6, 7, 1000, 1001, 1002, 1003};
    const C_PCHAR labels[8] = {"Manufacturer", "Model", "User", "Serial", "Command Custom", "IP", "MAC", "Interface"};
    for (INT32 i = 0; i < 8; i++) {
        char text[TEXT_SIZE] = {};
        UINT32 size = TEXT_SIZE;
        JAI(J_Factory_GetCameraInfo, jai_factory, camera_id, types[i], text, &size);
        text[TEXT_SIZE - 1] = 0;
        jai_print_info("\t%.64s\t: %.256s", labels[i], text);
    }
    INT32 status = JAI(J_Camera_Open, jai_factory, camera_id, camera, 0);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not open the camera !");
        *camera = nullptr;
        return -1;
    }
    UINT32 count = 0;
    status = JAI(J_Camera_GetNumOfDataStreams, *camera, &count);
    // This failure does not undo the open: the camera stays usable for its settings, and run() is
    // what refuses to start without a stream.
    if (status != JAI_SUCCESS)
        jai_print_error_code(status, "Error with J_Camera_GetNumOfDataStreams.");
    *b_stream_enabled = count != 0;
    // Read only for the lines get_int64() prints; the values are dropped and a failure changes
    // nothing.
    INT64 value = 0;
    get_int64(*camera, "SensorWidth", &value);
    value = 0;
    get_int64(*camera, "SensorHeight", &value);
    return 0;
}

INT32 jai_camera_close(void** camera)
{
    // The handle is nulled only on success, so after a failure the caller still holds it.
    const INT32 status = JAI(J_Camera_Close, *camera);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not close the camera !");
        return status;
    }
    *camera = nullptr;
    jai_print_info("Closed camera");
    return 0;
}

// Works in two steps: the camera's PixelFormat value is translated into the SDK's own format code,
// and that code gives the name and the bit depth. -1 means that no format is known, and run() then
// gives up.
INT32 jai_get_pixel_format(void* camera, INT64* genicam_format, UINT64* sdk_format, o_str* text)
{
    *genicam_format = 0;
    if (!get_int64(camera, "PixelFormat", genicam_format))
        return -1;
    if (JAI(J_Image_Get_PixelFormat, camera, *genicam_format, sdk_format) != JAI_SUCCESS)
        return -1;
    char name[TEXT_SIZE] = {};
    const INT32 status = JAI(J_Image_Get_PixelFormatName, camera, *sdk_format, name, TEXT_SIZE);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Can find pixel format name.");
        // Still a success, because both format values are set; only the text for the settings page
        // is left as it was.
        return 0;
    }
    name[TEXT_SIZE - 1] = 0;
    const INT32 bits = bits_of(*sdk_format);
    jai_print_info("pixel format is %.64s with %d bits per pixel", name, bits);
    if (text != nullptr) {
        text->set(name);
        text->add(" ");
        text->add_int(bits);
    }
    return 0;
}

// Copies a camera value to the local device, the receiving side of the link, so that both expect
// the same image. Each obstacle ends it silently, since a camera may have no such device or node.
void jai_grabber_set_int(void* camera, C_PCHAR name, INT64 value, C_PCHAR camera_id)
{
    void* device = nullptr;
    if (JAI(J_Camera_GetLocalDeviceHandle, camera, &device) != JAI_SUCCESS || device == nullptr)
        return;
    void* node = device_node(device, name);
    if (node == nullptr || JAI(J_Node_SetValueInt64, node, static_cast<UINT8>(0), value) != JAI_SUCCESS)
        return;
    // Only devices whose camera id holds this text get a second node set. For these "Width" is
    // repeated as "IncomingWidth" and "Height" as "IncomingHeight"; other names stop at the next
    // test.
    if (std::strstr(camera_id, "TLActiveSilicon") == nullptr)
        return;
    if (std::strstr(name, "Width") == nullptr && std::strstr(name, "Height") == nullptr)
        return;
    const std::string incoming = std::string("Incoming") + name;
    if (void* in = device_node(device, incoming.c_str()))
        JAI(J_Node_SetValueInt64, in, static_cast<UINT8>(0), value);
}

void jai_grabber_set_pixel_format(void* camera, UINT64 sdk_format, C_PCHAR camera_id)
{
    void* device = nullptr;
    if (JAI(J_Camera_GetLocalDeviceHandle, camera, &device) != JAI_SUCCESS || device == nullptr)
        return;
    char name[TEXT_SIZE] = {};
    // The device's node is set by name, not by number, so the SDK's format is turned into text
    // first.
    if (JAI(J_Image_Get_PixelFormatName, camera, sdk_format, name, TEXT_SIZE) != JAI_SUCCESS)
        return;
    name[TEXT_SIZE - 1] = 0;
    void* node = device_node(device, "PixelFormat");
    if (node == nullptr || JAI(J_Node_SetValueString, node, static_cast<UINT8>(0), name) != JAI_SUCCESS)
        return;
    if (std::strstr(camera_id, "TLActiveSilicon") == nullptr)
        return;
    // The counterpart of the incoming size nodes, for the same kind of camera id.
    if (void* in = device_node(device, "IncomingPixelFormat"))
        JAI(J_Node_SetValueString, in, static_cast<UINT8>(0), name);
}

void jai_print_nodes(void* camera)
{
    UINT32 n = 0;
    if (JAI(J_Camera_GetNumOfNodes, camera, &n) != JAI_SUCCESS)
        return;
    jai_print_info("%u nodes were found", n);
    for (UINT32 i = 0; i < n; i++) {
        void* node = nullptr;
        char name[NODE_TEXT_SIZE] = {};
        UINT32 size = NODE_TEXT_SIZE;
        // A node without a handle or a name is skipped and the listing goes on with the next
        // index.
        if (JAI(J_Camera_GetNodeByIndex, camera, i, &node) != JAI_SUCCESS ||
            JAI(J_Node_GetName, node, name, &size, 0u) != JAI_SUCCESS)
            continue;
        name[NODE_TEXT_SIZE - 1] = 0;
        // Stays 0 if the type can't be read; the name line below is printed either way.
        INT32 type = 0;
        if (JAI(J_Node_GetType, node, &type) == JAI_SUCCESS)
            jai_print_info("\tType\t%d", type);
        jai_print_info("%u NodeName = %.64s\t\t%.64s", i, name, jai_node_type_name(type));
        char text[NODE_TEXT_SIZE] = {};
        // The calls take the size by pointer and may overwrite it, so the full buffer size is
        // restored before each one.
        size = NODE_TEXT_SIZE;
        if (JAI(J_Node_GetDisplayName, node, text, &size) == JAI_SUCCESS) {
            text[NODE_TEXT_SIZE - 1] = 0;
            jai_print_info("\tDisplayName\t%.64s", text);
        }
        size = NODE_TEXT_SIZE;
        if (JAI(J_Node_GetDescription, node, text, &size) == JAI_SUCCESS) {
            text[NODE_TEXT_SIZE - 1] = 0;
            jai_print_info("\tDescription\t%.64s", text);
        }
    }
}

// ---------------------------------------------------------------- capture

c_capture_jai::c_capture_jai()
{
    // Listed from construction rather than from the open, so the list also holds captures that
    // never opened.
    live_captures().push_back(this);
}

c_capture_jai::~c_capture_jai()
{
    // After jai_factory_close() b_open is false, so a capture that outlives the factory makes no
    // SDK call here.
    if (b_open) {
        stop();
        jai_camera_close(&camera);
        b_open = false;
    }
    std::vector<c_capture_jai*>& list = live_captures();
    // Taken out last, or jai_factory_close() would later follow a pointer to a deleted object.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

INT32 c_capture_jai::get_device_nb()
{
    return jai_camera_nb;
}

void c_capture_jai::set_preview(bool preview)
{
    b_view_window = preview;
}

INT32 c_capture_jai::open_specific(INT32 device_index, FLOAT32, const o_str*)
{
    if (b_open)
        return 0;
    // The settings object is required, since the id and sensor size are written to it and the
    // first settings are read from it.
    if (!jai_sdk_ready || ui == nullptr)
        return -1;
    UINT32 size = ID_SIZE;
    // The id is kept in the object because run() passes it to the grabber functions, which choose
    // their nodes by it.
    const INT32 status = JAI(J_Factory_GetCameraIDByIndex, jai_factory, device_index, camera_id, &size);
    camera_id[ID_SIZE - 1] = 0;
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not get the camera ID !");
        return -1;
    }
    if (jai_camera_open(camera_id, &camera, &b_stream_enabled) != 0)
        return -1;
    ui->camera_id.set(camera_id);
    INT64 value = 0;
    // A size that can not be read shows 0.
    ui->sensor_size_x = get_int64(camera, "SensorWidth", &value) ? static_cast<INT32>(value) : 0;
    value = 0;
    ui->sensor_size_y = get_int64(camera, "SensorHeight", &value) ? static_cast<INT32>(value) : 0;
    // Sends the black level and exposure before streaming and fills the gains, so the callback
    // finds them ready with the first image.
    apply_realtime();
    // Set last, so each failed open above leaves the capture closed.
    b_open = true;
    return 0;
}

bool c_capture_jai::run(bool)
{
    if (!b_open || b_running || ui == nullptr || !jai_sdk_ready) {
        b_running = false;
        return false;
    }
    if (!b_stream_enabled) {
        jai_print_error("Streaming not enabled on this device.");
        return false;
    }
    set_double(camera, "AcquisitionFrameRate", static_cast<double>(ui->framerate_asked));
    // The wanted size is written before the camera's size is read below. A refusal is only
    // reported, as the stream follows the values read back.
    if (ui->define_offset_size) {
        const C_PCHAR names[2] = {"Width", "Height"};
        const INT64 values[2] = {ui->x_size, ui->y_size};
        for (INT32 i = 0; i < 2; i++) {
            const INT32 status = JAI(J_Camera_SetValueInt64, camera, names[i], values[i]);
            if (status != JAI_SUCCESS)
                jai_print_error_code(status, "Could not set Int64 value %" PRId64 " for %.64s", values[i], names[i]);
        }
    }
    INT64 w = 0, h = 0;
    // Read back rather than taken from the options: the camera may have refused or adjusted the
    // size, and the buffer must fit what it really sends.
    if (!get_int64(camera, "Width", &w))
        return false;
    jai_grabber_set_int(camera, "Width", w, camera_id);
    if (!get_int64(camera, "Height", &h))
        return false;
    jai_grabber_set_int(camera, "Height", h, camera_id);
    INT64 genicam_format = 0;
    UINT64 sdk_format = 0;
    if (jai_get_pixel_format(camera, &genicam_format, &sdk_format, &ui->stream_format) != 0)
        return false;
    jai_grabber_set_pixel_format(camera, sdk_format, camera_id);
    // Held as INT64 so that the size product below is worked out in 64 bits.
    const INT64 bits = bits_of(sdk_format);
    set_frame_format(static_cast<INT32>(w), static_cast<INT32>(h), 23);
    // Opened before the stream because the callback looks at view_window as soon as images arrive.
    // Failing here leaves nothing to undo.
    if (b_view_window) {
        jai_point position{100, 50};
        jai_size size{static_cast<INT32>(w), static_cast<INT32>(h)};
        const INT32 status = JAI(J_Image_OpenViewWindowA, "Image View Window", &position, &size, &view_window);
        if (status != JAI_SUCCESS) {
            jai_print_error_code(status, "Could not open view window !");
            view_window = nullptr;
            return false;
        }
        jai_print_info("Opening view window succeeded");
    }
    // Bytes per image: 12 bits at 1920 x 1080 give 12 * 1080 * 1920 / 8 = 3110400.
    const INT64 buffer = bits * h * w / 8;
    // The stream takes the size as a UINT32, so a larger value would be cut to a wrong one; zero
    // or less means the camera gave no usable size.
    if (buffer <= 0 || buffer > 0xFFFFFFFFll) {
        jai_print_error_code(JAI_INVALID_PARAMETER, "Could not open stream !");
        close_stream_and_window();
        return false;
    }
    // No converted image before the stream opens: from then on the stream's
    // callback may allocate one (a camera that streams at once does so
    // before the acquisition's start returns), and that one is kept.
    converted.image_buffer = nullptr;
    // The object itself is the callback's context, so it must stay alive until the stream is
    // closed.
    INT32 status = JAI(J_Image_OpenStream, camera, 0u, static_cast<void*>(this), &jai_stream_callback, &stream,
                       static_cast<UINT32>(buffer), 0u);
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not open stream !");
        // Nulled so that the clean-up below closes the window alone and not a stream that never
        // opened.
        stream = nullptr;
        close_stream_and_window();
        return false;
    }
    jai_print_info("Opening stream succeeded");
    // Comes after the stream, so a receiver exists before the camera sends its first image.
    status = JAI(J_Camera_ExecuteCommand, camera, "AcquisitionStart");
    if (status != JAI_SUCCESS) {
        jai_print_error_code(status, "Could not Start Acquisition !");
        close_stream_and_window();
        return false;
    }
    b_running = true;
    return true;
}

// Closes whatever part of the pair exists, so run() also uses it to undo a half-finished start.
// The stream goes first, since its callback draws into the window and writes the converted image.
void c_capture_jai::close_stream_and_window()
{
    if (stream != nullptr) {
        const INT32 status = JAI(J_Image_CloseStream, stream);
        if (status != JAI_SUCCESS)
            jai_print_error_code(status, "Could not close Stream !");
        stream = nullptr;
        jai_print_info("Closed stream");
    }
    if (view_window != nullptr) {
        const INT32 status = JAI(J_Image_CloseViewWindow, view_window);
        if (status != JAI_SUCCESS)
            jai_print_error_code(status, "Could not close View Window !");
        view_window = nullptr;
        jai_print_info("Closed view window");
    }
    // After the stream is closed no callback runs: the buffer can go.
    if (converted.image_buffer != nullptr)
        JAI(J_Image_Free, &converted);
    converted.image_buffer = nullptr;
}

void c_capture_jai::stop()
{
    // The camera itself stays open after a stop, so run() can start it again without a new open.
    if (!b_running || camera == nullptr)
        return;
    const INT32 status = JAI(J_Camera_ExecuteCommand, camera, "AcquisitionStop");
    // Only reported: the stream and window are closed even if the camera ignored the command.
    if (status != JAI_SUCCESS)
        jai_print_error_code(status, "Could not Stop Acquisition !");
    close_stream_and_window();
    b_running = false;
    b_streaming = false;
}

void c_capture_jai::close_specific()
{
    if (!b_open)
        return;
    // The stream depends on the camera handle, so it is shut down before the camera is closed.
    if (b_running && camera != nullptr)
        stop();
    const INT32 status = JAI(J_Camera_Close, camera);
    if (status == JAI_SUCCESS) {
        camera = nullptr;
        jai_print_info("Closed camera");
    } else {
        jai_print_error_code(status, "Could not close the camera !");
    }
    // Set whether or not the SDK agreed to close, so the close is not tried a second time.
    b_open = false;
}

void c_capture_jai::update()
{
    if (!b_open || ui == nullptr)
        return;
    // A one-shot request: the flag is cleared before the listing, so one press prints the nodes
    // once.
    if (ui->print_nodes_trig) {
        ui->print_nodes_trig = false;
        jai_print_nodes(camera);
    }
    if (b_running)
        apply_realtime();
}

void c_capture_jai::apply_realtime()
{
    if (ui == nullptr)
        return;
    // The SDK takes gains in steps of 1/4096, with 4096 as 1.0: a red gain of 1.5 with factor 1
    // becomes 6144. Adding 0.5 before floor() rounds to the nearest step. The stream thread loads
    // these on its own, so a change shows from the next image on.
    const double f = static_cast<double>(ui->gain_factor) * 4096.0;
    gain_r = static_cast<INT32>(std::floor(static_cast<double>(ui->gain_red) * f + 0.5));
    gain_g = static_cast<INT32>(std::floor(static_cast<double>(ui->gain_green) * f + 0.5));
    gain_b = static_cast<INT32>(std::floor(static_cast<double>(ui->gain_blue) * f + 0.5));
    // The option is a fraction of 511, so 0.5 gives 255.5. It is sent only when it differs from
    // the last one, which spares the camera a write on each update.
    const double black = static_cast<double>(ui->black_level) * 511;
    if (black != last_black_level) {
        set_double(camera, "BlackLevel", black);
        last_black_level = black;
    }
    // Milliseconds to microseconds: 10 ms is sent as 10000.
    const double exposure = static_cast<double>(ui->exposure_time_ms) * 1000.0;
    if (exposure != last_exposure_us) {
        set_double(camera, "ExposureTime", exposure);
        last_exposure_us = exposure;
    }
}

// Runs on the SDK's thread for each image of the stream. It shows the image, converts it with the
// present gains and passes it on; any step that fails drops this image only.
void jai_stream_callback(void* context, jai_image* image)
{
    c_capture_jai* capture = static_cast<c_capture_jai*>(context);
    if (capture == nullptr || image == nullptr)
        return;
    // 4096 is a gain of 1.0 on the scale of apply_realtime(), so the window shows the image
    // without the user's colour gains.
    if (capture->view_window != nullptr)
        JAI(J_Image_ShowImage, capture->view_window, image, 4096u, 4096u, 4096u);
    // Allocated from the first image of a stream, whose layout it takes, and reused for the rest;
    // close_stream_and_window() frees it.
    if (capture->converted.image_buffer == nullptr)
        JAI(J_Image_MallocDIB, image, &capture->converted);
    if (capture->converted.image_buffer == nullptr)
        return;
    const c_jai_ui* ui = capture->ui;
    // Read for each image, so a changed option applies at once. Without a settings object it is
    // option 3 without multicore, which gives 2.
    const INT32 algorithm = jai_bayer_value(ui ? ui->bayer : 3, ui ? ui->bayer_multicore : false);
    if (JAI(J_Image_FromRawToDIBEx, image, &capture->converted, algorithm, static_cast<UINT32>(capture->gain_r.load()),
            static_cast<UINT32>(capture->gain_g.load()), static_cast<UINT32>(capture->gain_b.load())) != JAI_SUCCESS)
        return;
    capture->got_frame(capture->converted.image_buffer, "Capture Jai", 0, true);
    // Counts only images that were converted and handed over, not those dropped above.
    capture->frames_delivered++;
}
