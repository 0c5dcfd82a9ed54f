// The names ring and the ring network (point_modules.h): their tables, the
// ring's points and names, and the network's ribbons between close phases.
// They share one generator. View thread only.
#include <GL/gl.h>

#include <cmath>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/object/bdd_tex2d.h"
#include "bdd/point/point_modules.h"
#include "draw/sin_table.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "object/factory.h"

using namespace bdd_rows;

// Access to the names grid through function pointers. Each is tested before its call, so with none
// set name_at() gives empty names.
bdd_names_grid_services bdd_names_grid_service;
// The ring whose points the network draws between. The last ring to run update() or
// record_current() holds it, and the destructor clears it, so it doesn't outlive its object.
c_bdd_dravik_2003tm* c_bdd_dravik_2003tm::cur = nullptr;

namespace {

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define NAMES_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&point_nb, Int32, "point_nb", 0, 1, 0, 4096, nullptr, 0) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_int, Fp32, "radius_int", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&radius_ext, Fp32, "radius_ext", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&gain, Fp32, "gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&bias, Fp32, "bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&speed_min, Fp32, "speed_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&speed_max, Fp32, "speed_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&speed_gain, Fp32, "speed_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&speed_bias, Fp32, "speed_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&font_type, Int32, "font_type", 0, 2, 0, 3, nullptr, 0) \
    ROW(&font, Int32, "font", 0, 1, 0, 63, nullptr, 0) \
    ROW(&text_size, Fp32, "text_size", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&text_offset_vert, Fp32, "text_offset_vert", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&text_rot_speed_y, Fp32, "text_rot_speed_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&text_rot_speed_z, Fp32, "text_rot_speed_z", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// size_gain and size_bias stay strictly between 0 and 1, because update() divides by 1 - size_gain
// and by size_bias.
#define RING_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&seed, Int32, "seed", 7777, 8888, 0, I_MAX, nullptr, 0) \
    ROW(&nb, Int32, "nb", 0, 1, 0, 32768, nullptr, 0) \
    ROW(&refresh_speed, Fp32, "refresh_speed", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&connect_angle_max, Fp32, "connect_angle_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&connect_dist_max, Fp32, "connect_dist_max", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&connect_try_max, Int32, "connect_try_max", 0, 1, 0, 10000, nullptr, 0) \
    ROW(&connect_use_y, Bool, "connect_use_y", 1, 0, 0, 1, nullptr, 0) \
    ROW(&size_min, Fp32, "size_min", 0, 0.01f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_max, Fp32, "size_max", 0, 0.01f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_gain, Fp32, "size_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&size_bias, Fp32, "size_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&size_ratio, Fp32, "size_ratio", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_min, Fp32, "map_min", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_max, Fp32, "map_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_speed_min, Fp32, "map_speed_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_speed_max, Fp32, "map_speed_max", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// Each class's factory first, then its table: at exit the table goes first.
c_factory_base* const names_factory = c_bdd_dravik_2003tm::get_factory();
const c_param_def names_rows[] = {NAMES_ROWS(BDD_ROW_DEF)};
static_assert(std::size(names_rows) == c_bdd_dravik_2003tm::PARAM_NB, "one row per names module parameter");
c_factory_base* const ring_factory = c_bdd_point_network_2003tm::get_factory();
const c_param_def ring_rows[] = {RING_ROWS(BDD_ROW_DEF)};
static_assert(std::size(ring_rows) == c_bdd_point_network_2003tm::PARAM_NB, "one row per ring network parameter");

constexpr C_PCHAR ARRAY_TAG = "MALLOC";
constexpr C_PCHAR FREE_TAG = "c_bdd_dravik_2003tm::dealloc";

// The generator the names ring and the ring network share.
c_rand_lin& ring_rand()
{
    // The sequence is shared, so a user that needs repeatable draws sets state first, as the
    // ring's update() does and as the network does for each strand.
    static c_rand_lin rand;
    return rand;
}

FLOAT32 unit(c_rand_lin& r)
{
    // Dividing a 32-bit draw by 2^32 maps it onto 0 to 1: 2147483648 gives 0.5.
    return static_cast<FLOAT32>(static_cast<FLOAT64>(r.next()) * (1.0 / 4294967296.0));
}

FLOAT32 now()
{
    return static_cast<FLOAT32>(c_bdd_point_network::time_source ? c_bdd_point_network::time_source() : 0);
}

FLOAT32 frac(FLOAT32 v)
{
    // Rounds down even below zero, so frac(-0.25) is 0.75 and a ring turning backwards still gets
    // a place in the turn.
    return v - std::floor(v);
}

}  // namespace

// ------------------------------------------------------------ names ring

BDD_CATALOGUE_FACTORY(c_bdd_dravik_2003tm, c_bdd_multiple, "bdd_dravik_2003tm", "Bdd Tal Merrow 2003",
                      "bdd_dravik_2003tm", "sub_menu=\"Special\"; sel0=\"Avec Dravik 2003tm\";")

c_bdd_dravik_2003tm::c_bdd_dravik_2003tm(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(names_rows, PARAM_NB);
    alloc();
    c_factory_base* grids = c_factory_base::get_factory_by_name("bdd_datagrid");
    grid = grids ? grids->create() : nullptr;
    if (grid) {
        grid->set_root(this);
        hold(grid);
        if (bdd_names_grid_service.set_file)
            bdd_names_grid_service.set_file(grid, "nom1.csv");
        if (bdd_names_grid_service.read)
            bdd_names_grid_service.read(grid, "c_bdd_dravik_2003tm::c_bdd_dravik_2003tm");
    }
    text = static_cast<c_bdd_tex2d*>(c_bdd_tex2d::get_factory()->create());
    if (text) {
        text->set_root(this);
        hold(text);
    } else
        print_error("%s() can't allocate object", "c_obj_ui::obj_new");
}

c_bdd_dravik_2003tm::~c_bdd_dravik_2003tm()
{
    // The network reads the ring's arrays through cur, so a ring that goes away must not stay
    // there.
    if (cur == this)
        cur = nullptr;
    dealloc();
    // In the teardown the children are freed by it.
    if (detach_on_delete && !tearing_down) {
        delete text;
        delete grid;
    }
    text = nullptr;
    grid = nullptr;
}

void c_bdd_dravik_2003tm::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {NAMES_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_dravik_2003tm::alloc()
{
    dealloc();
    base = static_cast<FLOAT32*>(mem::malloc(sizeof(FLOAT32) * 3 * CAPACITY, ARRAY_TAG));
    deformed = static_cast<FLOAT32*>(mem::malloc(sizeof(FLOAT32) * 3 * CAPACITY, ARRAY_TAG));
    phases = static_cast<FLOAT32*>(mem::malloc(sizeof(FLOAT32) * CAPACITY, ARRAY_TAG));
    if (base && deformed && phases) {
        for (INT32 k = 0; k < 3 * CAPACITY; k++)
            base[k] = deformed[k] = 0;
        for (INT32 k = 0; k < CAPACITY; k++)
            phases[k] = 0;
        // Set only once the three arrays exist. If one fails, the others are freed and capacity
        // stays 0, which is what update() tests before it writes points.
        capacity = CAPACITY;
    } else {
        dealloc();
    }
    current = base;
}

void c_bdd_dravik_2003tm::dealloc()
{
    for (FLOAT32** a : {&base, &deformed, &phases}) {
        if (*a)
            mem::free(*a, FREE_TAG);
        *a = nullptr;
    }
    // current points into base or deformed, so it has to go with them.
    current = nullptr;
    capacity = 0;
}

// Places point i on a ring in the xz plane. It takes two draws, speed first and radius second, so
// adding a draw or swapping them would change the whole ring. The shape constants must be up to
// date, which update() sees to.
void c_bdd_dravik_2003tm::place_point(INT32 i, FLOAT32 t)
{
    c_rand_lin& r = ring_rand();
    const FLOAT32 speed =
        speed_min + network_shape(unit(r), speed_gain, speed_gain_constant, speed_bias, speed_bias_constant) *
                        (speed_max - speed_min);
    // At t = 0 the points are spread evenly: point 1 of 4 starts at 0.25 of a turn. The phase is
    // stored whole, and frac() brings it into one turn below.
    phases[i] = speed * t + static_cast<FLOAT32>(i) / static_cast<FLOAT32>(point_nb);
    const FLOAT32 radius =
        radius_int + network_shape(unit(r), gain, gain_constant, bias, bias_constant) * (radius_ext - radius_int);
    FLOAT32* p = base + 3 * i;
    p[0] = center[0] + radius * sin_turn(frac(phases[i]));
    p[1] = center[1];
    p[2] = center[2] + radius * cos_turn(frac(phases[i]));
}

C_PCHAR c_bdd_dravik_2003tm::name_at(INT32 column, INT32 row) const
{
    if (grid == nullptr || bdd_names_grid_service.cell == nullptr)
        return "";
    C_PCHAR s = bdd_names_grid_service.cell(grid, column, row);
    return s ? s : "";
}

void c_bdd_dravik_2003tm::record_current()
{
    cur = this;
}

void c_bdd_dravik_2003tm::update()
{
    // A gain or bias of 0.5 gives a constant of 0, and a gain of 0.75 gives 2. The row limits keep
    // the divisors off zero.
    gain_constant = 1 / (1 - gain) - 2;
    bias_constant = 1 / bias - 2;
    speed_gain_constant = 1 / (1 - speed_gain) - 2;
    speed_bias_constant = 1 / speed_bias - 2;
    cur = this;
    if (capacity < CAPACITY)
        return;
    if (point_nb > capacity)
        point_nb = capacity;
    const FLOAT32 t = now();
    // The same start at each update gives a point the same speed and radius while the parameters
    // stand, so only t moves it.
    ring_rand().state = 8888;
    for (INT32 i = 0; i < point_nb; i++)
        place_point(i, t);
    current = base;
    // The deformer writes to a second array, so base stays intact. It gets CAPACITY points, not
    // just point_nb.
    if (bdd_layer_service.deform && bdd_layer_service.deform(deformed, base, CAPACITY))
        current = deformed;
    if (text) {
        text->type = font_type;
        INT32 axis = 1;
        const bdd_multiple_services& m = bdd_multiple_service;
        void* node = m.node ? m.node() : nullptr;
        FLOAT32 sizes[3] = {1, 1, 1};
        if (node && m.sizes)
            m.sizes(node, sizes, &axis);
        text->axe = node ? axis : 1;
        text->font = font;
        text->align_horizontal = 0.5f;
    }
}

void c_bdd_dravik_2003tm::draw_multiple()
{
    if (current == nullptr || point_nb <= 0)
        return;
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node && m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(capacity));
    FLOAT32 node_sizes[3] = {1, 1, 1};
    INT32 node_axis = 1;
    if (node && m.sizes)
        m.sizes(node, node_sizes, &node_axis);
    const FLOAT32 t = now();
    c_rand_lin& r = ring_rand();
    // The names are drawn undeformed: the layer's deformer node is off
    // until the last one is drawn.
    if (bdd_layer_service.deform_suspend)
        bdd_layer_service.deform_suspend(true);
    // k runs down while the points go up: with 5 points, k = 5 goes with point 0 and k = 1 with
    // point 4.
    for (INT32 k = point_nb; k >= 1; k--) {
        const FLOAT32* q = current + 3 * (point_nb - k);
        if (node) {
            if (m.select_instance)
                m.select_instance(node, k);
            const FLOAT32 at[3] = {q[0], 0, q[2]};
            // The point's y isn't a height here: the instance stands at y = 0 and q[1] scales its
            // size, as it does for the text below.
            const FLOAT32 sizes[3] = {node_sizes[0] * q[1], 1, node_sizes[1] * q[1]};
            if (m.draw_instance_sized)
                m.draw_instance_sized(node, at, sizes);
        }
        // The names are drawn untextured; texturing comes back after each.
        GOL::texture_target_enable(0);
        // Drawn before the reseed below, so it continues the sequence from the name before. f
        // picks the column and the tilt further down.
        const FLOAT32 f = frac(unit(r) + text_rot_speed_z * t);
        const FLOAT32 turn = static_cast<FLOAT32>(k) / static_cast<FLOAT32>(point_nb) + text_rot_speed_z * t;
        // The seed uses only the whole part of turn, so a name stays until turn passes the next
        // whole number. With 10 points and a speed of 0.1, name 5 changes at t = 5, and the others
        // at other times.
        r.state = static_cast<UINT32>(static_cast<INT64>(turn)) * 32553u + 8888u + static_cast<UINT32>(k);
        const INT32 row = static_cast<INT32>(unit(r) * 4500);
        if (text == nullptr) {
            GOL::enable_texture_2d();
            continue;
        }
        text->text.set(name_at(f >= 0.5f ? 1 : 0, row));
        text->update();
        GOL::push_matrix_gl();
        GOL::translatef(q[0], 0, q[2]);
        const FLOAT32 a = text_rot_speed_y * t + static_cast<FLOAT32>(k) * 0.12478f;
        if (a != 0)
            GOL::rotatef(a * 360, 0, 1, 0);
        // Both halves of f sweep the same half turn: 0.2 gives -0.05 and 0.7 gives 0.95, the same
        // tilt. The column changes at 0.5 as well, so where the tilt jumps back the other column's
        // name takes over.
        const FLOAT32 b = (f < 0.5f ? f : f + 0.5f) - 0.25f;
        if (b != 0)
            GOL::rotatef(b * 360, 0, 0, 1);
        if (text_offset_vert != 0)
            GOL::translatef(text_offset_vert, 0, 0);
        GOL::scalef(text_size * q[1], 1, text_size * q[1]);
        text->draw();
        GOL::pop_matrix_gl();
        GOL::enable_texture_2d();
    }
    // Pairs with the call before the loop. The loop has no return, so the deformer comes back on.
    if (bdd_layer_service.deform_suspend)
        bdd_layer_service.deform_suspend(false);
}

// ------------------------------------------------------------ ring network

BDD_CATALOGUE_FACTORY(c_bdd_point_network_2003tm, c_bdd_multiple, "bdd_point_network_2003tm",
                      "Network Tal Merrow 2003", "bdd_point_network_2003tm", "sub_menu=\"Special\";")

c_bdd_point_network_2003tm::c_bdd_point_network_2003tm(c_factory_base* factory)
    : c_bdd_multiple(factory), table(c_bdd_point_network::TABLE_BYTES / sizeof(INT32), -1)
{
    param_init_with(ring_rows, PARAM_NB);
}

c_bdd_point_network_2003tm::~c_bdd_point_network_2003tm() = default;

void c_bdd_point_network_2003tm::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {RING_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_point_network_2003tm::update()
{
    gain_constant = 1 / (1 - size_gain) - 2;
    bias_constant = 1 / size_bias - 2;
}

// Finds the point that strand i joins to point e, or gives -1 when there is none this time. The
// table remembers a link per strand, so a strand holds on to its target while the two stay close,
// and a search can spread over several draws.
INT32 c_bdd_point_network_2003tm::strand_target(INT32 i, INT32 e, FLOAT32* points, const FLOAT32* phase, INT32 b,
                                                c_rand_lin& rand)
{
    if (connect_dist_max == 0)
        return static_cast<INT32>(unit(rand) * static_cast<FLOAT32>(b - 1));
    FLOAT32* from = points + 3 * e;
    // Writes into the ring's own points, not a copy, so the y stays 0 until the ring's next
    // update.
    if (!connect_use_y)
        from[1] = 0;
    const FLOAT32 hi = connect_dist_max * connect_dist_max;
    auto near = [&](INT32 c) {
        FLOAT32* p = points + 3 * c;
        if (!connect_use_y)
            p[1] = 0;
        const FLOAT32 x = p[0] - from[0], y = p[1] - from[1], z = p[2] - from[2];
        return x * x + y * y + z * z < hi;
    };
    INT32& link = table[static_cast<size_t>(i)];
    // A link past the ring's points (fewer points since) is none.
    if (link >= b)
        link = -1;
    if (link >= 0 && near(link))
        return link;
    const FLOAT32 k = phase[e];
    INT32 c = link, last_passed = -1;
    for (INT32 t = 0; t < connect_try_max; t++) {
        // Steps round the ring from the last place and wraps at b; with a link of -1 the first
        // candidate is 0.
        c = c + 1 >= b ? 0 : c + 1;
        // The phase gap is in turns and is tested first, so the distance is worked out only for
        // points close by on the ring: a limit of 0.1 lets through 36 degrees either way.
        const FLOAT32 gap = k - phase[c];
        if (!(-connect_angle_max < gap && gap < connect_angle_max))
            continue;
        last_passed = c;
        if (near(c) && c != e) {
            link = c;
            return c;
        }
    }
    // When the search stops on e itself, the saved place moves one on. Otherwise e, at distance 0
    // from itself, would count as near at the next call.
    if (last_passed == e)
        c = c + 1 >= b ? 0 : c + 1;
    // The next draw goes on from here, so connect_try_max bounds the work per strand and draw.
    link = c;
    return -1;
}

void c_bdd_point_network_2003tm::draw_single()
{
    c_bdd_dravik_2003tm* names = c_bdd_dravik_2003tm::cur;
    if (names == nullptr) {
        print_error("No bdd_dravik_cur.");
        return;
    }
    FLOAT32* points = names->current;
    const FLOAT32* phase = names->phases;
    const INT32 b = names->point_nb;
    if (points == nullptr || phase == nullptr || b <= 0)
        return;
    const FLOAT32 t = now();
    const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    c_rand_lin& rand = ring_rand();
    // The table holds one 4-byte link per strand, so the cap keeps table[i] in range.
    const INT32 strands = nb < 0 ? 0 : (nb > c_bdd_point_network::TABLE_BYTES / 4 ? c_bdd_point_network::TABLE_BYTES / 4 : nb);
    for (INT32 i = 0; i < strands; i++) {
        const FLOAT32 turn = static_cast<FLOAT32>(i) / static_cast<FLOAT32>(strands) + refresh_speed * t;
        // The whole part of turn goes into the seed, so a strand keeps its random values until
        // turn passes a whole number. As i / strands differs, the strands change one after
        // another, not together.
        rand.state = static_cast<UINT32>(i) + static_cast<UINT32>(static_cast<INT64>(turn)) + static_cast<UINT32>(seed);
        // Start points are shared out in turn: 25 strands on 10 points give points 0 to 4 three
        // strands and the rest two.
        const INT32 e = i % b;
        const INT32 target = strand_target(i, e, points, phase, b, rand);
        if (target < 0)
            continue;
        const FLOAT32 w = network_shape(unit(rand), size_gain, gain_constant, size_bias, bias_constant);
        const FLOAT32 width = size_min + w * (size_max - size_min);
        const FLOAT32 m = map_min + unit(rand) * (map_max - map_min);
        const FLOAT32 s = map_speed_min + unit(rand) * (map_speed_max - map_speed_min);
        // The texture slides with time: with m = 2, s = 0.5 and t = 3, the ribbon runs from u = 3
        // to u = 5.
        const FLOAT32 u0 = s * m * t;
        network_ribbon(mode, points + 3 * e, points + 3 * target, width, size_ratio, u0, u0 + m, true);
    }
}
