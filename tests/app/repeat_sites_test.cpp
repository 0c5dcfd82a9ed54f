// The sites that say a fault each time it comes, the print layer bounding
// the repeats: with the repeat rule on (on a clock of the test's own), a
// burst of the fault gives its line once and, a second later, its count
// line; after a mend and a quiet minute the fault that comes back is said
// in full again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/platform_links.h"
#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "device/ftdi.h"
#include "gol/core/gol_stack.h"
#include "image/image_settings.h"
#include "image/img_libs.h"
#include "object/obj_nesting.h"
#include "object/param.h"
#include "object/object_model_fixture.h"
#include "platform/system_error.h"
#include "platform/system_window.h"
#include "render/camera.h"

namespace {

// An object that counts its own draws and draws itself twice a level: it
// spends the frame's nested draws.
class c_twice_drawing : public c_obj_ui {
public:
    c_twice_drawing() : c_obj_ui(c_obj_ui::get_factory()) { _depth_own = true; }
    void draw() override
    {
        const c_obj_nesting nesting(this, "c_twice_drawing::draw", "drawn");
        if (!nesting.entered())
            return;
        for (int i = 0; i < 2; i++) {
            const c_obj_script_depth depth(this);
            if (depth.entered())
                draw();
        }
    }
};

// DISPLAY for a scope, the process-wide connection closed at both ends;
// the platform's lines reach the print layer as the program's start plugs
// them, for the scope.
struct display_named {
    std::string saved;
    bool had = false;
    void (*report)(INT32, C_PCHAR) = platform_report_hook;
    void (*report_keyed)(INT32, C_PCHAR, C_PCHAR) = platform_report_keyed_hook;
    void (*keys_end)(C_PCHAR) = platform_report_keys_end_hook;
    display_named()
    {
        if (const char* name = std::getenv("DISPLAY")) {
            saved = name;
            had = true;
        }
        base_platform_plug();
    }
    void name(const char* display)
    {
        system_display_close();
        setenv("DISPLAY", display, 1);
    }
    ~display_named()
    {
        system_display_close();
        if (had)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
        platform_report_hook = report;
        platform_report_keyed_hook = report_keyed;
        platform_report_keys_end_hook = keys_end;
    }
};

struct site_case {
    const char* name;
    std::string line;                  // what the fault says
    std::function<void()> fault;       // the fault, once
    std::function<void()> mend;        // what mends it
};

class RepeatSites : public object_model_test {};

}  // namespace

TEST_F(RepeatSites, AFaultIsSaidOnceABurstThenCountedAndSaidAgainWhenItComesBack)
{
    const int saved_lib = img_lib_used;
    c_bdd_field_gene* field = new c_bdd_field_gene();
    c_ftdi* ftdi = new c_ftdi();
    c_quorvelcam* camera = new c_quorvelcam();
    c_twice_drawing* twice = new c_twice_drawing();
    ASSERT_NE(c_bdd::ensure_base(), nullptr);
    ASSERT_FALSE(ftdi_library().linked);
    display_named display;
    FLOAT32 p[16], n = 0, f = 0;
    const INT32 viewport[4] = {GOL::viewport_shadow[0], GOL::viewport_shadow[1], GOL::viewport_shadow[2],
                               GOL::viewport_shadow[3]};
    GOL::viewport_shadow[2] = 200;
    GOL::viewport_shadow[3] = 100;

    const site_case cases[] = {
        {"a field file name that would leave its folder",
         "c_bdd_field_gene::file_name() the name \"a/b\" can't make a field file name",
         [&] {
             field->_params.get_param(0)->set_value_str("a/b");
             field->load();
         },
         [&] {
             field->_params.get_param(0)->set_value_str("fine");
             field->load();
         }},
        {"a field computed without a source",
         "c_bdd_field_gene::update() no source module to compute the field from (bdd_src \"gone\")",
         [&] {
             field->_params.get_param(0)->set_value_str("fine");
             field->_params.get_param_by_name("bdd_src")->set_value_str("gone");
             field->compute_trig = true;
             field->update();
         },
         [&] { field->_params.get_param_by_name("bdd_src")->set_value_str(""); }},
        {"an FTDI device without its binding",
         "c_ftdi::open() the ftd2xx binding is not linked: the device can't open",
         [&] {
             ftdi->_active = true;
             ftdi->update();
         },
         [&] {
             ftdi->_active = false;
             ftdi->update();
         }},
        {"a camera whose focal gives no projection",
         "can't project with focal = 0, clip_close_perspective = 0.04, clip_far_perspective = 50",
         [&] {
             camera->focal = 0;
             camera->prepare();
             camera->compute_matrix_projection(true, p, n, f);
         },
         [&] {
             camera->focal = 90;
             camera->prepare();
             camera->compute_matrix_projection(true, p, n, f);
         }},
        {"the nested draws of a frame spent",
         "c_obj_nesting::enter() the frame's 4096 draws and updates nested inside their own are spent at ",
         [&] {
             obj_nesting_frame_begin();
             twice->draw();
         },
         [&] { obj_nesting_frame_begin(); }},
        {"a module without an update of its own",
         std::string("c_bdd::update() call with bdd_empty (layer \"") + (get_print_where() ? get_print_where() : "") +
             "\", class bdd_empty)",
         [&] { c_bdd::empty->update(); }, [] {}},
        {"an X display that can't be opened", "system_display() can't open the X display \":987\"",
         [&] {
             display.name(":987");
             system_display();
         },
         [&] {
             display.name(display.saved.c_str());
             system_display();
         }},
    };
    ASSERT_FALSE(img_gflsdk_usable());
    ASSERT_TRUE(img_freeimage_usable());
    for (const site_case& c : cases) {
        SCOPED_TRACE(c.name);
        img_library_fallback_forget();
        repeat_rule_on rule;
        print_probe probe;
        // A burst: the line once, then its count line a second later.
        for (int i = 0; i < 5; i++)
            c.fault();
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), c.line), 1) << ::testing::PrintToString(probe.lines());
        EXPECT_EQ(repeat_rule_on::counts(probe.lines(), c.line), 0);
        rule.pass(1.5);
        EXPECT_EQ(repeat_rule_on::counts(probe.lines(), c.line), 1) << ::testing::PrintToString(probe.lines());
        // Mended, then a quiet minute: the fault that comes back is said.
        c.mend();
        rule.pass(61);
        c.fault();
        EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), c.line), 2) << ::testing::PrintToString(probe.lines());
        c.mend();
    }
    img_library_fallback_forget();
    img_lib_used = saved_lib;
    for (int i = 0; i < 4; i++)
        GOL::viewport_shadow[i] = viewport[i];
    delete twice;
    delete camera;
    delete ftdi;
    delete field;
}
