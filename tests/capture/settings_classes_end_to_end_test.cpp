// The real program: a user script makes the settings object of each
// capture kind by its class name at once, before any video texture made
// one, as it makes any other class; each is made and deleted without an
// error.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

const char* const settings_classes[] = {"bumblebee", "censys_ui", "flycap2_ui", "flycap_ui", "jai_ui",
                                        "ueye_ui", "ds_cap_ui", "capture_duo3d_ui", "kinect_ui", "ps3_eye_ui",
                                        "realsense_ui", "triclops_ui", "capture_display_ui"};

}  // namespace

TEST(CaptureSettingsClassesEndToEnd, EachSettingsClassIsMadeByNameFromTheStart)
{
    QVK_E2E_OPEN(server, folder);
    std::string script = "e2e_n = (e2e_n or 0) + 1\n"
                         "if e2e_n == 5 then\n";
    for (const char* name : settings_classes)
        script += std::string("  local ok, o = pcall(qvk.obj.create_by_cid, '") + name + "')\n"
                  "  qvk.print('E2E made " + name + ": ' .. tostring(ok and o ~= nil))\n"
                  "  if ok and o then qvk.obj.delete(o) end\n";
    script += "  qvk.os.exit(false, false)\n"
              "end\n";
    folder.set_script(script);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    for (const char* name : settings_classes) {
        SCOPED_TRACE(name);
        const size_t at = log.find(std::string("E2E made ") + name + ":");
        ASSERT_NE(at, std::string::npos) << tail_of(log);
        EXPECT_EQ(log.substr(at, log.find('\n', at) - at), std::string("E2E made ") + name + ": true")
            << log.substr(at > 600 ? at - 600 : 0, 600);
        EXPECT_EQ(lines_with(log, std::string("can't create object ") + name), 0);
        EXPECT_EQ(lines_with(log, std::string("can't find factory ") + name), 0);
    }
}
