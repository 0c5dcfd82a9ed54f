// The uEye camera-settings layer of c_capture_ueye (capture_ueye.h, the
// "Settings layer" members): the read of the camera's ranges, defaults and
// information at open, and the send of changed settings while running.
// View thread only.
#include <cstring>
#include <string>
#include <vector>

#include "base/print.h"
#include "capture/capture_ueye.h"
#include "capture/ueye_dll.h"
#include "capture/ueye_ui.h"

namespace {

// Keeps the camera and its settings object in step. At open it reads the ranges, defaults and
// current values into the capture's members and passes them on to the settings object. While
// running, it compares each wanted value with the one last sent, sends only what differs and, for
// most settings, reads back what the camera took. Pixel clock, frame rate and exposure depend on
// each other, so a change of one rereads others. A pending request for the defaults is handled
// alone and ends the pass.
constexpr size_t RECORD_SIZE = 512;

INT32 int_at(const UINT8* record, size_t offset)
{
    // memcpy reads the field without breaking the aliasing rules, whatever its alignment. The
    // caller keeps offset + 4 within the record.
    INT32 v = 0;
    std::memcpy(&v, record + offset, sizeof(v));
    return v;
}

// A text of the record (bounded by the next field); a first byte 0 gives "".
std::string text_at(const UINT8* record, size_t offset, size_t room)
{
    const char* p = reinterpret_cast<const char*>(record + offset);
    // strnlen stops at the field's end, so a text that fills its field without a closing zero does
    // not run into the next one.
    return std::string(p, strnlen(p, room));
}

// Translates the camera record's type byte into the number given to set_camera_info: 66 gives 4,
// 128 gives 5. A byte without a case gives 0.
INT32 camera_type_of(INT32 byte)
{
    switch (byte) {
    case 64: return 1;
    case 65: return 2;
    case 66: return 4;
    case 128: return 5;
    case 129: return 6;
    default: return 0;
    }
}

// Entry i names bit i of the supported-models mask, in the same bit order that
// ueye_color_model_index uses.
C_PCHAR const color_model_names[] = {"SRGB D50", "sRGB D65", "CIE RGB E", "ECI RGB D50", "Adobe RGB D65"};

// Entry i names bit i of the feature mask, so entries must not be reordered. The loop in
// read_camera_settings runs to 20, the number of entries here. Entry 10, SENSOR_SOURCE_GAIN, is
// the bit that decides source_gain_supported.
C_PCHAR const feature_names[] = {"SHUTTER_MODE_ROLLING",
                                 "SHUTTER_MODE_GLOBAL",
                                 "LINESCAN_MODE_FAST",
                                 "LINESCAN_NUMBER",
                                 "PREFER_XS_HS_MODE",
                                 "LOG_MODE",
                                 "SHUTTER_MODE_ROLLING_GLOBAL_START",
                                 "SHUTTER_MODE_GLOBAL_ALTERNATIVE_TIMING",
                                 "VERTICAL_AOI_MERGE",
                                 "FPN_CORRECTION",
                                 "SENSOR_SOURCE_GAIN",
                                 "BLACK_REFERENCE",
                                 "SENSOR_BIT_DEPTH",
                                 "TEMPERATURE",
                                 "JPEG_COMPRESSION",
                                 "NOISE_REDUCTION",
                                 "TIMESTAMP_CONFIGURATION",
                                 "IMAGE_EFFECT",
                                 "EXTENDED_PIXELCLOCK_RANGE",
                                 "MULTI_INTEGRATION"};

}  // namespace

// ---------------------------------------------------------------- reads

void c_capture_ueye::read_pixel_clock()
{
    // Three INT32 filled by one call, hence 12 bytes. Zeros remain if the call writes nothing.
    INT32 range[3] = {0, 0, 0};
    UEYE(is_PixelClock, camera, 3u, range, 12u);
    UEYE(is_PixelClock, camera, 5u, &pixel_clock, 4u);
    // The current clock is stored in the capture even without a settings object; only the range
    // and the bandwidth need one.
    if (ui == nullptr)
        return;
    ui->bandwidth_mhz = UEYE(is_GetUsedBandwidth, camera);
    ui->set_pixel_clock_read(pixel_clock, range[0], range[1], range[2]);
}

void c_capture_ueye::read_exposure()
{
    // The first four entries are passed on as limits and default, in the order read; the fifth is
    // the current exposure. Each is a double, hence the size of 8.
    double value[5] = {0, 0, 0, 0, 0};
    UEYE(is_Exposure, camera, 3u, &value[0], 8u);
    UEYE(is_Exposure, camera, 4u, &value[1], 8u);
    UEYE(is_Exposure, camera, 5u, &value[2], 8u);
    UEYE(is_Exposure, camera, 2u, &value[3], 8u);
    UEYE(is_Exposure, camera, 7u, &value[4], 8u);
    // The member is a FLOAT32, so the value handed to the settings object has been narrowed and
    // widened again and may differ slightly from what the camera reported.
    exposure = static_cast<FLOAT32>(value[4]);
    if (ui == nullptr)
        return;
    ui->bandwidth_mhz = UEYE(is_GetUsedBandwidth, camera);
    ui->set_exposure_time_read(static_cast<double>(exposure), value[0], value[1], value[2], value[3]);
}

void c_capture_ueye::read_frame_rate()
{
    double shortest = 0, longest = 0, step = 0, fps = 0;
    // The camera reports frame times, while the settings object wants rates, so the limits swap:
    // times from 0.01 to 0.5 seconds become rates from 2 to 100 frames per second.
    UEYE(is_GetFrameTimeRange, camera, &shortest, &longest, &step);
    UEYE(is_GetFramesPerSecond, camera, &fps);
    if (ui == nullptr)
        return;
    // A zero time gives no rate rather than an infinite one.
    ui->set_framerate_read(fps, longest > 0 ? 1.0 / longest : 0, shortest > 0 ? 1.0 / shortest : 0,
                           step > 0 ? 1.0 / step : 0);
}

void c_capture_ueye::read_saturation()
{
    // Here the function's return value is the saturation itself, not a status. The code 0x8000 in
    // the first argument asks for U, 0x8001 in the second asks for V.
    saturation_u = UEYE(is_SetSaturation, camera, 0x8000, 0);
    saturation_v = UEYE(is_SetSaturation, camera, 0, 0x8001);
    if (ui == nullptr)
        return;
    ui->set_saturation_read(saturation_u, saturation_v);
}

// Needs an open camera; open_specific calls it last. Values are stored in the capture whether or
// not a settings object is attached, because the sends use the stored defaults later.
void c_capture_ueye::read_camera_settings()
{
    // 1. Sensor and camera information.
    std::vector<UINT8> sensor(RECORD_SIZE, 0), info(RECORD_SIZE, 0);
    // The buffers start as zeros, so a field the library does not fill reads as 0 or as an empty
    // text.
    UEYE(is_GetSensorInfo, camera, sensor.data());
    if (UEYE(is_GetCameraInfo, camera, info.data()) == 0 && ui != nullptr) {
        const UINT8* s = sensor.data();
        ui->set_sensor_info(text_at(s, 2, 32).c_str(), int_at(s, 36), int_at(s, 40), sensor[34] == 2,
                            int_at(s, 44) != 0, int_at(s, 48) != 0, int_at(s, 56) != 0, int_at(s, 52) != 0,
                            int_at(s, 60) != 0);
        const UINT8* c = info.data();
        // The fields lie end to end: texts at 0, 12, 32 and 42 with rooms of 12, 20, 10 and 12
        // bytes, then single bytes at 54 and 55. Each room ends where the next field starts.
        ui->set_camera_info(text_at(c, 0, 12).c_str(), text_at(c, 12, 20).c_str(), text_at(c, 32, 10).c_str(),
                            text_at(c, 42, 12).c_str(), info[54], camera_type_of(info[55]));
    }
    // 2-4. Pixel clock, exposure, frame rate.
    read_pixel_clock();
    read_exposure();
    read_frame_rate();
    // 5. Colour temperature and colour model.
    INT32 model = 0;
    // A negative status skips the whole block, and the temperature and model members then keep
    // what they held.
    if (UEYE(is_ColorTemperature, camera, 4u, &model, 4u) >= 0) {
        UEYE(is_ColorTemperature, camera, 8u, &color_temperature_default, 4u);
        UEYE(is_ColorTemperature, camera, 5u, &color_temperature_min, 4u);
        UEYE(is_ColorTemperature, camera, 6u, &color_temperature_max, 4u);
        UEYE(is_ColorTemperature, camera, 7u, &color_temperature_interval, 4u);
        UEYE(is_ColorTemperature, camera, 9u, &color_model_default, 4u);
        INT32 supported = 0;
        UEYE(is_ColorTemperature, camera, 2u, &supported, 4u);
        // Bit i belongs to name i: a mask of 5 has bits 0 and 2 set and traces "SRGB D50" and "CIE
        // RGB E".
        for (INT32 i = 0; i < 5; i++)
            if (supported & (1 << i))
                ueye_trace("RGB Color Model %s supported", color_model_names[i]);
        UEYE(is_ColorTemperature, camera, 3u, &color_temperature, 4u);
        if (ui != nullptr) {
            ui->set_color_temperature_read(color_temperature, color_temperature_min, color_temperature_max,
                                           color_temperature_interval, color_temperature_default);
            // The camera's default is a bit value while the settings object holds an option index,
            // so it is converted: value 4 becomes index 3.
            ui->rbg_color_model_default = ueye_color_model_index(color_model_default);
        }
    }
    // 6. Saturation.
    saturation_u_default = saturation_v_default = 100;
    saturation_u_min = saturation_v_min = 0;
    saturation_u_max = saturation_v_max = 200;
    if (ui != nullptr) {
        ui->set_saturation_range(0, 200, 100);
    }
    read_saturation();
    // 7. Gamma.
    UEYE(is_Gamma, camera, 2u, &gamma_default, 4u);
    // These limits are constants too; only the default and the current gamma come from the camera.
    gamma_min = 1;
    gamma_max = 1000;
    UEYE(is_Gamma, camera, 3u, &gamma, 4u);
    if (ui != nullptr) {
        ui->set_gamma_read(gamma, gamma_min, gamma_max, gamma_default);
    }
    // 8. Black level.
    black_level_auto_supported = black_level_offset_supported = false;
    // Stays 0 when the call fails, leaving both support flags false. Bit 0 stands for the
    // automatic level and bit 1 for the offset, so a mask of 2 means offset only.
    INT32 caps = 0;
    if (UEYE(is_Blacklevel, camera, 1u, &caps, 4u) == 0) {
        black_level_auto_supported = (caps & 1) != 0;
        black_level_offset_supported = (caps & 2) != 0;
    }
    UEYE(is_Blacklevel, camera, 5u, &black_level_default, 4u);
    // One call fills minimum, maximum and interval, in that order.
    INT32 range[3] = {0, 0, 0};
    UEYE(is_Blacklevel, camera, 6u, range, 12u);
    black_level_min = range[0];
    black_level_max = range[1];
    black_level_interval = range[2];
    UEYE(is_Blacklevel, camera, 7u, &black_level, 4u);
    if (ui != nullptr) {
        ui->set_blacklevel_read(black_level_auto_supported, black_level_offset_supported, black_level,
                                black_level_min, black_level_max, black_level_interval, black_level_default);
    }
    // 9. Device features and the source gain.
    INT32 features = 0;
    UEYE(is_DeviceFeature, camera, 1u, &features, 4u);
    // The bound must not exceed the entries of feature_names, which is indexed with the same
    // number.
    for (INT32 i = 0; i < 20; i++)
        if (features & (1 << i))
            ueye_trace("supports %128s", feature_names[i]);
    // Bit 10, value 1024, matches entry 10 of feature_names.
    source_gain_supported = (features & (1 << 10)) != 0;
    // Cleared first, so that after reopening with a camera lacking this feature no range or gain
    // of the earlier one remains.
    source_gain_min = source_gain_max = source_gain_interval = source_gain_default = source_gain = 0;
    if (source_gain_supported) {
        INT32 gain_range[3] = {0, 0, 0};
        UEYE(is_DeviceFeature, camera, 32u, gain_range, 12u);
        source_gain_min = gain_range[0];
        source_gain_max = gain_range[1];
        source_gain_interval = gain_range[2];
        UEYE(is_DeviceFeature, camera, 33u, &source_gain_default, 4u);
        UEYE(is_DeviceFeature, camera, 34u, &source_gain, 4u);
    }
    if (ui != nullptr) {
        ui->set_src_gain_read(source_gain_supported, source_gain, source_gain_min, source_gain_max,
                              source_gain_interval, source_gain_default);
        // Comes last, once all the values read above have been handed over; apply_settings also
        // ends both of its paths with it.
        ui->param_attach();
    }
}

// ---------------------------------------------------------------- sends

void c_capture_ueye::set_pixel_clock(INT32 value)
{
    UEYE(is_PixelClock, camera, 6u, &value, 4u);
    read_pixel_clock();
    read_frame_rate();
    read_exposure();
}

void c_capture_ueye::set_black_level_offset(INT32 value)
{
    UEYE(is_Blacklevel, camera, 8u, &value, 4u);
    // Read back so that the settings object shows the level in effect, not the one requested.
    UEYE(is_Blacklevel, camera, 7u, &black_level, 4u);
    if (ui != nullptr)
        ui->blacklevel_offset_val = black_level;
}

// The call takes no camera handle: this setting belongs to the library as a whole, so it reaches
// beyond this one capture.
void c_capture_ueye::set_openmp(bool on)
{
    INT32 value = on ? 1 : 0;
    if (UEYE(is_Configuration, 7u, &value, 4u) != 0)
        print_error("%s() Error setting OpenMP", "c_capture_ueye::set_openmp");
}

// Wanted values are compared with the sent_ members, not with the values read back. If 10.0 is
// asked and the camera settles on 9.97, the next pass still finds 10.0 already sent and stays
// quiet; a comparison with 9.97 would send it again every frame.
void c_capture_ueye::apply_settings()
{
    if (camera == 0 || ui == nullptr)
        return;
    c_ueye_ui& u = *ui;
    if (u.set_default_trig) {
        // Cleared at once, so one request resets the camera a single time.
        u.set_default_trig = false;
        set_black_level_offset(black_level_default);
        INT32 temperature = color_temperature_default;
        UEYE(is_ColorTemperature, camera, 0u, &temperature, 4u);
        UEYE(is_ColorTemperature, camera, 3u, &color_temperature, 4u);
        u.color_temperature_val = color_temperature;
        // A local copy, since the library takes the value by address and the settings object's
        // default should not be exposed to a write.
        double exposure_default = u.exposure_time_default;
        UEYE(is_Exposure, camera, 12u, &exposure_default, 8u);
        double exposure_now = 0;
        UEYE(is_Exposure, camera, 7u, &exposure_now, 8u);
        exposure = static_cast<FLOAT32>(exposure_now);
        u.exposure_time_val = static_cast<double>(exposure);
        u.bandwidth_mhz = UEYE(is_GetUsedBandwidth, camera);
        INT32 gamma_value = gamma_default;
        UEYE(is_Gamma, camera, 1u, &gamma_value, 4u);
        UEYE(is_Gamma, camera, 3u, &gamma, 4u);
        u.gamma_val = gamma;
        // Sent after the exposure; its rereads refresh the frame rate and exposure, replacing the
        // exposure shown just above with the one valid under the default clock.
        set_pixel_clock(u.pixel_clock_default);
        INT32 model = color_model_default;
        UEYE(is_ColorTemperature, camera, 1u, &model, 4u);
        // The same variable now receives the camera's answer, so the index below reflects the
        // model in effect.
        UEYE(is_ColorTemperature, camera, 4u, &model, 4u);
        // Both are set to the same index, so the colour-model step finds no difference on the next
        // pass.
        color_model_index = u.rbg_color_model_mode = ueye_color_model_index(model);
        UEYE(is_SetSaturation, camera, saturation_u_default, saturation_v_default);
        read_saturation();
        INT32 gain = source_gain_default;
        UEYE(is_DeviceFeature, camera, 35u, &gain, 4u);
        UEYE(is_DeviceFeature, camera, 34u, &source_gain, 4u);
        u.src_gain_val = source_gain;
        u.param_attach();
        // Leaves before the ordinary sends, which could overwrite the defaults in the same pass.
        // The sent_ members are untouched, so wanted values that have not changed are not sent
        // again, and the defaults hold until a setting is altered.
        return;
    }
    // While a use flag is off its setting is neither sent nor remembered. Switched on, the value
    // goes out only if it differs from the last one sent.
    if (u.blacklevel_use) {
        const INT32 v = u.setting_value(u.blacklevel_offset, u.blacklevel_offset_min, u.blacklevel_offset_max);
        if (v != sent_black_level) {
            set_black_level_offset(v);
            sent_black_level = v;
        }
    }
    if (u.color_temperature_use) {
        // Not const, unlike the black level above, because its address is passed to the library.
        INT32 v = u.setting_value_unsigned(u.color_temperature, u.color_temperature_min, u.color_temperature_max);
        if (v != sent_color_temperature) {
            sent_color_temperature = v;
            UEYE(is_ColorTemperature, camera, 0u, &v, 4u);
            UEYE(is_ColorTemperature, camera, 3u, &color_temperature, 4u);
            u.color_temperature_val = color_temperature;
        }
    }
    if (u.exposure_time_use) {
        double v = u.setting_value_double(u.exposure_time, u.exposure_time_min, u.exposure_time_max);
        if (v != static_cast<double>(sent_exposure)) {
            sent_exposure = static_cast<FLOAT32>(v);
            UEYE(is_Exposure, camera, 12u, &v, 8u);
            // The camera may round the requested time, so the one in effect is fetched and shown.
            double now = 0;
            UEYE(is_Exposure, camera, 7u, &now, 8u);
            exposure = static_cast<FLOAT32>(now);
            u.exposure_time_val = static_cast<double>(exposure);
            u.bandwidth_mhz = UEYE(is_GetUsedBandwidth, camera);
        }
    }
    // The frame rate has no use flag and is followed on each pass that gets here. The double
    // member holds the widened value exactly, so the plain comparison is reliable.
    const double rate = static_cast<double>(u.framerate);
    if (rate != sent_frame_rate) {
        sent_frame_rate = rate;
        double accepted = 0;
        UEYE(is_SetFrameRate, camera, rate, &accepted);
        u.framerate_val = accepted;
        // The frame rate limits how long an exposure may last, so the exposure and its range are
        // read again.
        read_exposure();
    }
    if (u.hardware_use) {
        if (u.gain_boost != sent_gain_boost) {
            // Remembered before the call and whatever its result, so a refusal is reported once
            // and not on every frame.
            sent_gain_boost = u.gain_boost;
            if (UEYE(is_SetGainBoost, camera, u.gain_boost ? 1 : 0) != 0)
                print_error("Error setting Gain Boost");
            // The code 0x8008 queries instead of setting; the state shown is therefore the
            // camera's own, also after a refused change. Hardware gamma below works the same way
            // with its own query code.
            u.gain_boost_state = UEYE(is_SetGainBoost, camera, 0x8008) == 1;
        }
        if (u.hardware_gamma != sent_hardware_gamma) {
            sent_hardware_gamma = u.hardware_gamma;
            if (UEYE(is_SetHardwareGamma, camera, u.hardware_gamma ? 1 : 0) != 0)
                print_error("Error setting Hardware Gamma");
            u.hardware_gamma_state = UEYE(is_SetHardwareGamma, camera, 0x8000) == 1;
        }
    }
    if (u.open_mp != sent_open_mp) {
        set_openmp(u.open_mp);
        // Recorded even if set_openmp reported an error, so the attempt is not repeated each
        // frame.
        sent_open_mp = u.open_mp;
    }
    if (u.gamma_use) {
        INT32 v = u.setting_value(u.gamma, u.gamma_min, u.gamma_max);
        // The member is a FLOAT32 while the value is an integer; gamma values in the range 1 to
        // 1000 convert exactly, so the comparison holds.
        if (static_cast<FLOAT32>(v) != sent_gamma) {
            sent_gamma = static_cast<FLOAT32>(v);
            UEYE(is_Gamma, camera, 1u, &v, 4u);
            UEYE(is_Gamma, camera, 3u, &gamma, 4u);
            u.gamma_val = gamma;
        }
    }
    {
        const INT32 v = u.setting_value_unsigned(u.pixel_clock, u.pixel_clock_min, u.pixel_clock_max);
        if (v != sent_pixel_clock) {
            sent_pixel_clock = v;
            // Comes after the exposure and frame-rate steps, and its rereads update what those
            // steps have shown, so the displayed values match the new clock.
            set_pixel_clock(v);
        }
    }
    if (u.rgb_color_model_use && u.rbg_color_model_mode != color_model_index) {
        const INT32 asked = u.rbg_color_model_mode;
        INT32 model = ueye_color_model_value(asked);
        UEYE(is_ColorTemperature, camera, 1u, &model, 4u);
        UEYE(is_ColorTemperature, camera, 4u, &model, 4u);
        u.rbg_color_model_mode = ueye_color_model_index(model);
        // Stores the index asked for, while the mode takes the camera's answer. If 0 is asked,
        // value 1 is sent and the answer 1 gives mode 1. The next pass sees 1 against 0, sends
        // value 1 once more, and then both are 1 and the step rests.
        color_model_index = asked;
    }
    if (u.saturation_uv_use) {
        const INT32 su = u.setting_value(u.saturation_u, u.saturation_u_min, u.saturation_u_max);
        const INT32 sv = u.setting_value(u.saturation_v, u.saturation_v_min, u.saturation_v_max);
        // One call carries both components, so a change of either sends the pair: moving U from
        // 100 to 120 also sends the current V again.
        if (su != sent_saturation_u || sv != sent_saturation_v) {
            UEYE(is_SetSaturation, camera, su, sv);
            read_saturation();
            sent_saturation_u = su;
            sent_saturation_v = sv;
        }
    }
    if (u.src_gain_use) {
        INT32 v = u.setting_value(u.src_gain, u.src_gain_min, u.src_gain_max);
        if (v != sent_source_gain) {
            sent_source_gain = v;
            UEYE(is_DeviceFeature, camera, 35u, &v, 4u);
            // Read back for display only; the next comparison uses the value sent.
            UEYE(is_DeviceFeature, camera, 34u, &source_gain, 4u);
            u.src_gain_val = source_gain;
        }
    }
    if (u.auto_shutter != sent_auto_shutter) {
        sent_auto_shutter = u.auto_shutter;
        // The auto-parameter call takes its values as doubles by address, so even this switch
        // becomes 1.0 or 0.0.
        double on = u.auto_shutter ? 1.0 : 0.0;
        UEYE(is_SetAutoParameter, camera, 0x8802, &on, nullptr);
    }
    // Tests the flag updated just above, so switching the automatic shutter on sends its
    // parameters in the same pass. While it is off, edits are not lost: they still differ from the
    // sent values and go out when it is switched on. A change of any one sends all five.
    if (sent_auto_shutter &&
        (u.auto_shutter_ref != sent_auto_ref || u.auto_shutter_max != sent_auto_max ||
         u.auto_shutter_speed != sent_auto_speed || u.auto_shutter_hysteresis != sent_auto_hysteresis ||
         u.auto_shutter_decimation != sent_auto_decimation)) {
        sent_auto_ref = u.auto_shutter_ref;
        sent_auto_max = u.auto_shutter_max;
        sent_auto_speed = u.auto_shutter_speed;
        sent_auto_hysteresis = u.auto_shutter_hysteresis;
        sent_auto_decimation = u.auto_shutter_decimation;
        // One double is reused for the five calls, so each assignment must stay directly before
        // its own call.
        double v = sent_auto_max;
        UEYE(is_SetAutoParameter, camera, 0x8004, &v, nullptr);
        v = sent_auto_ref;
        UEYE(is_SetAutoParameter, camera, 0x8000, &v, nullptr);
        // The speed's own command (the brightness speed of the SDK).
        v = sent_auto_speed;
        UEYE(is_SetAutoParameter, camera, 0x8010, &v, nullptr);
        v = sent_auto_hysteresis;
        UEYE(is_SetAutoParameter, camera, 0x8012, &v, nullptr);
        v = sent_auto_decimation;
        UEYE(is_SetAutoParameter, camera, 0x8018, &v, nullptr);
    }
    u.param_attach();
}
