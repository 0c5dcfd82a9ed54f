// Evaluation of the FBX animation tables into node matrices
// (fbx_animation.h). Pure functions; view thread.
#include "bdd/gl/fbx_animation.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/print.h"
#include "base/spy.h"
#include "math/matrix_trs.h"

namespace qvk {

namespace {

// Turns the track and node tables of an FBX scene into 4x4 matrices, and matrices back into
// angles. A pose is built in stages: one local matrix per node from the static transform and the
// tracks, then the parents multiplied in, then the geometric offset of each node, which comes last
// because children must not inherit it. The caller owns the matrix array, 16 floats per node, and
// the later stages rewrite it in place, so chaining the same array twice would apply the parents
// twice.
constexpr FLOAT32 EPS = 1.1920929e-7f;  // 2^-23
constexpr UINT32 RANGE_COLOR = 0xFF404000u;

void identity(FLOAT32 m[16])
{
    std::memset(m, 0, 16 * sizeof(FLOAT32));
    m[0] = m[5] = m[10] = m[15] = 1;
}

// With sign -1 this is the inverse of the same translation, which is how the pivots are undone.
// Elements 12 to 14 are the fourth column of a column-major matrix.
void translation_matrix(const FLOAT32 t[3], FLOAT32 sign, FLOAT32 out[16])
{
    identity(out);
    out[12] = sign * t[0];
    out[13] = sign * t[1];
    out[14] = sign * t[2];
}

// An exact comparison is enough: it just picks the short path, and a tiny nonzero value goes
// through the full product.
bool is_zero(const FLOAT32 v[3])
{
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

void local_matrix(const fbx_node_record& n, const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 s[3],
                  FLOAT32 out[16])
{
    fbx_node_local_matrix(n, t, r, s, out);
}

}  // namespace

// The factors are multiplied in from left to right, so the last one, Sp^-1, is the first to act on
// a point.
void fbx_node_local_matrix(const fbx_node_record& n, const FLOAT32 t[3], const FLOAT32 r[3], const FLOAT32 s[3],
                           FLOAT32 out[16])
{
    // With all six at zero the extra factors are identities, and the product shrinks to T * R * S.
    if (is_zero(n.rotation_offset) && is_zero(n.rotation_pivot) && is_zero(n.pre_rotation) &&
        is_zero(n.post_rotation) && is_zero(n.scaling_offset) && is_zero(n.scaling_pivot)) {
        matrix_from_trs_deg(out, t, r, s);
        return;
    }
    // T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1.
    const FLOAT32 zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    FLOAT32 m[16], step[16];
    translation_matrix(t, 1, m);
    translation_matrix(n.rotation_offset, 1, step);
    // m is both input and output here, which works because the product is formed in a temporary.
    fbx_matrix_multiply(m, step, m);
    translation_matrix(n.rotation_pivot, 1, step);
    fbx_matrix_multiply(m, step, m);
    matrix_from_trs_deg(step, zero, n.pre_rotation, one);
    fbx_matrix_multiply(m, step, m);
    matrix_from_trs_deg(step, zero, r, one);
    fbx_matrix_multiply(m, step, m);
    // The inverse of a rotation is its transpose.
    FLOAT32 post[16];
    // Zero translation and unit scaling keep this a pure rotation, which the transpose below
    // depends on.
    matrix_from_trs_deg(post, zero, n.post_rotation, one);
    for (INT32 i = 0; i < 4; i++)
        for (INT32 j = 0; j < 4; j++)
            step[4 * j + i] = post[4 * i + j];
    fbx_matrix_multiply(m, step, m);
    // Completes the turn about the pivot: with a rotation pivot of (1, 0, 0), that point moves to
    // the origin, is left there by R, and comes back to (1, 0, 0).
    translation_matrix(n.rotation_pivot, -1, step);
    fbx_matrix_multiply(m, step, m);
    translation_matrix(n.scaling_offset, 1, step);
    fbx_matrix_multiply(m, step, m);
    translation_matrix(n.scaling_pivot, 1, step);
    fbx_matrix_multiply(m, step, m);
    matrix_from_trs_deg(step, zero, zero, s);
    fbx_matrix_multiply(m, step, m);
    // The same for scaling: with the scaling pivot at x = 2 and a factor of 3, x = 3 becomes 1,
    // then 3, then 5.
    translation_matrix(n.scaling_pivot, -1, step);
    fbx_matrix_multiply(m, step, out);
}

FLOAT32 fbx_evaluate_track(const fbx_scene_data& data, const fbx_track& track, FLOAT32 t, bool interpolate)
{
    const INT32 n = track.keyframe_count;
    // The whole key range is checked once, in size_t so that the sum cannot overflow an INT32. An
    // empty or bad track gives 0, not the node's static value.
    if (n <= 0 || track.first_keyframe < 0 ||
        static_cast<size_t>(track.first_keyframe) + static_cast<size_t>(n) > data.keyframes.size())
        return 0;
    const fbx_keyframe* k = data.keyframes.data() + track.first_keyframe;
    INT32 lo = 0;
    if (n == 1 || t <= k[0].time) {
        lo = 0;
    } else if (t >= k[n - 1].time) {
        lo = n - 1;
    } else {
        INT32 hi = n - 1;
        // Holds k[lo].time <= t < k[hi].time, for keys in time order. With times 0, 1, 3, 4 and t
        // = 2, lo goes to 1, then hi to 2, and the search ends on key 1.
        while (hi - lo > 1) {
            const INT32 mid = (lo + hi) / 2;
            if (t >= k[mid].time)
                lo = mid;
            else
                hi = mid;
        }
    }
    FLOAT32 v = k[lo].value;
    // The last key has no successor, and a time before the first key would otherwise be
    // extrapolated backwards.
    if (interpolate && lo + 1 < n && t >= k[lo].time) {
        const FLOAT32 span = k[lo + 1].time - k[lo].time;
        // Two keys at one time would divide by zero, so the first one's value stands. Keys (1 s,
        // 10) and (3 s, 20) at t = 1.5 give 10 + 0.25 * 10 = 12.5.
        if (span > 0)
            v = k[lo].value + (t - k[lo].time) / span * (k[lo + 1].value - k[lo].value);
    }
    return v;
}

void fbx_apply_scene_animations(const fbx_scene_data& data, FLOAT32 t, INT32 stack, FLOAT32* out,
                                bool interpolate)
{
    spy_range_scope range("fbx_apply_scene_animations", RANGE_COLOR);
    const fbx_node_tracks* row = fbx_get_stack_node_tracks(data, stack);
    INT32 visited = 0;
    for (INT32 i = 0; i < data.node_count(); i++) {
        const fbx_node_record& n = data.nodes[i];
        // Channels are numbered translation 0 to 2, scaling 3 to 5, rotation 6 to 8, the order in
        // which the importer writes them. A channel without a track keeps the static value set
        // here.
        FLOAT32 trs[9] = {n.translation[0], n.translation[1], n.translation[2], n.scaling[0], n.scaling[1],
                          n.scaling[2],     n.rotation[0],    n.rotation[1],    n.rotation[2]};
        if (row != nullptr && row[i].first_track >= 0) {
            for (INT32 k = 0; k < row[i].track_count; k++) {
                const size_t index = static_cast<size_t>(row[i].first_track + k);
                // The node's tracks are consecutive, so once one index is past the table the
                // following ones are too.
                if (index >= data.tracks.size())
                    break;
                const fbx_track& tr = data.tracks[index];
                visited++;
                // An empty track would evaluate to 0 and wipe out the static value, and a channel
                // out of range would write outside trs.
                if (tr.keyframe_count > 0 && tr.channel >= 0 && tr.channel < FBX_CHANNEL_NB)
                    trs[tr.channel] = fbx_evaluate_track(data, tr, t, interpolate);
            }
        }
        local_matrix(n, trs, trs + 6, trs + 3, out + 16 * i);
    }
    if (spy_ranges_enabled())
        spy_lua_add_mark(std::to_string(visited).c_str());
}

void fbx_matrix_multiply(const FLOAT32 a[16], const FLOAT32 b[16], FLOAT32 out[16])
{
    // The result is built apart because out may be a or b, whose elements are still being read.
    FLOAT32 r[16];
    for (INT32 c = 0; c < 4; c++)
        for (INT32 row = 0; row < 4; row++) {
            FLOAT32 s = 0;
            for (INT32 k = 0; k < 4; k++)
                s += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// One forward pass is enough, since the parent's matrix already holds its full chain when a child
// is reached: nodes 0, 1, 2 in a line become M0, M0 * M1, M0 * M1 * M2.
void fbx_combine_node_transforms(const fbx_scene_data& data, FLOAT32* matrices)
{
    spy_range_scope range("fbx_combine_node_transforms", RANGE_COLOR);
    for (INT32 i = 0; i < data.node_count(); i++) {
        const INT32 p = data.nodes[i].parent;
        // Parents come first in the walk order; another order is not chained.
        if (p >= 0 && p < i)
            fbx_matrix_multiply(matrices + 16 * p, matrices + 16 * i, matrices + 16 * i);
    }
}

// Run this after the chaining: the offset is multiplied on the right, so it moves the node's own
// points, and chaining afterwards would pass it on to the children.
void fbx_apply_geometric_transform(const fbx_scene_data& data, FLOAT32* matrices)
{
    spy_range_scope range("fbx_apply_geometric_transform", RANGE_COLOR);
    for (INT32 i = 0; i < data.node_count(); i++) {
        const fbx_node_record& n = data.nodes[i];
        FLOAT32 g[16];
        matrix_from_trs_deg(g, n.geometric_translation, n.geometric_rotation, n.geometric_scaling);
        fbx_matrix_multiply(matrices + 16 * i, g, matrices + 16 * i);
    }
}

bool fbx_native_get_node_global_transform(const fbx_scene_data& data, INT32 node, FLOAT32 out[16])
{
    // On failure out is left as it was.
    if (node < 0 || node >= data.node_count()) {
        print_error("%s() node index too big", "fbx_native_get_node_global_transform");
        return false;
    }
    identity(out);
    // The chain from the node up to the root, each static local matrix.
    for (INT32 i = node; i >= 0 && i < data.node_count(); i = data.nodes[i].parent) {
        const fbx_node_record& n = data.nodes[i];
        FLOAT32 m[16];
        local_matrix(n, n.translation, n.rotation, n.scaling, m);
        fbx_matrix_multiply(m, out, out);
        // The index must fall at each step up, so a parent loop in the tables cannot keep this
        // walk going.
        if (n.parent >= i)
            break;
    }
    return true;
}

void fbx_native_get_nodes_global_transforms(const fbx_scene_data& data, INT32 stack, FLOAT32 t, FLOAT32* out)
{
    if (out == nullptr)
        return;
    spy_range_scope range("fbx_native_get_nodes_global_transforms", RANGE_COLOR);
    fbx_apply_scene_animations(data, t, stack, out, true);
    fbx_combine_node_transforms(data, out);
}

std::vector<FLOAT32> fbx_get_node_keyframe_transform(const fbx_scene_data& data, INT32 node, FLOAT32 step,
                                                     INT32* count)
{
    std::vector<FLOAT32> result;
    // Set before the checks so that an early return also reports 0 matrices.
    if (count)
        *count = 0;
    // Written as !(step > 0) so that a NaN step is refused as well.
    if (node < 0 || node >= data.node_count() || data.stack_count() == 0 || !(step > 0))
        return result;
    const fbx_stack_info& s = data.stats.stacks[0];
    const FLOAT32 span = s.time_end - s.time_begin;
    // A 1 s stack with a step of 0.3 s gives 3 matrices, at 0, 0.3 and 0.6 s after its start.
    const INT32 n = span > 0 ? static_cast<INT32>(span / step) : 0;
    if (n <= 0)
        return result;
    // The pose of all nodes is needed even for one node, because its matrix depends on its
    // ancestors.
    std::vector<FLOAT32> scratch(16 * data.nodes.size());
    result.resize(16 * static_cast<size_t>(n));
    FLOAT32 t = s.time_begin;
    for (INT32 k = 0; k < n; k++) {
        // Without interpolation each frame takes the key at or before it.
        fbx_apply_scene_animations(data, t, 0, scratch.data(), false);
        fbx_combine_node_transforms(data, scratch.data());
        fbx_apply_geometric_transform(data, scratch.data());
        std::memcpy(result.data() + 16 * k, scratch.data() + 16 * node, 16 * sizeof(FLOAT32));
        t += step;
    }
    if (count)
        *count = n;
    return result;
}

void fbx_euler_yxz_degrees(const double r[3][3], FLOAT32 out[3])
{
    constexpr double DEG = 180.0 / 3.14159265358979323846;
    // In Ry * Rx * Rz the element r[1][2] is -sin(x). Rounding can push it just past 1, where asin
    // would give NaN, hence the clamp.
    double sx = -r[1][2];
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    const double ax = std::asin(sx);
    double ay = 0, az = 0;
    if (std::fabs(sx) < 0.9999999) {
        ay = std::atan2(r[0][2], r[2][2]);
        az = std::atan2(r[1][0], r[1][1]);
    } else {
        // With x at a quarter turn, y and z turn about the same line and cannot be told apart, so
        // z stays 0 and y takes the whole turn.
        ay = std::atan2(-r[2][0], r[0][0]);
    }
    out[0] = static_cast<FLOAT32>(ax * DEG);
    out[1] = static_cast<FLOAT32>(ay * DEG);
    out[2] = static_cast<FLOAT32>(az * DEG);
}

void fbx_matrix_rotation_turns(const FLOAT32 src[16], FLOAT32 out[3])
{
    constexpr double TWO_PI = 6.283185307179586;
    // The identity quaternion stays in place for a matrix that has no usable rotation, and gives
    // three zero angles.
    double x = 0, y = 0, z = 0, w = 1;
    double m[16];
    for (INT32 i = 0; i < 16; i++)
        m[i] = src[i];
    auto at = [&](INT32 row, INT32 col) -> double& { return m[4 * col + row]; };
    bool rotation = std::fabs(at(3, 3)) >= EPS;
    if (rotation) {
        const double d = at(3, 3);
        for (double& v : m)
            v /= d;
        const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
        rotation = std::fabs(det) >= EPS;
    }
    if (rotation) {
        double axis[3][3];
        for (INT32 c = 0; c < 3; c++)
            for (INT32 r = 0; r < 3; r++)
                axis[c][r] = at(r, c);
        auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        auto normalise = [&](double* a) {
            const double l = std::sqrt(dot(a, a));
            if (l > 0)
                for (INT32 k = 0; k < 3; k++)
                    a[k] /= l;
        };
        // Gram-Schmidt: x keeps its direction, y loses its part along x, and z its parts along
        // both, which removes scaling and shear.
        normalise(axis[0]);
        double p = dot(axis[1], axis[0]);
        for (INT32 k = 0; k < 3; k++)
            axis[1][k] -= p * axis[0][k];
        normalise(axis[1]);
        const double p0 = dot(axis[2], axis[0]);
        const double p1 = dot(axis[2], axis[1]);
        for (INT32 k = 0; k < 3; k++)
            axis[2][k] -= p0 * axis[0][k] + p1 * axis[1][k];
        normalise(axis[2]);
        const double cross[3] = {axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1],
                                 axis[0][2] * axis[1][0] - axis[0][0] * axis[1][2],
                                 axis[0][0] * axis[1][1] - axis[0][1] * axis[1][0]};
        // A mirrored matrix is no rotation and has no quaternion. Negating the three axes makes it
        // one: a scaling of (-1, 1, 1) comes out as a half turn about x.
        if (dot(cross, axis[2]) < 0)
            for (auto& a : axis)
                for (double& v : a)
                    v = -v;
        // R(row, col) = axis[col][row]
        auto R = [&](INT32 row, INT32 col) { return axis[col][row]; };
        const double trace = R(0, 0) + R(1, 1) + R(2, 2);
        // A positive trace means w > 1/2, so dividing by 4 * w is stable. Otherwise the largest
        // diagonal element picks the component to divide by.
        if (trace > 0) {
            w = std::sqrt(trace + 1) / 2;
            x = (R(2, 1) - R(1, 2)) / (4 * w);
            y = (R(0, 2) - R(2, 0)) / (4 * w);
            z = (R(1, 0) - R(0, 1)) / (4 * w);
        } else if (R(0, 0) >= R(1, 1) && R(0, 0) >= R(2, 2)) {
            const double s = std::sqrt(1 + R(0, 0) - R(1, 1) - R(2, 2)) * 2;
            w = (R(2, 1) - R(1, 2)) / s;
            x = s / 4;
            y = (R(0, 1) + R(1, 0)) / s;
            z = (R(0, 2) + R(2, 0)) / s;
        } else if (R(1, 1) >= R(2, 2)) {
            const double s = std::sqrt(1 + R(1, 1) - R(0, 0) - R(2, 2)) * 2;
            w = (R(0, 2) - R(2, 0)) / s;
            x = (R(0, 1) + R(1, 0)) / s;
            y = s / 4;
            z = (R(1, 2) + R(2, 1)) / s;
        } else {
            const double s = std::sqrt(1 + R(2, 2) - R(0, 0) - R(1, 1)) * 2;
            w = (R(1, 0) - R(0, 1)) / s;
            x = (R(0, 2) + R(2, 0)) / s;
            y = (R(1, 2) + R(2, 1)) / s;
            z = s / 4;
        }
    }
    double a = 2 * (x * y + w * z), b = w * w + x * x - y * y - z * z;
    // When both arguments are near zero, atan2 would return the angle of rounding noise.
    const double roll = (std::fabs(a) < EPS && std::fabs(b) < EPS) ? 0 : std::atan2(a, b);
    double sy = -2 * (x * z - w * y);
    sy = sy > 1 ? 1 : (sy < -1 ? -1 : sy);
    const double yaw = std::asin(sy);
    a = 2 * (y * z + w * x);
    b = w * w - x * x - y * y + z * z;
    // In the same case the pitch takes the whole remaining turn, read straight from x and w.
    const double pitch = (std::fabs(a) < EPS && std::fabs(b) < EPS) ? 2 * std::atan2(x, w) : std::atan2(a, b);
    out[0] = static_cast<FLOAT32>(pitch / TWO_PI);
    out[1] = static_cast<FLOAT32>(yaw / TWO_PI);
    out[2] = static_cast<FLOAT32>(roll / TWO_PI);
}

}  // namespace qvk
