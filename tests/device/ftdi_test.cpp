// The FTDI bit-bang device against a D2XX adapter of the test's own: the
// binding's resolve, the device listing and labels, opening, the direction
// mask, reads and writes of the pins, and a binding that is not linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "device/ftdi.h"
#include "object/object_model_fixture.h"
#include "platform/d2xx.h"

namespace {

// The test chip: what it was asked.
struct chip_rec {
    // When false, adapter_symbol gives null for every name, as a library without the entry points
    // would.
    bool has_entries = true;
    // When false, open_ex answers 2, the D2XX code for a device not found.
    bool present = true;
    // 0xA5 is 1010 0101 in binary: bits 0, 2, 5 and 7 are high, so in[0] and in[7] read true and
    // in[1] false.
    UINT8 pins = 0xA5;
    std::vector<UINT8> masks;
    std::vector<UINT8> written;
    // calls is raised by every entry point below, so calls == 0 proves that none was reached.
    INT32 opens = 0, closes = 0, calls = 0;
    std::string serial_asked;
};
// Global because the entry points are plain functions with no argument that could carry the test's
// state. SetUp replaces it with a fresh record.
chip_rec chip;
// The refusal the test's adapter gives when it is asked to fail.
struct refusal_rec {
    const char* why = "";
    bool absent = false;
};
// Read by the captureless lambda that serves as the failing adapter's open function.
refusal_rec refuse_open;
// Only passed around as a token; nothing here dereferences it.
void* const HANDLE = reinterpret_cast<void*>(0x77);

UINT32 set_bit_mode(d2xx::handle, UINT8 mask, UINT8 mode)
{
    chip.calls++;
    EXPECT_EQ(mode, 1);
    chip.masks.push_back(mask);
    return 0;
}
UINT32 get_bit_mode(d2xx::handle, UINT8* pins)
{
    chip.calls++;
    *pins = chip.pins;
    return 0;
}
// Keeps the first byte of the buffer, which holds all eight pins, and reports the whole size as
// written.
UINT32 write(d2xx::handle, void* buffer, UINT32 size, UINT32* written)
{
    chip.calls++;
    chip.written.push_back(*static_cast<UINT8*>(buffer));
    *written = size;
    return 0;
}
// The meaning of the arguments depends on flags. For the number of devices, arg1 points to the
// count. For a serial or a description, arg1 is the index itself cast to a pointer and arg2 the
// text buffer. Only index 0 succeeds; another index gives 2, though the buffer is filled all the
// same.
UINT32 list_devices(void* arg1, void* arg2, UINT32 flags)
{
    chip.calls++;
    if (flags == d2xx::LIST_NUMBER_ONLY) {
        *static_cast<UINT32*>(arg1) = 1;
        return 0;
    }
    std::strcpy(static_cast<char*>(arg2), flags == d2xx::LIST_BY_INDEX_SERIAL ? "FT12AB" : "Bit board");
    return reinterpret_cast<std::uintptr_t>(arg1) == 0 ? 0 : 2;
}
// The serial is noted before the presence check, so it is known for a refused open too. On refusal
// the handle is left unwritten.
UINT32 open_ex(void* arg, UINT32 flags, d2xx::handle* out)
{
    chip.calls++;
    EXPECT_EQ(flags, d2xx::OPEN_BY_SERIAL_NUMBER);
    chip.serial_asked = static_cast<const char*>(arg);
    if (!chip.present)
        return 2;
    chip.opens++;
    *out = HANDLE;
    return 0;
}
UINT32 reset_device(d2xx::handle)
{
    chip.calls++;
    return 0;
}
UINT32 set_baud_rate(d2xx::handle, UINT32 baud)
{
    chip.calls++;
    EXPECT_EQ(baud, 9600u);
    return 0;
}
UINT32 close(d2xx::handle)
{
    chip.calls++;
    chip.closes++;
    return 0;
}

bool adapter_open()
{
    return true;
}
// Looks the name up among the eight entry points; an unknown name gives null, which the binding
// has to count as not found.
void* adapter_symbol(C_PCHAR name)
{
    if (!chip.has_entries)
        return nullptr;
    const struct {
        const char* name;
        void* address;
    } table[] = {{"FT_SetBitMode", reinterpret_cast<void*>(&set_bit_mode)},
                 {"FT_GetBitMode", reinterpret_cast<void*>(&get_bit_mode)},
                 {"FT_Write", reinterpret_cast<void*>(&write)},
                 {"FT_ListDevices", reinterpret_cast<void*>(&list_devices)},
                 {"FT_OpenEx", reinterpret_cast<void*>(&open_ex)},
                 {"FT_ResetDevice", reinterpret_cast<void*>(&reset_device)},
                 {"FT_SetBaudRate", reinterpret_cast<void*>(&set_baud_rate)},
                 {"FT_Close", reinterpret_cast<void*>(&close)}};
    for (const auto& e : table)
        if (std::strcmp(e.name, name) == 0)
            return e.address;
    return nullptr;
}
void adapter_close() {}

class Ftdi : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        chip = chip_rec();
        d2xx::binding = {&adapter_open, &adapter_symbol, &adapter_close};
    }
    void TearDown() override
    {
        // The library record is global and outlives the test. Its references are dropped to 0 and
        // the flag cleared so that the next test's load starts afresh. This comes before the
        // system adapter is put back, so that the unloading still meets the test's adapter.
        while (ftdi_library().ref_count > 0)
            ftdi_library().unload();
        ftdi_library().loaded_flag = false;
        d2xx::binding = d2xx::system_adapter();
        object_model_test::TearDown();
    }
    // Loads the library and keeps the printed lines in said, since the probe ends with this
    // method. The adapter and chip must be set up before the call, because the entry points are
    // resolved in it.
    void load()
    {
        print_probe probe;
        ftdi_library_load();
        said = probe.lines();
    }
    std::vector<std::string> said;
};

}  // namespace

TEST_F(Ftdi, ListingLabelsAndTheTable)
{
    load();
    ASSERT_TRUE(ftdi_library().linked);
    // Made after load, so it counts only what the constructors print. Three objects and a count of
    // 1 show that only the first one lists the devices.
    print_probe probe;
    c_ftdi a;
    c_ftdi b;
    c_ftdi c;
    EXPECT_EQ(probe.count("# FTDI 1 devices"), 1);
    EXPECT_EQ(probe.count("# FTDI device 0 serial is FT12AB"), 1);
    EXPECT_EQ(probe.count("# FTDI           description is Bit board"), 1);
    EXPECT_STREQ(a.get_label(), "Ftdi_a by Corvin");
    EXPECT_STREQ(b.get_label(), "Ftdi_b by Corvin");
    EXPECT_STREQ(c.get_label(), "Ftdi_c by Corvin");
    EXPECT_EQ(a._params.nb, c_ftdi::PARAM_NB);
    EXPECT_EQ(a.pin[0], 1u) << "every pin starts as an input";
}

TEST_F(Ftdi, PinsThroughTheUpdate)
{
    load();
    c_ftdi ftdi;
    ftdi.serial_id_to_open.set("FT12AB");
    ftdi._active = true;
    ftdi.update();
    ASSERT_TRUE(ftdi.opened);
    EXPECT_EQ(chip.serial_asked, "FT12AB");
    // All inputs: only the mask 0 of the open, the inputs read, 00 written.
    EXPECT_EQ(chip.masks, std::vector<UINT8>{0});
    EXPECT_EQ(chip.written, std::vector<UINT8>{0});
    EXPECT_TRUE(ftdi.in[0]);
    EXPECT_FALSE(ftdi.in[1]);
    EXPECT_TRUE(ftdi.in[7]);
    // With no direction changed the mask is not sent again, but the output byte is written in
    // every update.
    ftdi.update();
    EXPECT_EQ(chip.masks.size(), 1u);
    EXPECT_EQ(chip.written, (std::vector<UINT8>{0, 0}));
    // Pin 1 out and on: mask 01 once, 01 written each frame, in_01 kept.
    ftdi.pin[0] = 0;
    ftdi.out[0] = true;
    // The chip's pins go from 0xA5 to 0. in[7] is still an input and falls to false, while in[0]
    // now belongs to an output and keeps the true it read earlier.
    chip.pins = 0x00;
    ftdi.update();
    ftdi.update();
    EXPECT_EQ(chip.masks, (std::vector<UINT8>{0, 1}));
    EXPECT_EQ(chip.written, (std::vector<UINT8>{0, 0, 1, 1}));
    EXPECT_TRUE(ftdi.in[0]);
    EXPECT_FALSE(ftdi.in[7]);
    // Off then on: closed, reopened, the mask rebuilt from 0.
    ftdi._active = false;
    ftdi.update();
    EXPECT_FALSE(ftdi.opened);
    EXPECT_EQ(chip.closes, 1);
    ftdi._active = true;
    ftdi.update();
    EXPECT_EQ(chip.opens, 2);
    EXPECT_EQ(chip.masks, (std::vector<UINT8>{0, 1, 0, 1}));
}

TEST_F(Ftdi, NoChipIsToldEachTry)
{
    load();
    chip.present = false;
    c_ftdi ftdi;
    ftdi._active = true;
    print_probe probe;
    ftdi.update();
    ftdi.update();
    // Two updates give two lines: a failed open is tried again in each update while the object
    // stays active.
    EXPECT_EQ(probe.count("c_ftdi::open() dans le cul la balayette dit Corvin."), 2);
    EXPECT_FALSE(ftdi.opened);
}

TEST_F(Ftdi, WithoutTheBindingNoEntryPointIsCalled)
{
    // Must come before load. The adapter still opens, so this is a library that is there but
    // yields 0 of its 8 entry points.
    chip.has_entries = false;
    load();
    EXPECT_FALSE(ftdi_library().linked);
    EXPECT_FALSE(ftdi_library().loaded_flag);
    INT32 found = 0;
    for (const std::string& line : said)
        found += line.find("DLL ftd2xx Found 0 link(s) of 8") != std::string::npos;
    EXPECT_EQ(found, 1);
    print_probe probe;
    c_ftdi ftdi;
    ftdi._active = true;
    ftdi.update();
    ftdi.update();
    EXPECT_EQ(chip.calls, 0);
    // Refused at each try (the print layer, off in this program, counts
    // the repeats in the running program).
    EXPECT_EQ(probe.count("the ftd2xx binding is not linked"), 2);
    EXPECT_FALSE(ftdi.opened);
}

// The library's file not installed here is bad news, as for the other
// optional libraries; one there that can't be opened is an error. Either
// way the binding stays unlinked and the device is refused.
TEST_F(Ftdi, ALibraryThatDoesNotOpenIsSaidInOneLineAtItsLevel)
{
    struct row {
        const char* why;
        bool absent;
        const char* level;  // the line's prefix
    };
    const row rows[] = {
        {"libftdi1.so.2: cannot open shared object file: No such file or directory", true, "# Bad NewS ---> "},
        {"libftdi1 lacks an entry point", false, "ERR->"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why);
        refuse_open = {r.why, r.absent};
        // A lambda without captures converts to the plain function pointer that the binding holds,
        // so the row's text and flag reach it through refuse_open.
        d2xx::binding = {[] {
                             d2xx::set_last_error(refuse_open.why, refuse_open.absent);
                             return false;
                         },
                         &adapter_symbol, &adapter_close};
        // Runs once per row and has to try the library again each time, as each row expects its
        // own refusal line. said is replaced, so lines of the row before don't count.
        load();
        EXPECT_FALSE(ftdi_library().linked);
        EXPECT_FALSE(ftdi_library().loaded_flag);
        int refusals = 0, at_level = 0;
        for (const std::string& line : said) {
            if (line.find(std::string("LoadLibrary error : ") + r.why) == std::string::npos)
                continue;
            refusals++;
            at_level += line.find(r.level) != std::string::npos;
        }
        EXPECT_EQ(refusals, 1) << ::testing::PrintToString(said);
        EXPECT_EQ(at_level, 1) << ::testing::PrintToString(said);
        // Counts error lines in all that was printed, not just the refusal: none for an absent
        // library, one for a library that can't be opened.
        EXPECT_EQ(r.absent ? 0 : 1, static_cast<int>(std::count_if(said.begin(), said.end(), [](const std::string& l) {
                                        return l.find("ERR->") != std::string::npos;
                                    })))
            << ::testing::PrintToString(said);
        c_ftdi ftdi;
        ftdi._active = true;
        print_probe probe;
        ftdi.update();
        EXPECT_EQ(chip.calls, 0);
        EXPECT_EQ(probe.count("c_ftdi::open() the ftd2xx binding is not linked: the device can't open"), 1);
    }
}

TEST_F(Ftdi, TheMachineAdapterLoadsOrSaysWhy)
{
    // Replaces the adapter that SetUp installed, before load resolves through it.
    d2xx::binding = d2xx::system_adapter();
    load();
    // libftdi1 is installed with the build: the eight entries resolve.
    EXPECT_TRUE(ftdi_library().linked);
    c_ftdi ftdi;
    ftdi._active = true;
    print_probe probe;
    ftdi.update();
    // No chip on this machine.
    EXPECT_FALSE(ftdi.opened);
    // This is the line of a failed open, not the one for an unlinked binding, so the attempt got
    // past the link check.
    EXPECT_EQ(probe.count("dans le cul la balayette"), 1);
}
