#pragma once
// Monitor identities for tests: an EDID base block of a given name and
// serial number, written by hand, and its placing on the first RandR output
// of an X server (Xvfb's outputs carry no EDID of their own; a client may
// give them one). Header only.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qvk_test {

// A 128-byte EDID 1.4 block: the header, maker "QVK", product 0x1234, the
// serial number, and a monitor name descriptor (tag 0xFC, up to 13
// characters, ended by a line feed); the checksum makes the bytes sum to 0.
inline std::vector<unsigned char> edid_block(const std::string& name, unsigned int serial)
{
    std::vector<unsigned char> e(128, 0);
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; i++)
        e[static_cast<size_t>(i)] = header[i];
    // "QVK": three 5-bit letters (A = 1).
    const unsigned int maker = ((('Q' - 'A' + 1) << 10) | (('V' - 'A' + 1) << 5) | ('K' - 'A' + 1));
    e[8] = static_cast<unsigned char>(maker >> 8);
    e[9] = static_cast<unsigned char>(maker & 0xFF);
    e[10] = 0x34;
    e[11] = 0x12;
    for (int i = 0; i < 4; i++)
        e[static_cast<size_t>(12 + i)] = static_cast<unsigned char>(serial >> (8 * i));
    e[18] = 1;
    e[19] = 4;
    // The name in the first descriptor.
    const size_t at = 54;
    e[at + 3] = 0xFC;
    for (size_t i = 0; i < 13; i++)
        e[at + 5 + i] = i < name.size() ? static_cast<unsigned char>(name[i]) : (i == name.size() ? 0x0A : 0x20);
    unsigned int sum = 0;
    for (size_t i = 0; i < 127; i++)
        sum += e[i];
    e[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
    return e;
}

// The bytes in hex, two digits each.
inline std::string edid_hex(const std::vector<unsigned char>& edid)
{
    std::string out;
    char two[3];
    for (unsigned char b : edid) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Puts the block on the first RandR output of the display as its EDID
// property; false when the display or its outputs cannot be had.
inline bool edid_on_first_output(const std::string& display, const std::vector<unsigned char>& edid)
{
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    bool done = false;
    if (XRRScreenResources* r = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d))) {
        if (r->noutput > 0) {
            const Atom name = XInternAtom(d, "EDID", False);
            XRRChangeOutputProperty(d, r->outputs[0], name, XA_INTEGER, 8, PropModeReplace, edid.data(),
                                    static_cast<int>(edid.size()));
            XSync(d, False);
            done = true;
        }
        XRRFreeScreenResources(r);
    }
    XCloseDisplay(d);
    return done;
}

}  // namespace qvk_test
