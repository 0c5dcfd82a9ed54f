// The power master: the status rows read from a power-supply folder written
// by hand (mains, battery level, charging, times), the asked fractions
// written to the scheme as whole percents, one read-back for several
// triggers, the missing scheme's error line, and nothing done while off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "platform/power_status.h"
#include "ui/power_master.h"

namespace fs = std::filesystem;

namespace {

// A power-supply folder of the case's own.
struct supply_folder {
    // The folder must be declared before root, which is initialised from it. Tests hand out root's
    // characters as a plain pointer, so this object has to outlive each use of that pointer.
    qvk_test::case_folder folder{"power_supply"};
    std::string root = folder.str();
    // Replaces the named files and leaves others of the same supply in place, so a second write to
    // one supply adds to the first.
    void write(const std::string& supply, const std::map<std::string, std::string>& files) const
    {
        fs::create_directories(root + "/" + supply);
        for (const auto& [name, text] : files)
            std::ofstream(root + "/" + supply + "/" + name) << text << "\n";
    }
};

// A scheme kept in a map: key "setting/ac" -> value.
std::map<std::string, UINT32> scheme_values;
INT32 scheme_fetches = 0, scheme_activations = 0;
std::string key_of(C_PCHAR setting, bool ac)
{
    return std::string(setting) + (ac ? "/ac" : "/dc");
}
// Plugs a scheme service that always succeeds, except for reading a setting that was never stored.
// The functions work on the globals above and ignore the scheme handle; the counters tell how
// often a scheme was fetched or activated.
void plug_fake_scheme()
{
    power_scheme.get_active = [](void** s) {
        scheme_fetches++;
        *s = &scheme_values;
        return true;
    };
    power_scheme.read = [](void*, C_PCHAR, C_PCHAR setting, bool ac, UINT32* v) {
        auto it = scheme_values.find(key_of(setting, ac));
        if (it == scheme_values.end())
            return false;
        *v = it->second;
        return true;
    };
    power_scheme.write = [](void*, C_PCHAR, C_PCHAR setting, bool ac, UINT32 v) {
        scheme_values[key_of(setting, ac)] = v;
        return true;
    };
    power_scheme.set_active = [](void*) {
        scheme_activations++;
        return true;
    };
}

class PowerMaster : public object_model_test {
protected:
    // The service and the folder pointer are globals. By now the test body's supply_folder is
    // destroyed, so the pointer would dangle, and a service left plugged would give a scheme to
    // tests that need none.
    void TearDown() override
    {
        power_scheme = {};
        c_power_master::status_root = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST(PowerStatus, ReadFromTheSupplyFolder)
{
    supply_folder folder;
    folder.write("AC", {{"type", "Mains"}, {"online", "0"}});
    // The times come from energy over power: 20000000 / 10000000 is 2 hours, or 7200 seconds, and
    // a full battery gives 4 hours, or 14400.
    folder.write("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "42"}, {"status", "Discharging"},
                          {"energy_now", "20000000"}, {"energy_full", "40000000"}, {"power_now", "10000000"}});
    system_power_status s;
    ASSERT_TRUE(system_power_status_read(&s, folder.root.c_str()));
    EXPECT_EQ(s.ac_line, 0);
    EXPECT_EQ(s.battery_flag & 8, 0);
    EXPECT_EQ(s.battery_percent, 42);
    EXPECT_EQ(s.life_time, 7200);
    EXPECT_EQ(s.full_life_time, 14400);

    folder.write("AC", {{"type", "Mains"}, {"online", "1"}});
    // The energy and power files of the first write are still there, so the charging status alone
    // makes the remaining time unknown.
    folder.write("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "80"}, {"status", "Charging"}});
    ASSERT_TRUE(system_power_status_read(&s, folder.root.c_str()));
    EXPECT_EQ(s.ac_line, 1);
    EXPECT_EQ(s.battery_flag & 8, 8);
    EXPECT_EQ(s.life_time, -1) << "no draw known while charging";

    EXPECT_FALSE(system_power_status_read(&s, (folder.root + "/none").c_str()));
    // A failed read also resets the record: the 80 percent from before is replaced by 255, the
    // unknown value.
    EXPECT_EQ(s.battery_percent, 255);
}

TEST_F(PowerMaster, StatusRowsWhatWindowsWouldNotKnowAndOffDoesNothing)
{
    c_power_master m;
    EXPECT_EQ(m._params.nb, c_power_master::PARAM_NB);
    EXPECT_TRUE(m.can);
    EXPECT_EQ(m.cpu_state_plugged_min, -1);
    EXPECT_EQ(m.display_brightness_battery, -1);
    EXPECT_TRUE(m.cpu_state_read_trig) << "the first instance asks for a write and a read-back";
    EXPECT_TRUE(m.cpu_throttle_trig);

    system_power_status unknown;
    m.apply_status(unknown);
    // The unknown level 255 is divided by 100 like any other and not limited to 1, while unknown
    // times become 0.
    EXPECT_FLOAT_EQ(m.battery_level, 2.55f);
    EXPECT_EQ(m.time_left, 0);
    EXPECT_EQ(m.time_max, 0);

    plug_fake_scheme();
    scheme_fetches = 0;
    m.update();  // active off
    EXPECT_EQ(scheme_fetches, 0);
    EXPECT_TRUE(m.cpu_throttle_trig) << "the triggers stay set until active";
}

TEST_F(PowerMaster, AskedFractionsWriteWholePercentsAndOneReadBack)
{
    supply_folder folder;
    folder.write("BAT1", {{"type", "Battery"}, {"capacity", "55"}, {"status", "Charging"}});
    c_power_master::status_root = folder.root.c_str();
    plug_fake_scheme();
    scheme_values.clear();
    c_power_master m;
    m._active = true;
    // A new instance starts with triggers set. This first update uses them up, so the counts taken
    // after the reset below belong to the second update alone.
    m.update();
    EXPECT_FLOAT_EQ(m.battery_level, 0.55f);
    EXPECT_TRUE(m.charging);

    scheme_fetches = scheme_activations = 0;
    // The fraction is cut to a whole percent, not rounded: 0.999 * 100 = 99.9 is written as 99.
    m.cpu_state_plugged_min_asked = 0.999f;
    m.cpu_state_plugged_max_asked = 1;
    m.display_brightness_plugged_asked = 0.5f;
    m.display_brightness_battery_asked = 0.25f;
    m.cpu_state_plugged_trig = true;
    m.display_brightness_trig = true;
    m.update();
    EXPECT_EQ(scheme_values[key_of(c_power_master::SETTING_STATE_MIN, true)], 99u);
    EXPECT_EQ(scheme_values[key_of(c_power_master::SETTING_STATE_MAX, true)], 100u);
    EXPECT_EQ(scheme_values[key_of(c_power_master::SETTING_BRIGHTNESS, false)], 25u);
    // Two write triggers and the read-back share a single fetched scheme, and the writes are
    // activated together once.
    EXPECT_EQ(scheme_fetches, 1) << "one scheme for the whole update";
    EXPECT_EQ(scheme_activations, 1);
    EXPECT_FALSE(m.cpu_state_plugged_trig);
    EXPECT_FALSE(m.display_brightness_trig);
    EXPECT_FALSE(m.cpu_state_read_trig);
    // The row holds what was read back from the scheme, 99 / 100, and not the 0.999 that was
    // asked.
    EXPECT_FLOAT_EQ(m.cpu_state_plugged_min, 0.99f);
    EXPECT_FLOAT_EQ(m.display_brightness_plugged, 0.5f);
}

TEST_F(PowerMaster, NoSchemeOnThisSystemPrintsTheErrorAndClearsTheTriggers)
{
    c_power_master m;
    m._active = true;
    // No service is plugged here, since the fixture clears it after each test, so the triggers a
    // new instance starts with are enough to reach the error line.
    print_probe probe;
    m.update();
    EXPECT_TRUE(probe.has("PowerGetActiveScheme() failed."));
    EXPECT_FALSE(m.cpu_throttle_trig);
    EXPECT_FALSE(m.cpu_state_read_trig);
    EXPECT_EQ(m.cpu_state_plugged_min, -1) << "nothing read back";
}

// Each step that needs a scheme and can't have it says so, on a system
// without power schemes as with a scheme service that fails (the print layer
// bounds the repeats); the triggers are cleared each time.
TEST_F(PowerMaster, EachStepWithoutASchemeSaysSo)
{
    struct absence_case {
        const char* name;
        bool failing_service;  // a service that can't give the scheme, else none
        // Three updates of four steps give 12. The loop sets three triggers, and the fourth step
        // is the read-back that goes with them.
        INT32 lines;           // "PowerGetActiveScheme() failed." over three updates
    };
    // A failing service is asked again by each of the four steps of each
    // update.
    const absence_case cases[] = {
        {"no service", false, 12},
        {"failing service", true, 12},
    };
    for (const absence_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run inside one test, so TearDown doesn't clear the service between them.
        power_scheme = {};
        if (c.failing_service)
            power_scheme.get_active = [](void**) { return false; };
        c_power_master m;
        m._active = true;
        print_probe probe;
        for (int i = 0; i < 3; i++) {
            // Each update clears the triggers even when it fails, so they have to be set again for
            // the next round to ask at all.
            m.cpu_throttle_trig = true;
            m.cpu_state_plugged_trig = true;
            m.display_brightness_trig = true;
            m.update();
            EXPECT_FALSE(m.cpu_throttle_trig);
            EXPECT_FALSE(m.cpu_state_plugged_trig);
            EXPECT_FALSE(m.display_brightness_trig);
            EXPECT_FALSE(m.cpu_state_read_trig);
        }
        const std::vector<std::string> lines = probe.lines();
        // Lines with "repeated" are the print layer's counts of earlier lines and not asks of
        // their own, so they are left out of the sum.
        INT32 said = 0;
        for (const std::string& line : lines)
            if (line.find("PowerGetActiveScheme() failed.") != std::string::npos &&
                line.find("repeated") == std::string::npos)
                said++;
        EXPECT_EQ(said, c.lines);
        // Without a scheme no write is tried, so no step reports a failed write on top of the
        // missing scheme.
        EXPECT_FALSE(probe.has("Couldn't set"));
    }
}
