// The FlyCapture2 kind, whose SDK is not built here: the enumeration before
// and after the set-up mark (the version query fails alone), the version
// verdicts, the hand-over of camera images by pixel-format code, the
// refused open, and the 398-row settings object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "capture/capture_flycap2.h"
#include "capture/flycap2_ui.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class FlyCapture2 : public object_model_test {
protected:
    void TearDown() override
    {
        g_flycap2 = {};
        flycap2_dll_version.set("");
        object_model_test::TearDown();
    }
};

// An image of the camera side, with an optional converted twin.
class test_image : public flycap2_image {
public:
    test_image(UINT32 rows, UINT32 columns, UINT32 stride, UINT32 code)
        : rows_(rows), columns_(columns), stride_(stride), code_(code), data_(size_t(stride) * rows, 3)
    {
    }
    void get_dimensions(UINT32* rows, UINT32* columns, UINT32* stride, UINT32* code) const override
    {
        *rows = rows_;
        *columns = columns_;
        *stride = stride_;
        *code = code_;
    }
    const UINT8* get_data() const override { return data_.data(); }
    void set_color_processing(INT32 method) override { processing = method; }
    bool convert(UINT32 code, flycap2_image*) override
    {
        converted_to = code;
        return convert_ok;
    }
    INT32 processing = -1;
    UINT32 converted_to = 0;
    bool convert_ok = true;

private:
    UINT32 rows_, columns_, stride_, code_;
    std::vector<UINT8> data_;
};

}  // namespace

TEST_F(FlyCapture2, EnumerationBeforeAndAfterTheSetUpMark)
{
    {
        print_probe probe;
        EXPECT_EQ(c_capture_flycap2::do_enum(), 0);
        EXPECT_TRUE(probe.has("flycap2 not initialized,"));
        EXPECT_TRUE(probe.has("\tprobably because param start_with_ptgrey OFF in pref."));
        EXPECT_FALSE(probe.has("GetLibraryVersion"));
    }
    g_flycap2.ready = true;
    g_flycap2.camera_nb = 5;
    {
        print_probe probe;
        EXPECT_EQ(c_capture_flycap2::do_enum(), 0);
        EXPECT_EQ(probe.count("Error calling FlyCapture2::Utilities::GetLibraryVersion()"), 1);
        EXPECT_FALSE(probe.has("FlyCap2 version"));
        EXPECT_EQ(g_flycap2.camera_nb, 0);
    }
    print_probe probe;
    c_capture_flycap2::do_enum();
    EXPECT_FALSE(probe.has("GetLibraryVersion")) << "asked once";
    c_capture_flycap2 cap;
    print_probe quiet;
    EXPECT_EQ(cap.open_specific(0, 30, nullptr), -1);
    EXPECT_TRUE(quiet.quiet());
    EXPECT_FALSE(cap.run(true));
}

TEST_F(FlyCapture2, VersionVerdicts)
{
    struct verdict_case {
        UINT32 v[4];
        bool expected, untested, trash;
    };
    const verdict_case cases[] = {{{2, 6, 3, 4}, true, false, false},
                                  {{1, 9, 0, 0}, false, true, false},
                                  {{2, 5, 0, 0}, false, false, true},
                                  {{3, 0, 0, 0}, false, true, false}};
    for (const verdict_case& c : cases) {
        print_probe probe;
        flycap2_version_verdict(c.v[0], c.v[1], c.v[2], c.v[3]);
        const std::string name = std::to_string(c.v[0]) + "." + std::to_string(c.v[1]);
        EXPECT_EQ(probe.has("FlyCap2 version as expected"), c.expected) << name;
        EXPECT_EQ(probe.has("Old FlyCap2 version unexpected"), !c.expected) << name;
        EXPECT_EQ(probe.has("\tthis version of Quorvel was tested against version 2.6.3.4 of flyCapture 2"),
                  !c.expected)
            << name;
        EXPECT_EQ(probe.has("\tThis could function perfectly but it is untested"), c.untested) << name;
        EXPECT_EQ(probe.has("trash this old dll"), c.trash) << name;
    }
}

TEST_F(FlyCapture2, ImagesGoOutByTheirCode)
{
    struct image_case {
        UINT32 code;
        INT32 format;
    };
    const image_case cases[] = {{0x80000000u, qvk::RED_INT8}, {0x80000008u, qvk::BGR_INT8},
                                {0x08000000u, qvk::RGB_INT8}, {0x40000002u, qvk::BGRA_INT8},
                                {0x40000008u, qvk::RGBA_INT8}};
    for (const image_case& c : cases) {
        c_capture_flycap2 cap;
        test_image image(4, 6, 40, c.code);
        cap.on_image(image);
        EXPECT_EQ(cap._format_src.load(), c.format) << std::hex << c.code;
        EXPECT_EQ(cap._src_size_x.load(), 6);
        EXPECT_EQ(image.converted_to, 0u) << "not converted";
    }
    // Another code is converted to RGBA first; without a converted image
    // (no SDK) or on a failed conversion the frame is dropped.
    c_flycap2_ui ui;
    ui.color_processing = 4;
    c_capture_flycap2 cap;
    cap.ui = &ui;
    test_image raw(4, 6, 6, 0x00400000u);
    cap.on_image(raw);
    EXPECT_EQ(raw.processing, 4);
    EXPECT_EQ(cap._format_src.load(), qvk::UNKNOWN) << "dropped";
    test_image converted(4, 6, 24, 0x40000002u);
    cap.image_converted = &converted;
    cap.on_image(raw);
    EXPECT_EQ(raw.converted_to, 0x40000002u);
    EXPECT_EQ(cap._format_src.load(), qvk::RGBA_INT8);
    EXPECT_EQ(flycap2_to_pixel_format(0x40000002u), qvk::RGBA_INT8);
    EXPECT_EQ(flycap2_to_pixel_format(0x40000000u), qvk::YUV_411);
    EXPECT_EQ(flycap2_to_pixel_format(0x12345678u), qvk::UNKNOWN);
}

TEST_F(FlyCapture2, SettingsObjectRows)
{
    c_flycap2_ui ui;
    EXPECT_STREQ(ui.get_factory()->short_name.c_str(), "cap_flycapture2");
    ASSERT_EQ(ui._params.nb, 398);
    EXPECT_STREQ(ui._params.get_param(16 + 18 * 19 + 8)->get_name(), "Hearbeat Delay...");
    EXPECT_STREQ(ui._params.get_param(16 + 18 * 19 + 9)->get_name(), "heartbeat_delay_active");
    EXPECT_STREQ(ui._params.get_param(397)->get_name(), "Interface");
    EXPECT_FALSE(ui.settings_active);
    for (const st_flycap2_property& p : ui.properties) {
        EXPECT_FALSE(p.active);
        EXPECT_EQ(p.value, 1.0f);
        EXPECT_EQ(p.valueb, 1.0f);
    }
    EXPECT_EQ(ui.resolution, 0);
    EXPECT_EQ(ui.color_processing, 1);
    ui.param_set_to_def();
    EXPECT_EQ(ui.resolution, 4);
    EXPECT_EQ(ui.framerate, 4);
    EXPECT_EQ(ui.pixel_format, 4);
    EXPECT_EQ(ui.color_processing, 0);
    ui.properties[2].active = true;
    ui.param_attach();
    c_param* title = ui._params.get_param_by_name("Brightness...");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->more, nullptr);
    ASSERT_NE(title->more->comment, nullptr);
    EXPECT_STREQ(title->more->comment->c_str(), "ON");
}
