#pragma once
// c_bdd_tuio: the TUIO input module. It keeps the cursors of the last TUIO
// bundle it received ("/tuio/2Dcur"), an image it may draw them into, and a
// frame counter; reading the bundles comes with the module's own code.
// View thread only.
#include <vector>

#include "base/types.h"
#include "bdd/bdd_multiple.h"

class c_img_2d;

// One TUIO 2D cursor: session id, position, velocity and motion
// acceleration, as a "set" message gives them.
struct c_tuio_cursor {
    INT32 session_id = 0;
    FLOAT32 x = 0, y = 0;
    FLOAT32 dx = 0, dy = 0;
    FLOAT32 acceleration = 0;
};

class c_bdd_tuio : public c_bdd_multiple {
public:
    explicit c_bdd_tuio(c_factory_base* factory = get_factory());
    ~c_bdd_tuio() override;
    // Registry name "bdd_tuio", label "TUIO", sub menu "Multitouch", under
    // "bdd_multiple".
    static c_factory_base* get_factory();
    void param_bind() override;

    std::vector<c_tuio_cursor> cursors;  // received last; empty at first
    c_img_2d* image = nullptr;
    INT32 counter = 0;
};
