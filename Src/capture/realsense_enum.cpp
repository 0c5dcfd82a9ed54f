// The RealSense enumeration (c_capture_realsense::do_enum) and the device
// listing, with the kind's print helpers, names and depth-scale reader.
// View thread; the prints from any thread.
#include "capture/realsense_enum.h"

#include <cstdarg>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/print.h"
#include "capture/capture_realsense.h"
#include "capture/capture_settings.h"
#include "capture/realsense_lib.h"

// Lists the connected cameras with their sensors, options and stream profiles as printed text, and
// keeps the camera count in a global. capture_enum_realsense tries to bind the library once and
// hands on to do_enum, which opens the context, device list, device and sensors in that order and
// passes each sensor to the listing helpers. Calls that take an error argument go through
// rs2_call, so a failure leaves the helpers as an rs2_failure and ends in do_enum's catch, where
// the error record is printed and freed. The helpers have no catch of their own, so any other
// caller must bring one.
INT32 realsense_device_nb = 0;
bool realsense_set_up = false;
o_str realsense_dll_version;
realsense_load_state realsense_load;

namespace {

constexpr C_PCHAR PREFIX = "### REALSENSE -> ";

// The index is the library's option number, so the order matters: 0 gives BACKLIGHT_COMPENSATION,
// 13 LASER_POWER and 72 THERMAL_COMPENSATION. An entry added or removed in the middle would shift
// the name of every later option.
const C_PCHAR option_names[] = {
    "BACKLIGHT_COMPENSATION", "BRIGHTNESS", "CONTRAST", "EXPOSURE", "GAIN ", "GAMMA", "HUE", "SATURATION",
    "SHARPNESS", "WHITE_BALANCE", "ENABLE_AUTO_EXPOSURE ", "ENABLE_AUTO_WHITE_BALANCE", "VISUAL_PRESET",
    "LASER_POWER", "ACCURACY", "MOTION_RANGE", "FILTER_OPTION", "CONFIDENCE_THRESHOLD", "EMITTER_ENABLED",
    "FRAMES_QUEUE_SIZE", "TOTAL_FRAME_DROPS", "AUTO_EXPOSURE_MODE", "POWER_LINE_FREQUENCY", "ASIC_TEMPERATURE",
    "ERROR_POLLING_ENABLED", "PROJECTOR_TEMPERATURE", "OUTPUT_TRIGGER_ENABLED", "MOTION_MODULE_TEMPERATURE",
    "DEPTH_UNITS", "ENABLE_MOTION_CORRECTION", "AUTO_EXPOSURE_PRIORITY", "COLOR_SCHEME",
    "HISTOGRAM_EQUALIZATION_ENABLED", "MIN_DISTANCE", "MAX_DISTANCE", "TEXTURE_SOURCE", "FILTER_MAGNITUDE",
    "FILTER_SMOOTH_ALPHA", "FILTER_SMOOTH_DELTA", "HOLES_FILL", "STEREO_BASELINE", "AUTO_EXPOSURE_CONVERGE_STEP",
    "INTER_CAM_SYNC_MODE", "STREAM_FILTER", "STREAM_FORMAT_FILTER", "STREAM_INDEX_FILTER", "EMITTER_ON_OFF",
    "ZERO_ORDER_POINT_X", "ZERO_ORDER_POINT_Y", "LLD_TEMPERATURE", "MC_TEMPERATURE", "MA_TEMPERATURE",
    "HARDWARE_PRESET", "GLOBAL_TIME_ENABLED", "APD_TEMPERATURE", "ENABLE_MAPPING", "ENABLE_RELOCALIZATION",
    "ENABLE_POSE_JUMPING", "ENABLE_DYNAMIC_CALIBRATION", "DEPTH_OFFSET", "LED_POWER", "ZERO_ORDER_ENABLED",
    "ENABLE_MAP_PRESERVATION", "FREEFALL_DETECTION_ENABLED", "AVALANCHE_PHOTO_DIODE", "POST_PROCESSING_SHARPENING",
    "PRE_PROCESSING_SHARPENING", "NOISE_FILTERING", "INVALIDATION_BYPASS", "AMBIENT_LIGHT", "SENSOR_MODE",
    "EMITTER_ALWAYS_ON", "THERMAL_COMPENSATION",
};
// Catches a dropped or doubled entry at compile time, but not two entries that changed places.
static_assert(std::size(option_names) == 73);

const C_PCHAR info_names[] = {
    "Name", "Device serial number", "Primary firmware version", "Recommended firmware version",
    "Unique identifier ", "Firmware logging", "Advanced mode", "Product ID", "EEPROM is locked", "USB",
    "Product line ", "ASIC serial number", "Firmware update ID", "IP address for remote camera.",
};
// Ties the table to the loop bound of realsense_list_device_info, so each number below INFO_COUNT
// has a name.
static_assert(std::size(info_names) == rs2::INFO_COUNT);

// A reference, not a copy: the entry pointers are read at each call, so those set by a later load
// are seen here.
c_dll_realsense& rs = dll_realsense;

// The device's description: its name or "Unknown Device", a blank, "#" and
// its serial number or "########".
std::string device_description(const rs2_device* device)
{
    // Support is asked first because reading a field the device lacks raises a library error,
    // which would end the whole listing. The text is copied into the string, so the result does
    // not depend on the device handle staying open.
    std::string text = rs2_call(rs.rs2_supports_device_info, device, int(rs2::INFO_NAME))
                           ? rs2_call(rs.rs2_get_device_info, device, int(rs2::INFO_NAME))
                           : "Unknown Device";
    text += " ";
    if (rs2_call(rs.rs2_supports_device_info, device, int(rs2::INFO_SERIAL_NUMBER))) {
        text += "#";
        text += rs2_call(rs.rs2_get_device_info, device, int(rs2::INFO_SERIAL_NUMBER));
    } else {
        text += "########";
    }
    return text;
}

std::string sensor_name(const rs2_sensor* sensor)
{
    if (rs2_call(rs.rs2_supports_sensor_info, sensor, int(rs2::INFO_NAME)))
        return rs2_call(rs.rs2_get_sensor_info, sensor, int(rs2::INFO_NAME));
    return "Unknown Sensor";
}

rs2_options* options_of(rs2_sensor* sensor)
{
    // The C interface declares the two handles as unrelated opaque types, while its option calls
    // accept a sensor handle as the options handle. With both types incomplete, a static_cast
    // would not compile.
    return reinterpret_cast<rs2_options*>(sensor);
}

}  // namespace

void print_realsense(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_line_prefixed_v(PREFIX, format, args);
    va_end(args);
}

void realsense_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v(PREFIX, format, args);
    va_end(args);
}

// Takes ownership of the error: the record must not be used or freed again after this call. A null
// error is accepted and gives the message with an empty function and empty arguments.
void realsense_error_code(rs2_error* error, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v(PREFIX, format, args);
    va_end(args);
    // The entry pointers are tested too, since they stay null until the library is bound. Both
    // strings belong to the error record, so they are read and printed before it is freed.
    C_PCHAR function = error && rs.rs2_get_failed_function ? rs.rs2_get_failed_function(error) : nullptr;
    C_PCHAR arguments = error && rs.rs2_get_failed_args ? rs.rs2_get_failed_args(error) : nullptr;
    print_error_prefixed(PREFIX, "\terror code is %s : %s", function ? function : "", arguments ? arguments : "");
    if (error && rs.rs2_free_error)
        rs.rs2_free_error(error);
}

C_PCHAR realsense_option_name(INT32 option)
{
    if (option >= 0 && option < INT32(std::size(option_names)))
        return option_names[option];
    // 95 is the end mark of the option numbers and the loop bound in realsense_list_options. A
    // number in the gap, such as 80, gives "Undefined".
    return option == 95 ? "COUNT" : "Undefined";
}

C_PCHAR realsense_info_name(INT32 info)
{
    if (info >= 0 && info < INT32(std::size(info_names)))
        return info_names[info];
    return "Undefined";
}

FLOAT32 realsense_depth_scale(rs2_sensor* sensor)
{
    // Only a depth sensor has a scale. Asking another kind for it would raise an error and cut the
    // listing short, so the sensor's type is checked first.
    if (!rs2_call(rs.rs2_is_sensor_extendable_to, static_cast<const rs2_sensor*>(sensor),
                  int(rs2::EXTENSION_DEPTH_SENSOR))) {
        print_realsense("%s", "");
        return 0.0f;
    }
    const FLOAT32 scale = rs2_call(rs.rs2_get_depth_scale, sensor);
    print_realsense("Scale factor for depth sensor is: %.8f", double(scale));
    print_realsense("%s", "");
    return scale;
}

void realsense_list_device_info(const rs2_device* device)
{
    for (INT32 i = 0; i < rs2::INFO_COUNT; i++) {
        if (rs2_call(rs.rs2_supports_device_info, device, int(i)))
            print_realsense("%s : %s ", realsense_info_name(i), rs2_call(rs.rs2_get_device_info, device, int(i)));
        else
            print_realsense("%s : N/A", realsense_info_name(i));
    }
    print_realsense("%s", "");
}

void realsense_list_options(rs2_sensor* sensor, C_PCHAR name)
{
    print_realsense("Sensor %s supports the following options:", name);
    const rs2_options* options = options_of(sensor);
    // Runs through 0 to 94, past the 73 named options, so a supported option numbered 73 or higher
    // is still listed, under the name "Undefined".
    for (int i = 0; i < 95; i++) {
        if (!rs2_call(rs.rs2_supports_option, options, i))
            continue;
        C_PCHAR description = rs2_call(rs.rs2_get_option_description, options, i);
        const float value = rs2_call(rs.rs2_get_option, options, i);
        float min = 0, max = 0, step = 0, def = 0;
        // The library fills min, max, step, default in that order, while the printed bracket holds
        // min, max, default, step. Keep the two orders apart when changing either line.
        rs2_call(rs.rs2_get_option_range, options, i, &min, &max, &step, &def);
        print_realsense("RS2_OPTION %s : %s : [ %.4f, %.4f, %.4f, %.4f ] : %.4f", realsense_option_name(i),
                        description ? description : "", double(min), double(max), double(def), double(step),
                        double(value));
    }
    print_realsense("%s", "");
}

std::vector<std::pair<int, int>> realsense_stream_pairs(rs2_sensor* sensor)
{
    // The list owns its profiles: the pointers fetched below are not deleted one by one and must
    // not be used after the holder goes.
    rs2_ptr<rs2_stream_profile_list> list(rs2_call(rs.rs2_get_stream_profiles, sensor),
                                          rs.rs2_delete_stream_profiles_list);
    const rs2_stream_profile_list* profiles = list.get();
    const int n = rs2_call(rs.rs2_get_stream_profiles_count, profiles);
    // The set drops repeats and sorts by stream, then index. Depth profiles in five sizes, all (1,
    // 0), with infrared (3, 1) and (3, 2) leave three pairs.
    std::set<std::pair<int, int>> pairs;
    for (int i = 0; i < n; i++) {
        const rs2_stream_profile* p = rs2_call(rs.rs2_get_stream_profile, profiles, i);
        int stream = 0, format = 0, index = 0, uid = 0, rate = 0;
        rs2_call(rs.rs2_get_stream_profile_data, p, &stream, &format, &index, &uid, &rate);
        pairs.insert({stream, index});
    }
    print_realsense("Sensor consists of %d streams:", INT32(pairs.size()));
    // Called directly, not through rs2_call, because this entry takes no error argument.
    for (const auto& [stream, index] : pairs)
        print_realsense("- %s # %d", rs.rs2_stream_to_string(stream), index);
    return {pairs.begin(), pairs.end()};
}

void realsense_list_streams(rs2_sensor* sensor)
{
    // Called for its printed lines; the returned pairs are not needed. It frees its own profile
    // list, so the list is queried again below.
    realsense_stream_pairs(sensor);
    rs2_ptr<rs2_stream_profile_list> list(rs2_call(rs.rs2_get_stream_profiles, sensor),
                                          rs.rs2_delete_stream_profiles_list);
    const int n = rs2_call(rs.rs2_get_stream_profiles_count, static_cast<const rs2_stream_profile_list*>(list.get()));
    print_realsense("%s", "");
    print_realsense("Sensor provides the following stream profiles:");
    for (int i = 0; i < n; i++) {
        const rs2_stream_profile* p =
            rs2_call(rs.rs2_get_stream_profile, static_cast<const rs2_stream_profile_list*>(list.get()), i);
        // Profiles without a picture size, such as motion streams, are skipped, since the
        // resolution call below needs a video profile. The printed number is the position in the
        // library's list, so it can jump, for example from 3 to 5.
        if (!rs2_call(rs.rs2_stream_profile_is, p, int(rs2::EXTENSION_VIDEO_PROFILE)))
            continue;
        int stream = 0, format = 0, index = 0, uid = 0, rate = 0, width = 0, height = 0;
        rs2_call(rs.rs2_get_stream_profile_data, p, &stream, &format, &index, &uid, &rate);
        rs2_call(rs.rs2_get_video_stream_resolution, p, &width, &height);
        print_realsense("Profile %d : %s # %d : %s %dx%d @ %d Hz", i, rs.rs2_stream_to_string(stream), index,
                        rs.rs2_format_to_string(format), width, height, rate);
    }
}

INT32 c_capture_realsense::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    // Cleared before the checks, so a refused or failed enumeration does not leave the count of an
    // earlier one.
    realsense_device_nb = 0;
    if (!realsense_allow) {
        print_error("Realsense SDK not allowed : goto to prefs (ctrl F10 then under tracker) to change this.");
        return 0;
    }
    if (!realsense_set_up) {
        realsense_error("Realsense SDK not initialized,");
        return 0;
    }
    realsense_dll_version.set("2.54.2");
    print_realsense("Realsense API Version : %s", realsense_dll_version.c_str());
    try {
        // Set before the context is created, so warnings raised while creating it already reach
        // the console.
        rs2_call(rs.rs2_log_to_console, int(rs2::LOG_SEVERITY_WARN));
        // The holders release in reverse order of declaration: sensors, sensor list, device,
        // device list, then context. Declaring them in another order would change that.
        rs2_ptr<rs2_context> context(rs2_call(rs.rs2_create_context, rs2::API_VERSION), rs.rs2_delete_context);
        rs2_ptr<rs2_device_list> list(rs2_call(rs.rs2_query_devices, static_cast<const rs2_context*>(context.get())),
                                      rs.rs2_delete_device_list);
        const rs2_device_list* devices = list.get();
        // If this call throws, nothing is assigned and the count stays 0.
        realsense_device_nb = rs2_call(rs.rs2_get_device_count, devices);
        if (realsense_device_nb == 0) {
            realsense_error("No device connected, please connect a RealSense device");
            return 0;
        }
        print_realsense("%d Realsense cameras were found", realsense_device_nb);
        for (int d = 0; d < realsense_device_nb; d++) {
            rs2_ptr<rs2_device> device(rs2_call(rs.rs2_create_device, devices, d), rs.rs2_delete_device);
            const std::string description = device_description(device.get());
            print_realsense("Camera %d : %s", d, description.c_str());
            realsense_list_device_info(device.get());
            rs2_ptr<rs2_sensor_list> sensors(rs2_call(rs.rs2_query_sensors, static_cast<const rs2_device*>(device.get())),
                                             rs.rs2_delete_sensor_list);
            const int n = rs2_call(rs.rs2_get_sensors_count, static_cast<const rs2_sensor_list*>(sensors.get()));
            print_realsense("Device %s has of %d sensors:", description.c_str(), n);
            // Keeps the sensors open across two passes: the first prints all the names together,
            // the second the details of each. Both vectors are filled in step, so index s means
            // the same sensor in each.
            std::vector<rs2_ptr<rs2_sensor>> held;
            std::vector<std::string> names;
            for (int s = 0; s < n; s++) {
                held.emplace_back(rs2_call(rs.rs2_create_sensor, static_cast<const rs2_sensor_list*>(sensors.get()), s),
                                  rs.rs2_delete_sensor);
                names.push_back(sensor_name(held.back().get()));
                print_realsense("Sensor %d : %s", s, names.back().c_str());
            }
            print_realsense("%s", "");
            for (size_t s = 0; s < held.size(); s++) {
                realsense_list_options(held[s].get(), names[s].c_str());
                // The returned scale is dropped; the call is made for its printed line.
                realsense_depth_scale(held[s].get());
                realsense_list_streams(held[s].get());
            }
        }
    } catch (const rs2_failure& failure) {
        // The holders were already released while the exception unwound. One failure ends the
        // listing for the remaining cameras too, but the count stands: with three cameras and a
        // failure on the second, 3 is returned.
        realsense_error_code(failure.error, "Can't detect camera");
    }
    return realsense_device_nb;
}

INT32 capture_enum_realsense()
{
    // Not allowed: the enumeration's refusal is printed when a video
    // texture asks for the kind, not at every start.
    if (!realsense_allow)
        return 0;
    // The SDK's library is tried once: a missing one is said once.
    if (!realsense_set_up && !realsense_load.load_tried) {
        // Marked before the load, so a failed attempt is not repeated; do_enum then reports the
        // library as not initialized. While the kind is not allowed this point is not reached, so
        // allowing it later still gets its one attempt.
        realsense_load.load_tried = true;
        realsense_set_up = dll_realsense.load();
    }
    return c_capture_realsense::do_enum();
}
