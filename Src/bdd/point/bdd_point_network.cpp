// The point network module (point_modules.h): its table, the strands'
// targets and links, the width shaping and the ribbons the 2003 network
// shares. View thread only.
#include <GL/gl.h>

#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/point/point_modules.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

using namespace bdd_rows;

// Draws textured ribbons between the points of the module before it in the layer, one per strand.
// For each strand draw_single reseeds the shared generator, asks strand_target for the far point,
// takes width and texture values from the same generator and passes them to network_ribbon. update
// has to run first, because network_shape works with the gain and bias constants cached there. In
// distance mode a strand keeps its link in table between draws, while last_source_id, shared by
// the networks, remembers the latest source that had points.
FLOAT64 (*c_bdd_point_network::time_source)() = &clock_seconds_since_start;
UINT32 c_bdd_point_network::last_source_id = 0;

namespace {

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define NETWORK_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&seed, Int32, "seed", 7777, 8888, 0, I_MAX, nullptr, 0) \
    ROW(&nb, Int32, "nb", 0, 1, 0, 32768, nullptr, 0) \
    ROW(&refresh_speed, Fp32, "refresh_speed", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&connect_dist_min, Fp32, "connect_dist_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&connect_dist_max, Fp32, "connect_dist_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&connect_try_max, Int32, "connect_try_max", 0, 1, 0, 10000, nullptr, 0) \
    ROW(&size_min, Fp32, "size_min", 0, 0.01f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_max, Fp32, "size_max", 0, 0.01f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_gain, Fp32, "size_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&size_bias, Fp32, "size_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&size_ratio, Fp32, "size_ratio", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_min, Fp32, "map_min", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_max, Fp32, "map_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_speed_min, Fp32, "map_speed_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&map_speed_max, Fp32, "map_speed_max", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// param_bind expands the same row list again for the value pointers, so definition k and pointer k
// belong to one parameter.
const c_param_def network_rows[] = {NETWORK_ROWS(BDD_ROW_DEF)};
static_assert(std::size(network_rows) == c_bdd_point_network::PARAM_NB, "one row per network parameter");

// The generator every point network shares.
c_rand_lin& network_rand()
{
    static c_rand_lin rand;
    return rand;
}

FLOAT32 unit(c_rand_lin& r)
{
    return static_cast<FLOAT32>(static_cast<FLOAT64>(r.next()) * (1.0 / 4294967296.0));
}

FLOAT32 dist2(const FLOAT32* a, const FLOAT32* b)
{
    const FLOAT32 x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

}  // namespace

// Bends w, from 0 to 1, by a gain curve and then a bias curve; both leave 0 and 1 in place, and a
// parameter of 0.5 changes nothing. With gain 0.75 the constant is 2, so w = 0.25 gives t = 1 and
// 0.125, and w = 0.75 gives 0.875. Bias is the value 0.5 is moved to: with bias 0.25 the constant
// is 2 and 0.5 becomes 0.5 / 2.
FLOAT32 network_shape(FLOAT32 w, FLOAT32 gain, FLOAT32 gain_constant, FLOAT32 bias, FLOAT32 bias_constant)
{
    if (gain != 0.5f) {
        const FLOAT32 t = gain_constant * (1 - 2 * w);
        w = 2 * w >= 1 ? (t - w) / (t - 1) : w / (t + 1);
    }
    if (bias != 0.5f)
        w = w / (bias_constant * (1 - w) + 1);
    return w;
}

void network_ribbon(UINT32 mode, const FLOAT32* a, const FLOAT32* b, FLOAT32 width, FLOAT32 ratio, FLOAT32 u0,
                    FLOAT32 u1, bool flat)
{
    // dz has its sign reversed, which makes (dz, dx) perpendicular to the segment in the xz plane.
    // For a = (0, 0, 0), b = (4, 0, 0) and width 2, ox is 0 and oz is 1.
    const FLOAT32 dx = b[0] - a[0], dz = a[2] - b[2];
    const FLOAT32 l = std::sqrt(dx * dx + dz * dz);
    FLOAT32 ox = 0, oz = 0;
    // Ends with equal x and z give no direction here; the offsets stay 0 and nothing is divided by
    // zero.
    if (l != 0) {
        ox = width * 0.5f * dz / l;
        oz = width * 0.5f * dx / l;
    }
    const FLOAT32 ay = flat ? 0 : a[1], by = flat ? 0 : b[1];
    qgl::glBegin(mode);
    GOL::tex_coord_2f(u0, 1);
    qgl::glVertex3f(a[0] - ratio * ox, ay, a[2] - ratio * oz);
    GOL::tex_coord_2f(u0, 0);
    qgl::glVertex3f(a[0] + ratio * ox, ay, a[2] + ratio * oz);
    // The flat order follows the outline, the other zigzags as a triangle strip needs, so mode
    // must suit the order.
    if (flat) {
        GOL::tex_coord_2f(u1, 0);
        qgl::glVertex3f(b[0] + ox, by, b[2] + oz);
        GOL::tex_coord_2f(u1, 1);
        qgl::glVertex3f(b[0] - ox, by, b[2] - oz);
    } else {
        GOL::tex_coord_2f(u1, 1);
        qgl::glVertex3f(b[0] - ox, by, b[2] - oz);
        GOL::tex_coord_2f(u1, 0);
        qgl::glVertex3f(b[0] + ox, by, b[2] + oz);
    }
    qgl::glEnd();
}

BDD_CATALOGUE_FACTORY(c_bdd_point_network, c_bdd_multiple, "bdd_point_network", "Point Network 2003",
                      "bdd_point_network", "sub_menu=\"Point\";")

c_bdd_point_network::c_bdd_point_network(c_factory_base* factory)
    : c_bdd_multiple(factory), table(TABLE_BYTES / sizeof(INT32), -1)
{
    param_init_with(network_rows, PARAM_NB);
}

c_bdd_point_network::~c_bdd_point_network() = default;

void c_bdd_point_network::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {NETWORK_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_point_network::update()
{
    // A gain or bias of 0.5 gives a constant of 0. The row limits keep both divisors above zero.
    gain_constant = 1 / (1 - size_gain) - 2;
    bias_constant = 1 / size_bias - 2;
}

INT32 c_bdd_point_network::strand_target(INT32 i, INT32 v, const FLOAT32* points, INT32 d, c_rand_lin& rand)
{
    if (connect_dist_max == 0)
        return static_cast<INT32>(unit(rand) * static_cast<FLOAT32>(d - 1));
    const FLOAT32 lo = connect_dist_min * connect_dist_min, hi = connect_dist_max * connect_dist_max;
    const FLOAT32* from = points + 3 * v;
    auto acceptable = [&](INT32 c) {
        // Bounds are strict, so the strand's own point, at distance 0, fails even when lo is 0.
        const FLOAT32 q = dist2(from, points + 3 * c);
        return lo < q && q < hi;
    };
    INT32& link = table[static_cast<size_t>(i)];
    // A link past the source's points (a source that shrank) is none.
    if (link >= d)
        link = -1;
    if (link >= 0 && acceptable(link))
        return link;
    INT32 c = link;
    // The search resumes after the stored link and tests at most connect_try_max points per draw.
    // With d = 10, link 3 and four tries it tests 4 to 7; on failure 7 is stored, so the next draw
    // goes on from there and this one skips the strand.
    for (INT32 t = 0; t < connect_try_max; t++) {
        c = c + 1 >= d ? 0 : c + 1;
        if (c != v && acceptable(c)) {
            link = c;
            return c;
        }
    }
    if (c == v)
        c = c + 1 >= d ? 0 : c + 1;
    link = c;
    return -1;
}

void c_bdd_point_network::draw_single()
{
    c_bdd* source = bdd_layer_service.prev_module ? dynamic_cast<c_bdd*>(bdd_layer_service.prev_module(get_layer()))
                                                  : nullptr;
    if (source == nullptr) {
        print_error("No bdd_cur.");
        return;
    }
    INT32 d = source->get_point_nb();
    if (d < 1) {
        // The index part of the id finds a table slot; comparing the whole id then rejects a slot
        // that now holds another object.
        c_obj_ui* last = last_source_id ? obj_table_get(last_source_id & OBJ_INDEX_MASK) : nullptr;
        c_bdd* remembered = last && last->_id == last_source_id ? dynamic_cast<c_bdd*>(last) : nullptr;
        if (remembered == nullptr || remembered->get_point_nb() < 1)
            return;
        source = remembered;
        d = source->get_point_nb();
    }
    last_source_id = source->_id;
    const FLOAT32* points = source->get_points();
    if (points == nullptr)
        return;
    const FLOAT32 t = static_cast<FLOAT32>(time_source ? time_source() : 0);
    const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_TRIANGLE_STRIP;
    c_rand_lin& rand = network_rand();
    // Strands index table in strand_target, so the count may not exceed its entries.
    const INT32 strands = nb < 0 ? 0 : (nb > TABLE_BYTES / 4 ? TABLE_BYTES / 4 : nb);
    for (INT32 i = 0; i < strands; i++) {
        const FLOAT32 phase = static_cast<FLOAT32>(i) / static_cast<FLOAT32>(strands) + refresh_speed * t;
        // The whole part of phase changes the seed, so a strand repeats its random values until
        // phase crosses an integer. The i / strands term staggers this: with 4 strands and
        // refresh_speed 1, strand 1 changes at t = 0.75 and strand 2 at t = 0.5.
        rand.state = static_cast<UINT32>(static_cast<INT64>(phase)) + static_cast<UINT32>(seed) + static_cast<UINT32>(i);
        const INT32 v = i % d;
        const INT32 target = strand_target(i, v, points, d, rand);
        if (target < 0)
            continue;
        const FLOAT32 w = network_shape(unit(rand), size_gain, gain_constant, size_bias, bias_constant);
        const FLOAT32 width = size_min + w * (size_max - size_min);
        const FLOAT32 m = map_min + unit(rand) * (map_max - map_min);
        const FLOAT32 s = map_speed_min + unit(rand) * (map_speed_max - map_speed_min);
        // The texture slides by s map lengths per unit of time: m = 2, s = 0.5 and t = 3 give u
        // from 3 to 5.
        const FLOAT32 u0 = s * m * t;
        network_ribbon(mode, points + 3 * v, points + 3 * target, width, size_ratio, u0, u0 + m, false);
    }
}
