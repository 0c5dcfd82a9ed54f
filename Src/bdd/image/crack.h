#pragma once
// c_crack: one crack of the substrate image module: its position, its angle
// in whole degrees with its radians, cosine and sine, and the restart of a
// crack on one that crossed the grid before. The module's grid holds, per
// pixel, the angle of the crack that crossed it, 10001 where none did.
// View thread only.
#include "base/types.h"
#include "object/obj.h"

class c_rand;

class c_crack : public c_obj {
public:
    static constexpr INT32 CELL_EMPTY = 10001;
    static constexpr INT32 RESTART_DRAWS = 100001;

    // At (0, 0) with a random whole angle from 0 to 360 degrees.
    explicit c_crack(c_rand& random);
    ~c_crack() override;

    // The angle in degrees with its radians, and its sine and cosine from
    // the system's sine table.
    void set_angle(FLOAT32 degrees);
    // Restarts on a crossed cell of the w x h grid: random cells until one
    // holds an angle from 0 to 9999 (read as unsigned), then the position
    // that cell's corner, the angle the cell's plus or minus 90 degrees, and
    // the start moved 0.61 along it. False, the crack unchanged, after
    // RESTART_DRAWS cells without success.
    bool find_start(c_rand& random, const INT32* grid, INT32 w, INT32 h);

    FLOAT32 x = 0, y = 0;
    FLOAT32 angle = 0;  // whole degrees
    FLOAT32 radians = 0;
    FLOAT32 cosine = 1, sine = 0;
};

// A random 32-bit value as a fraction from 0 to 1: the cracks' draws.
FLOAT64 crack_fraction(c_rand& random);
// A random 32-bit value times 2^-32, as a float: the substrate module's
// draws of its first cells.
FLOAT32 substrate_fraction(c_rand& random);
