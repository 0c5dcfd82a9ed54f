// c_averager: the history rings of a trax (or a sensor), the filter and
// the curve drawing. Owner's thread only; draw needs the GL context.
#include "tree/trax_averager.h"

#include <cmath>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "object/obj_ui.h"
#include "tree/tree_settings.h"

namespace {

// Keeps a value's latest samples in two rings of equal size that share one write position: put
// fills the slot at index in both, then moves index on, so the newest sample sits just behind it.
// The filter's whole memory is _last, carried from one put to the next and rescaled when the
// factor changes. resize sets up both rings; after a failed resize size is 0, and put, the readers
// and draw then do nothing or return 0.
constexpr C_PCHAR TAG_GROW = "REALLOC_ALIGNED";
constexpr C_PCHAR TAG_FREE = "c_averager::~c_averager";

// The ring grown (or shrunk) to n floats through the memory layer; null when
// it gives nothing, the old ring then left as it was.
FLOAT32* ring_realloc(FLOAT32* ring, INT32 n)
{
    return static_cast<FLOAT32*>(
        mem::realloc_aligned(ring, sizeof(FLOAT32) * static_cast<UINT64>(n), 0, TAG_GROW));
}

void ring_free(FLOAT32*& ring)
{
    if (ring)
        mem::free_aligned(ring, TAG_FREE);
    ring = nullptr;
}

// Corrects by one turn only, so i must be at least -size: with size 4, -1 becomes 3 and 2 stays 2.
INT32 wrap_once(INT32 i, INT32 size)
{
    return i < 0 ? i + size : i;
}

}  // namespace

c_averager::c_averager()
{
    resize(trax_sample_nb > 0 ? trax_sample_nb : 1);
}

c_averager::~c_averager()
{
    ring_free(filtered);
    ring_free(raw);
}

void c_averager::resize(INT32 n)
{
    if (n < 1)
        n = 1;
    // Each new pointer is stored at once, since a successful reallocation may have moved the ring
    // and ended the old address.
    FLOAT32* grown_filtered = ring_realloc(filtered, n);
    if (grown_filtered)
        filtered = grown_filtered;
    FLOAT32* grown_raw = ring_realloc(raw, n);
    if (grown_raw)
        raw = grown_raw;
    // Both rings are indexed with the one size, so if either can't be had both are dropped.
    if (grown_filtered == nullptr || grown_raw == nullptr) {
        ring_free(filtered);
        ring_free(raw);
        size = 0;
        index = 0;
        print_error("%s() can't allocate %d values", "c_averager::resize", n);
        return;
    }
    for (INT32 i = 0; i < n; i++) {
        filtered[i] = 0;
        raw[i] = 0;
    }
    size = n;
    index = 0;
}

bool c_averager::put(FLOAT32 x, c_obj_ui* caller)
{
    if (!std::isfinite(x)) {
        if (caller)
            print_error("c_averager::put() called by %s : Not a number", caller->_filename.c_str());
        else
            print_error("c_averager::put() : Not a number");
        return true;
    }
    if (size <= 0)
        return true;
    raw[index] = x;
    // Every later filtered value builds on _last, so a non-finite one would spread through the
    // whole ring.
    if (!std::isfinite(_last)) {
        print_error("c_averager::put() : _last is infinite, hack for now forcing it to 0");
        _last = 0;
    }
    // Amounts to (1 - factor) * x + factor * previous output. With factor 0.75, starting from 0,
    // two inputs of 1 give 0.25 and then 0.4375.
    const FLOAT32 s = x + _last;
    _last = s * factor;
    filtered[index] = std::fmaf(-s, factor, s);
    index = index == size - 1 ? 0 : index + 1;
    return true;
}

void c_averager::set_filter_factor_low(FLOAT32 x)
{
    if (std::isnan(x)) {
        print_error("c_averager::set_filter_factor_low() Not a number");
        return;
    }
    // Turns _last back into the last output under the old factor; the line after the assignment
    // scales that output for the new one. Factor 0 would divide by zero.
    if (factor != 0)
        _last = (1 - factor) / factor * _last;
    factor = x;
    _last = x / (1 - x) * _last;
}

FLOAT32 c_averager::value(INT32 age) const
{
    if (size <= 0)
        return 0;
    // age must stay below size for the single wrap to be enough: size 4, index 1, age 2 gives -2,
    // hence slot 2.
    return filtered[wrap_once(index - 1 - age, size)];
}

FLOAT32 c_averager::last_raw() const
{
    if (size <= 0)
        return 0;
    return raw[wrap_once(index - 1, size)];
}

void c_averager::draw(FLOAT32 s, INT32 flags, const FLOAT32* colour) const
{
    if (size <= 0)
        return;
    const FLOAT32 step = 1.f / static_cast<FLOAT32>(size);
    if (flags & 2) {
        const FLOAT32 c[4] = {colour ? colour[0] : 1.f, colour ? colour[1] : 1.f, colour ? colour[2] : 1.f,
                              (colour ? colour[3] : 1.f) * 0.5f};
        GOL::color4fv_cached(c);
        // Fixed curves start at the last slot, so each sample keeps its place on screen; otherwise
        // the newest sample is at the right edge.
        INT32 i = fixed ? size : index;
        FLOAT32 x = 1;
        qgl::glBegin(GL_LINE_STRIP);
        for (INT32 n = 0; n < size; n++, x -= step) {
            if (i == 0)
                i = size;
            i--;
            qgl::glVertex2f(x, raw[i] * s);
        }
        qgl::glEnd();
    }
    if (flags & 1) {
        const FLOAT32 white[4] = {1, 1, 1, 1};
        GOL::color4fv_cached(colour ? colour : white);
        // Starting from index - size makes h begin at size, so the fixed curve also runs from the
        // last slot down to slot 0.
        INT32 d = fixed ? index - size : 0;
        FLOAT32 x = 1;
        qgl::glBegin(GL_LINE_STRIP);
        for (INT32 n = 0; n < size; n++, x -= step) {
            const INT32 h = index - d;
            qgl::glVertex2f(x, filtered[wrap_once(h - 1, size)] * s);
            d = d + 1 == size ? 0 : d + 1;
        }
        qgl::glEnd();
    }
    if (fixed) {
        const FLOAT32 red[4] = {1, 0, 0, 1};
        GOL::color4fv_cached(red);
        // In fixed mode the red line marks the write position, where new samples overwrite old
        // ones.
        const FLOAT32 cx = static_cast<FLOAT32>(index) * step;
        const FLOAT32 line[4] = {cx, 0, cx, s};
        if (GOL::vertex_call_avoid) {
            GOL::client_state(GL_VERTEX_ARRAY, true);
            qgl::glVertexPointer(2, GL_FLOAT, 0, line);
            qgl::glDrawArrays(GL_LINES, 0, 2);
            GOL::client_state(GL_VERTEX_ARRAY, false);
        } else {
            qgl::glBegin(GL_LINES);
            qgl::glVertex2fv(line);
            qgl::glVertex2fv(line + 2);
            qgl::glEnd();
        }
    }
}
