#pragma once
// Tablet strokes: the 32-byte point record the tablet device produces, a
// stroke (timed points, drawn as one vertex array), the tablet stroke with
// its pen-down flag and its text file, and the stroke list with its editing
// operations. Nothing locks: a list belongs to one thread (the view thread
// for the strokes module); a producer on another thread guards its own
// records. Loads share one file reader and do not run concurrently.
#include <vector>

#include "base/types.h"
#include "object/obj.h"

class o_str;

// One pen sample, packed into 32 bytes (drawn with a 32-byte stride).
struct st_tablet_point {
    FLOAT32 x = 0, y = 0, z = 0;  // z: height above the surface, 0 while touching
    FLOAT32 pressure = 0;
    FLOAT32 tilt = 0;     // from the pen's altitude, as the device delivers it
    FLOAT32 azimuth = 0;  // from the pen's azimuth, as the device delivers it
    INT32 time = 0;       // milliseconds; relative after times_to_relative
    INT32 cursor = 0;     // 1 pen tip, 3 inverted pen; carried unchanged
};
static_assert(sizeof(st_tablet_point) == 32, "a stroke point is 32 bytes");

class c_stroke {
public:
    std::vector<st_tablet_point> points;
    bool changed = false;      // set by appends and loads, cleared by reset
    FLOAT32 max_pressure = 0;  // the largest pressure appended
    INT32 start_time = 0;      // start inside its list, milliseconds
    INT32 duration = 0;        // relative time of the last point

    // Empties the points (storage kept), clears changed and the numbers.
    void reset();
    // Adds the offset to every point's position.
    void translate(const FLOAT32* offset);
    // Times made relative to the first point ("neg time" and 0 for an
    // earlier one); start_time = start. Returns start + the new duration.
    INT32 times_to_relative(INT32 start);
    // One draw-arrays call of the GL mode: vertex pointer on x, y, z and
    // generic attribute 1 on pressure, tilt, azimuth, both with a 32-byte
    // stride. The caller has the vertex array enabled. Nothing without points.
    void draw(UINT32 mode) const;
    // The points as a stroke text file: one line a point, "%d," for the time,
    // "%g," for each float or a lone "," for 0 or NaN, "%d," for the cursor.
    // "%s : error opening file %s" when it cannot be opened.
    void save_to_file(const o_str& name) const;
};

class c_stroke_tablet : public c_stroke {
public:
    bool pen_down = false;  // drawn with the pen on the surface

    virtual ~c_stroke_tablet() = default;
    // Appends the point (minus the origin's x, y, z when given) and keeps
    // the largest pressure.
    void add_point(const st_tablet_point& point);
    void add_point(const st_tablet_point& point, const FLOAT32* origin);
    // Appends the points of a stroke text file; pen_down = max_pressure > 0.
    // 0, or 1024 when the file cannot be read (the stroke untouched).
    INT32 load_from_file(const o_str& name);
};

class c_strokes_tablet : public c_obj {
public:
    std::vector<c_stroke_tablet*> strokes;  // owned, in order
    INT32 point_count = 0;                  // the points of all strokes
    INT32 total_duration = 0;               // the pen-down strokes' durations

    c_strokes_tablet() = default;
    ~c_strokes_tablet() override;
    c_strokes_tablet(const c_strokes_tablet&) = delete;
    c_strokes_tablet& operator=(const c_strokes_tablet&) = delete;

    // Pen-down strokes made relative one after the other (start times the
    // running sum); pen-up strokes keep theirs.
    void times_to_relative();
    void translate(const FLOAT32* offset);
    void remove_pen_up();
    // Strokes from the end up to and including the last pen-down one; an
    // emptied list is cleared.
    void remove_last_drawn();
    // The last stroke; with fewer than two, clear.
    void remove_last();
    // Deletes every stroke and leaves one new empty stroke; point_count 0.
    void clear();
    // Strokes first .. last (clamped to the list) deleted.
    void remove_range(INT32 first, INT32 last);
    // Records one frame of pen samples: a sample touches when its z is
    // exactly 0; when that differs from pen_down, pen_down follows it and a
    // new empty stroke (drawn while touching) starts. Each sample goes to the
    // last stroke minus the origin; point_count grows. An empty list starts
    // with one empty move.
    void record(const st_tablet_point* samples, INT32 nb, const FLOAT32* origin, bool& pen_down);

private:
    void drop(size_t index);
};
