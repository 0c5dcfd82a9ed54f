// Random colours, the colour drawer and the random point cloud
// (random_color.h). View thread only, with the GL context current.
#include "render/random_color.h"

#include "base/crt_rand.h"
#include "base/print.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "math/rand.h"
#include "render/materials.h"
#include "render/node_render.h"

// Steps through repeatable per-element colour sequences and draws a reproducible point cloud.
// fill_random_color_tables has to run before the two generated tables hold anything but zeros. A
// drawing pass then calls get_random_color_fn, which picks a sequence and restarts the counter,
// next_random_color or random_color_at for each element, and end_random_color to give the material
// state back. The setters go through the colour cache shared with the GL layer, so a repeated
// colour costs no GL call.
FLOAT32 random_color_table_wux[2048][4] = {};
FLOAT32 random_color_table_dravik[2048][4] = {};
random_color_fn_t random_color_fn = nullptr;
UINT32 random_color_counter = 0;

namespace {

const FLOAT32 ostrel_color_table[4][3] = {{1, 1, 1}, {1, 0.2f, 0.2f}, {1, 0.2f, 0.2f}, {0.5f, 0, 0.5f}};
const FLOAT32 color_bar_video_table[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                             {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};

// Through the shadow colour: GL only when a channel differs.
void color3(const FLOAT32* c)
{
    // The cache must mirror GL's current colour, so each send updates all four floats. With a
    // stale alpha here, a later four-channel comparison could skip a colour that GL still needs.
    FLOAT32* s = gl_color_cache;
    if (s[0] == c[0] && s[1] == c[1] && s[2] == c[2])
        return;
    s[0] = c[0];
    s[1] = c[1];
    s[2] = c[2];
    s[3] = 1;  // glColor3fv makes GL's alpha 1
    qgl::glColor3fv(c);
}

void color4(const FLOAT32* c)
{
    GOL::color4fv_cached(c);
}

// Indexed directly by type. Slot 0 is null and never handed out, because fn_of turns away types
// below 1 before indexing.
const random_color_fn_t type_fns[8] = {nullptr,
                                       random_color_wux,
                                       random_color_wux_alpha,
                                       random_color_dravik,
                                       random_color_dravik_alpha,
                                       random_color_ostrel,
                                       random_color_bar_video,
                                       random_color_six};

random_color_fn_t fn_of(INT32 type)
{
    if (type < 1 || type > 7) {
        print_error("%s() : This random color type (%d) is unimplemented.", "get_random_color_fn", type);
        return random_color_wux;
    }
    return type_fns[type];
}

}  // namespace

void random_color_wux(UINT32 i)
{
    // The mask wraps the index to the table's 2048 rows, a power of two: 2050 reads row 2.
    color3(random_color_table_wux[i & 2047]);
}
void random_color_wux_alpha(UINT32 i)
{
    color4(random_color_table_wux[i & 2047]);
}
void random_color_dravik(UINT32 i)
{
    color3(random_color_table_dravik[i & 2047]);
}
void random_color_dravik_alpha(UINT32 i)
{
    color4(random_color_table_dravik[i & 2047]);
}
void random_color_ostrel(UINT32 i)
{
    color3(ostrel_color_table[i & 3]);
}
void random_color_bar_video(UINT32 i)
{
    color3(color_bar_video_table[i & 7]);
}
void random_color_six(UINT32 i)
{
    // The index is taken as signed, so values from 2^31 up give a negative remainder that has to
    // be brought back into 0..5. For example 4294967295 becomes -1, its remainder is -1, and row 5
    // is used.
    INT32 k = static_cast<INT32>(i) % 6;
    if (k < 0)
        k += 6;
    color3(c_color_drawer::default_table[k]);
}

random_color_fn_t random_color_fn_of_type(INT32 type)
{
    return fn_of(type);
}

random_color_fn_t get_random_color_fn()
{
    GOL::enable_color_material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    random_color_counter = 0;
    // Without a current render node the type is 0, which fn_of reports before falling back to
    // random_color_wux.
    random_color_fn = fn_of(c_render::cur ? c_render::cur->random_on_color : 0);
    return random_color_fn;
}

void next_random_color()
{
    if (random_color_fn)
        random_color_fn(random_color_counter);
    // The counter advances even when no function is set, so it counts elements rather than colours
    // sent.
    random_color_counter++;
}

void random_color_at(UINT32 index)
{
    if (random_color_fn)
        random_color_fn(index);
}

void end_random_color()
{
    GOL::state_cache_rec& st = GOL::state_cache;
    if (st.color_material_on) {
        qgl::glDisable(GL_COLOR_MATERIAL);
        st.color_material_on = false;
    }
    // While colour material was on, each colour overwrote GL's ambient and diffuse material
    // values. Resetting the indices keeps the materials node from taking its last applied material
    // as still in force.
    if (c_materials::cur)
        c_materials::cur->reset_indices();
}

void fill_random_color_tables()
{
    // The tables come from the shared generator started anew at 8, so they
    // are the same whenever they are filled; its later users go on from there.
    c_rand_lin& gen = rand_lin_shared();
    gen.state = 8;
    auto draw = [&gen] { return static_cast<FLOAT32>(static_cast<double>(gen.next()) * (1.0 / 4294967296.0)); };
    for (INT32 e = 0; e < 2048; e++) {
        // Seven draws are taken for each row whichever branch follows, so a row's numbers depend
        // on its position only. Changing the count would alter every later row.
        FLOAT32 u[7];
        for (FLOAT32& v : u)
            v = draw();
        FLOAT32* d = random_color_table_dravik[e];
        if (static_cast<double>(u[0]) >= 0.8) {
            d[0] = d[1] = d[2] = 0;
            // Picks one pure channel. Even a draw that rounds to 1.0f gives 2.9999, hence index 2,
            // so the alpha slot is never hit.
            d[static_cast<INT32>(u[1] * 2.9999)] = 1;
            d[3] = 1;
        } else {
            d[0] = d[1] = d[2] = 1;
            d[3] = u[1] < 0.3f ? 0.f : 1.f;
        }
        FLOAT32* w = random_color_table_wux[e];
        w[0] = u[2];
        w[1] = u[5];
        w[2] = u[4];
        w[3] = u[6];
    }
}

// ---------------------------------------------------------------- point cloud

void draw_random_point_cloud(INT32 n, bool (*deform)(FLOAT32* dst, const FLOAT32* src, INT32 count))
{
    // Reseeding at each call is what makes the cloud repeat. With n <= 0 no point is sent, but the
    // seed, point size and colour are still set.
    crt_srand(85485);
    GOL::set_point_size(4);
    const FLOAT32 white[3] = {1, 1, 1};
    color3(white);
    for (INT32 r = 0; r < n; r++) {
        qgl::glBegin(GL_POINTS);
        for (INT32 k = 0; k < n; k++) {
            FLOAT32 p[3];
            // A crt_rand() of 0 maps to -2 and 32767 to 2, so the points fill a cube centred on
            // the origin.
            for (FLOAT32& v : p)
                v = 2.f * (static_cast<FLOAT32>(crt_rand()) * 6.103701889514923e-05f - 1.f);
            FLOAT32 moved[3];
            // The deformer runs between glBegin and glEnd, where GL accepts few calls besides
            // vertex attributes, so it must not change other GL state.
            qgl::glVertex3fv(deform && deform(moved, p, 1) ? moved : p);
        }
        qgl::glEnd();
    }
}
