// The HID probe: the listing by the first object and the labels, the probe
// against devices of the test's own (feature report, output reports, the
// bounded wait for an input report, closing), and the machine's hidapi,
// where no device 21A1:0001 is present.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "device/hid.h"
#include "object/object_model_fixture.h"
#include "platform/hid_api.h"

namespace {

// The test's device: what it answers and what it was sent.
struct fake_device_rec {
    bool present = true;
    // The number of bytes fake_get_feature returns: 9 gives 0x10 to 0x18.
    INT32 feature_size = 9;
    bool write_fails = false;
    INT32 reads_before_data = 2;  // non-blocking reads giving 0 first
    bool never_answers = false;
    INT32 reads = 0;
    bool closed = false;
    std::vector<std::vector<UINT8>> written;
    std::vector<std::vector<UINT8>> features_sent;
};
// Global because the table of the API holds plain functions; SetUp resets it.
fake_device_rec fake;
hid_api::device* const FAKE = reinterpret_cast<hid_api::device*>(0x1234);

// Ignores the vendor and product asked for and always lists one device.
std::vector<hid_api::device_info> fake_enumerate(UINT16, UINT16)
{
    hid_api::device_info a;
    a.path = "/dev/hidraw7";
    a.vendor_id = 0x21A1;
    a.product_id = 1;
    a.manufacturer = L"Maker";
    return {a};
}
hid_api::device* fake_open(UINT16 v, UINT16 p)
{
    return (fake.present && v == 0x21A1 && p == 1) ? FAKE : nullptr;
}
// Serves three text entries of the table. The serial line shows the first character's code too,
// hence "(81) Q", 81 being the code of Q.
INT32 fake_text(hid_api::device*, wchar_t* s, size_t)
{
    s[0] = L'Q';
    s[1] = 0;
    return 0;
}
// Fails with -1, so the probe's message for an unreadable indexed string is exercised.
INT32 fake_indexed(hid_api::device*, INT32, wchar_t*, size_t)
{
    return -1;
}
INT32 fake_nonblocking(hid_api::device*, INT32)
{
    return 0;
}
// The count is compared before it is raised: with reads_before_data at 2, calls 1 to 3 give 0 and
// call 4 gives the bytes AB 01. Call 1 comes before the reports, which leaves two empty reads in
// the wait and so two "waiting..." lines.
INT32 fake_read(hid_api::device*, UINT8* data, size_t)
{
    // The first read (before the reports) gives nothing either.
    if (fake.never_answers || fake.reads++ <= fake.reads_before_data)
        return 0;
    data[0] = 0xAB;
    data[1] = 0x01;
    return 2;
}
// The bytes are recorded even when the write is made to fail.
INT32 fake_write(hid_api::device*, const UINT8* data, size_t n)
{
    fake.written.emplace_back(data, data + n);
    return fake.write_fails ? -1 : static_cast<INT32>(n);
}
INT32 fake_send_feature(hid_api::device*, const UINT8* data, size_t n)
{
    fake.features_sent.emplace_back(data, data + n);
    return static_cast<INT32>(n);
}
// Fills feature_size bytes whatever the buffer's size, so a larger value needs a buffer in the
// probe that can hold it. Byte 0, the report number's place, is overwritten as well.
INT32 fake_get_feature(hid_api::device*, UINT8* data, size_t)
{
    for (INT32 i = 0; i < fake.feature_size; i++)
        data[i] = static_cast<UINT8>(0x10 + i);
    return fake.feature_size;
}
const wchar_t* fake_error(hid_api::device*)
{
    return L"broken pipe";
}
void fake_close(hid_api::device*)
{
    fake.closed = true;
}
void fake_exit() {}

class Hid : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        fake = fake_device_rec();
        // Filled by position: the order must follow the members of the API table, and functions of
        // the same signature could be swapped without a compile error.
        hid_api::api = {&fake_enumerate,    &fake_open,        &fake_text,      &fake_text,
                        &fake_text,         &fake_indexed,     &fake_nonblocking, &fake_read,
                        &fake_write,        &fake_send_feature, &fake_get_feature, &fake_error,
                        &fake_close,        &fake_exit};
    }
    void TearDown() override
    {
        hid_api::api = hid_api::system_api();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Hid, FirstObjectListsAndLabelsFollowTheRank)
{
    print_probe probe;
    c_hid a;
    c_hid b;
    c_hid c;
    // Three objects, one listing: only the first one made prints it.
    EXPECT_EQ(probe.count("# HID Device Found"), 1);
    EXPECT_EQ(probe.count("\tvendor: 0x21a1"), 1);
    EXPECT_EQ(probe.count("\tManufacturer: Maker"), 1);
    EXPECT_STREQ(a.get_label(), "hid_a emotiv");
    EXPECT_STREQ(b.get_label(), "hid_b emotiv");
    EXPECT_STREQ(c.get_label(), "hid_c emotiv");
    EXPECT_EQ(a._params.nb, c_hid::PARAM_NB);
}

TEST_F(Hid, ProbeExchangesReportsAndCloses)
{
    c_hid hid;
    hid._active = true;
    print_probe probe;
    hid.update();
    // opened stays true although the device is already closed. It records that the probe has run,
    // which keeps the next updates from probing again.
    EXPECT_TRUE(hid.opened);
    EXPECT_TRUE(fake.closed);
    EXPECT_EQ(probe.count("Manufacturer String: Q"), 1);
    EXPECT_EQ(probe.count("Serial Number String: (81) Q"), 1);
    EXPECT_EQ(probe.count("Unable to read indexed string 1"), 1);
    EXPECT_EQ(probe.count("Feature Report"), 1);
    // Nine two-digit lines after the title, one per returned byte.
    const std::regex byte_line(".*# HID [0-9a-f]{2} $");
    INT32 hex = 0;
    for (const std::string& line : probe.lines())
        hex += std::regex_match(line, byte_line);
    EXPECT_EQ(hex, 9) << "nine two-digit lines";
    EXPECT_EQ(probe.count("# HID 10 "), 1);
    EXPECT_EQ(probe.count("# HID 18 "), 1);
    ASSERT_EQ(fake.features_sent.size(), 1u);
    // The report number 0x02 and sixteen bytes after it.
    ASSERT_EQ(fake.features_sent[0].size(), 17u);
    EXPECT_EQ(fake.features_sent[0][0], 0x02);
    EXPECT_EQ(fake.features_sent[0][1], 0xA0);
    EXPECT_EQ(fake.features_sent[0][2], 0x0A);
    ASSERT_EQ(fake.written.size(), 2u);
    EXPECT_EQ(fake.written[0][1], 0x80);
    EXPECT_EQ(fake.written[1][1], 0x81);
    EXPECT_EQ(probe.count("waiting..."), 2);
    EXPECT_EQ(probe.count("Data read:"), 1);
    EXPECT_EQ(probe.count("\tab "), 1);
    // Still active: nothing more; off then on probes again.
    hid.update();
    EXPECT_EQ(probe.count("Feature Report"), 1);
    hid._active = false;
    // The update has to run while _active is off; that is where opened is cleared, so that
    // switching on probes again.
    hid.update();
    EXPECT_FALSE(hid.opened);
    hid._active = true;
    hid.update();
    EXPECT_EQ(probe.count("Feature Report"), 2);
}

TEST_F(Hid, FailuresAndTheBoundedWait)
{
    c_hid hid;
    hid._active = true;
    fake.write_fails = true;
    fake.never_answers = true;
    print_probe probe;
    const auto t0 = std::chrono::steady_clock::now();
    hid.update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The wait lasts about 1 second. The lower bound shows that the probe did wait, and the upper
    // one leaves room for a slow machine.
    EXPECT_LT(seconds, 3.0);
    EXPECT_GE(seconds, 0.9);
    // The count is 2 because the text is also part of "Unable to write() (2)". Only one of the two
    // failures adds the device's error text.
    EXPECT_EQ(probe.count("Unable to write()"), 2);
    EXPECT_EQ(probe.count("\tError: broken pipe"), 1);
    EXPECT_EQ(probe.count("Unable to write() (2)"), 1);
    EXPECT_EQ(probe.count("no input report within 1 second, probe ends"), 1);
    EXPECT_TRUE(fake.closed);
    // Failed writes and a silent device still count as a finished probe, unlike a device that
    // could not be opened.
    EXPECT_TRUE(hid.opened);
}

// A device that does not open is told once and asked again only after the
// object is switched off and on (then found, once it is there).
TEST_F(Hid, AbsentDeviceIsAskedAgainOnlyAfterASwitch)
{
    // The machine's hidapi: no device 21A1:0001 here.
    hid_api::api = hid_api::system_api();
    c_hid hid;
    hid._active = true;
    print_probe probe;
    hid.update();
    hid.update();
    hid.update();
    // Three updates, one message: the failure is remembered until the object is switched off.
    EXPECT_EQ(probe.count("unable to open device"), 1);
    EXPECT_FALSE(hid.opened);
    hid._active = false;
    hid.update();
    hid._active = true;
    hid.update();
    hid.update();
    EXPECT_EQ(probe.count("unable to open device"), 2);
}

TEST_F(Hid, ADeviceThatCameAfterAFailureIsFoundAtTheNextSwitch)
{
    c_hid hid;
    hid._active = true;
    fake.present = false;
    hid.update();
    EXPECT_FALSE(hid.opened);
    fake.present = true;
    // The device is there now, but the remembered failure keeps this update from asking for it.
    hid.update();
    EXPECT_FALSE(hid.opened);
    hid._active = false;
    hid.update();
    hid._active = true;
    hid.update();
    EXPECT_TRUE(hid.opened);
}
