// The DirectShow settings object: its factory and table, its update without
// a camera or without the uEye interfaces, and the uEye record and value
// functions on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "capture/ds_cap_ui.h"
#include "object/factory.h"
#include "object/param.h"

TEST(DsCapUi, FactoryAndTable)
{
    c_factory_base* f = c_ds_cap_ui::get_factory();
    EXPECT_STREQ(f->short_name.c_str(), "cap_directshow");
    c_ds_cap_ui ui;
    ASSERT_EQ(ui._params.nb, c_ds_cap_ui::PARAM_NB);
    const struct {
        const char* name;
        FLOAT32 def, ina;
    } rows[] = {{"ds_use_format_index", 1, 0}, {"ds_format_index", 1, 0}, {"VideoProcAmp...", 21, 0},
                {"brightness", 1, 0.5f},       {"hue", 1, 0},             {"gain_auto", 0, 1},
                {"uEye...", 48, 0},            {"Camera Info...", 6, 0},  {"pixel_clock", 1, 0.5f},
                {"sensor_heigth", 0, 0}};
    for (const auto& r : rows) {
        const INT32 at = ui._params.get_index_by_name(r.name);
        ASSERT_GE(at, 0) << r.name;
        const c_param* p = ui._params.get_param(at);
        EXPECT_EQ(p->data->def, r.def) << r.name;
        EXPECT_EQ(p->data->ina, r.ina) << r.name;
    }
    // Together with the row count above, this ties the end of the table to the enum: a row left
    // out or added in between would shift the last index.
    EXPECT_EQ(ui._params.get_index_by_name("camera_type"), c_ds_cap_ui::PARAM_NB - 1);
    EXPECT_FLOAT_EQ(ui.vpa_value[VPA_CONTRAST], 0.5f);
    EXPECT_FLOAT_EQ(ui.vpa_value[VPA_GAIN], 0.0f);
    // True on a new object, in line with the ina of 1 in the gain_auto row and not with its def of
    // 0.
    EXPECT_TRUE(ui.vpa_auto[VPA_GAIN]);
    EXPECT_FALSE(ui.vpa_active);
}

TEST(DsCapUi, UpdateWithoutCameraOrUeyeInterfaces)
{
    c_ds_cap_ui ui;
    // A request for the settings has to survive an update that has no camera to read from, so the
    // trigger must still be set afterwards.
    ui.get_settings_trig = true;
    ui.vpa_active = true;
    ui.update();
    EXPECT_TRUE(ui.get_settings_trig);
    EXPECT_FALSE(ui.is_ueye);
    // Object and camera point at each other. The camera is declared last and so destroyed first,
    // while the settings object it points to still exists.
    c_capture_dshow cap;
    ui.capture = &cap;
    cap.ui = &ui;
    // Set by hand so that the check below shows update() itself clearing it.
    ui.is_ueye = true;
    ui.update();
    EXPECT_FALSE(ui.is_ueye) << "no V4L2 device has the uEye interfaces";
    EXPECT_TRUE(ui.get_settings_trig) << "nothing is read without them";
}

TEST(DsCapUeye, ValueFunctions)
{
    const struct {
        UINT8 byte;
        INT32 type;
    } types[] = {{64, 1}, {65, 2}, {66, 4}, {67, 0}, {128, 5}, {129, 6}, {0, 0}};
    for (const auto& t : types)
        EXPECT_EQ(ueye_camera_type_of(t.byte), t.type) << int(t.byte);
    const struct {
        INT32 index, flag;
    } flags[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 16}, {6, 1}};
    for (const auto& f : flags)
        EXPECT_EQ(ueye_rgb_model_flag(f.index), f.flag) << f.index;
    EXPECT_EQ(ueye_rgb_model_index(0), 6);
    // With several bits set the lowest one decides: 4 | 16 gives index 3, not 5. No bit at all
    // gives 6, the index after the last flag tested.
    EXPECT_EQ(ueye_rgb_model_index(4 | 16), 3);
    EXPECT_EQ(ueye_rgb_model_index(16), 5);
    EXPECT_STREQ(ueye_rgb_model_name(1), "sRGB D65");
    // Linear between the ends, 10 + 0.5 * (30 - 10) = 20. A fraction is lost: 0.33 of 0 .. 10 is
    // 3.3 and gives 3.
    EXPECT_EQ(ueye_range_value(0.5f, 10, 30), 20);
    EXPECT_EQ(ueye_range_value(1.0f, 10, 30), 30);
    EXPECT_EQ(ueye_range_value(0.33f, 0, 10), 3);
}

TEST(DsCapUeye, Records)
{
    // Zero-filled because the texts are copied in without a terminator; the zero bytes after each
    // one end it.
    UINT8 camera[64] = {};
    std::memcpy(camera, "4002912345", 10);
    std::memcpy(camera + 12, "IDS GmbH", 8);
    std::memcpy(camera + 32, "V1.2", 4);
    std::memcpy(camera + 42, "2019-01-02", 10);
    camera[54] = 7;
    camera[55] = 67;
    UINT8 sensor[64] = {};
    std::memcpy(sensor + 2, "UI148xLE-C", 10);
    sensor[34] = 2;
    const INT32 width = 2560, height = 1920, on = 1;
    // Copied bytewise because the buffer is a plain byte array, with no promise of alignment for a
    // 32-bit number.
    std::memcpy(sensor + 36, &width, 4);
    std::memcpy(sensor + 40, &height, 4);
    // Only the flags at 48 and 60 are set. The ones expected false below would turn true if a flag
    // were read from a neighbour's offset.
    std::memcpy(sensor + 48, &on, 4);
    std::memcpy(sensor + 60, &on, 4);
    c_ds_cap_ui ui;
    ueye_read_camera_record(camera, &ui);
    ueye_read_sensor_record(sensor, &ui);
    EXPECT_STREQ(ui.camera_serial.c_str(), "4002912345");
    EXPECT_STREQ(ui.camera_manufacturer.c_str(), "IDS GmbH");
    EXPECT_STREQ(ui.camera_version.c_str(), "V1.2");
    EXPECT_STREQ(ui.camera_date.c_str(), "2019-01-02");
    EXPECT_EQ(ui.camera_id, 7);
    EXPECT_EQ(ui.camera_type, 0) << "type byte 67 shows 0";
    EXPECT_STREQ(ui.sensor_name.c_str(), "UI148xLE-C");
    EXPECT_TRUE(ui.sensor_is_bayer);
    EXPECT_EQ(ui.sensor_width, 2560);
    EXPECT_EQ(ui.sensor_height, 1920);
    EXPECT_FALSE(ui.sensor_gain_master);
    EXPECT_TRUE(ui.sensor_gain_red);
    EXPECT_FALSE(ui.sensor_gain_blue);
    EXPECT_TRUE(ui.sensor_global_shutter);
}
