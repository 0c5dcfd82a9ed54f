// The tracker base (open, close and poll driven by the wanted-open flag),
// the sensor channels and the file names of a tracker's sensors. View
// thread only.
#include "device/tracker_base.h"

#include <new>
#include <string>

#include "device/tracker_factory.h"
#include "tree/trax_averager.h"

// Turns a wanted-open flag into device calls: update compares it with the real state, opens or
// closes on a difference, then polls while open and active. Derived classes supply open, close and
// poll. The sensor part keeps two parallel arrays of one length, filters and values, which init
// frees and rebuilds together.
c_tracker::c_tracker(c_factory_base* factory) : c_obj_ui(factory) {}

c_tracker::~c_tracker() = default;

c_factory_base* c_tracker::get_factory()
{
    return tracker_factory();
}

void c_tracker::update()
{
    if (want_open != is_open) {
        // A failed open makes both flags false, so it is not retried each frame; want_open must be
        // set again.
        if (want_open)
            want_open = (open() == 0);
        else
            close();
        is_open = want_open;
    }
    if (is_open && _active)
        poll();
}

void c_tracker::prepare() {}

INT32 c_tracker::start()
{
    set_active(true);
    return 0;
}

void c_tracker::stop()
{
    set_active(false);
}

c_sensor::c_sensor(INT32 n)
{
    init(n);
}

c_sensor::~c_sensor()
{
    delete[] filters;
    delete[] values;
}

INT32 c_sensor::init(INT32 n)
{
    delete[] filters;
    delete[] values;
    count = 0;
    filters = nullptr;
    values = nullptr;
    if (n < 0)
        n = 0;
    filters = new (std::nothrow) c_averager[static_cast<size_t>(n)];
    values = new (std::nothrow) FLOAT32[static_cast<size_t>(n)];
    // Both arrays or neither: deleting null does nothing, so one failed allocation frees the other
    // and count stays 0.
    if (filters == nullptr || values == nullptr) {
        delete[] filters;
        delete[] values;
        filters = nullptr;
        values = nullptr;
        return -1;
    }
    count = n;
    static const FLOAT32 first_four[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (INT32 i = 0; i < n; i++) {
        values[i] = 0;
        FLOAT32* c = filters[i].colour;
        // One to four channels take red, green, blue, white; more get a red ramp, so channel 2 of
        // 8 has red 0.25.
        if (n >= 1 && n <= 4) {
            for (INT32 k = 0; k < 4; k++)
                c[k] = first_four[i][k];
        } else {
            c[0] = static_cast<FLOAT32>(i) / static_cast<FLOAT32>(n);
            c[1] = 0;
            c[2] = 0;
            c[3] = 1;
        }
    }
    return 0;
}

void tracker_sub_file_name(o_str& result, C_PCHAR source, INT32 n)
{
    const char tail[3] = {'.', static_cast<char>('a' + n), 0};
    std::string text = source ? source : "";
    text += tail;
    result.set(text.c_str());
}
