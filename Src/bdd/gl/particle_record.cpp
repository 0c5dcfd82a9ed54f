// The particle record's fill (particle_record.h): grid, placers, random
// values; and the row lookup by name of the particle modules. View thread
// only.
#include "bdd/gl/particle_record.h"

#include <cmath>

#include "bdd/bdd.h"
#include "bdd/point/placer.h"
#include "object/param.h"

namespace {

// The largest finite float, stored as the inverse life when the life is 0 or NaN.
constexpr FLOAT32 FLOAT_BIG = 3.4028234663852886e+38f;

// The test is a range, so it holds only while the field kinds stay side by side in the placer's
// enumeration, between these two.
bool is_field_kind(INT32 type)
{
    return type >= PLACER_FIELD_TURBULENCE && type <= PLACER_FIELD_FRACTALSUM_IMPROVED;
}

// One placer fills one float4 column of every record.
void fill_column(c_placer* placer, FLOAT32* base, UINT32 count, INT32 stride_f, INT32 column, const FLOAT32 size[3])
{
    // Without a placer the column keeps what the array already held.
    if (placer == nullptr)
        return;
    placer->update();
    FLOAT32* out = base + column;
    // A field is evaluated at each record's pos_b and its result goes to the column unscaled, so
    // what pos_b holds at this moment decides the values.
    if (is_field_kind(placer->type)) {
        placer->place_points(static_cast<INT32>(count), out, stride_f, base + COL_POS_B, stride_f);
        return;
    }
    // The other kinds get the column as both input and output; then x, y and z are scaled by the
    // model's sizes and the fourth float stays as the placer left it.
    placer->place_points(static_cast<INT32>(count), out, stride_f, out, stride_f);
    for (UINT32 i = 0; i < count; ++i) {
        FLOAT32* p = out + static_cast<size_t>(i) * static_cast<size_t>(stride_f);
        p[0] *= size[0];
        p[1] *= size[1];
        p[2] *= size[2];
    }
}

// The two dum values of a centred disc of radius 0.5.
void disc_pair(c_rand_lin& rand, FLOAT32* a, FLOAT32* b, INT32& drawn)
{
    // Pairs are drawn until one falls in the disc: 0.9 and 0.9 give 0.4 and 0.4, whose squares sum
    // to 0.32, so they are rejected; 0.8 and 0.5 give 0.3 and 0, which are kept. Each try adds 2
    // to drawn, so its parity does not depend on the number of tries.
    for (;;) {
        const FLOAT32 x = particle_rand_unit(rand) - 0.5f;
        const FLOAT32 y = particle_rand_unit(rand) - 0.5f;
        drawn += 2;
        if (x * x + y * y <= 0.25f) {
            *a = x;
            *b = y;
            return;
        }
    }
}

void fill_dum(FLOAT32* dum, const particle_init_values& v, c_rand_lin& rand, INT32& drawn)
{
    // The centred disc mode takes precedence: the forced flags and values are not looked at.
    if (v.dum_circle_centered) {
        disc_pair(rand, &dum[0], &dum[1], drawn);
        disc_pair(rand, &dum[2], &dum[3], drawn);
        return;
    }
    for (INT32 k = 0; k < 4; ++k) {
        // A forced value takes no draw, so switching one on shifts the values that follow in the
        // sequence.
        if (v.dum_forced[k]) {
            dum[k] = v.dum_value[k];
        } else {
            dum[k] = particle_rand_unit(rand);
            ++drawn;
        }
    }
}

void fill_life(FLOAT32* rec, const particle_init_values& v, c_rand_lin& rand, INT32& drawn)
{
    particle_full* p = reinterpret_cast<particle_full*>(rec);
    // With a span of 2, an offset of 3 and a draw of 0.5, the life is 3.5 and its inverse about
    // 0.286.
    p->life = v.life_span + particle_rand_unit(rand) * v.life_span_offset;
    ++drawn;
    p->life_over_one = (p->life == 0 || std::isnan(p->life)) ? FLOAT_BIG : 1.f / p->life;
}

}  // namespace

FLOAT32 particle_rand_unit(c_rand_lin& rand)
{
    // The product is made in double because a float has 24 significant bits and would round a
    // 32-bit draw before the scaling.
    return static_cast<FLOAT32>(static_cast<double>(rand.next()) * (1.0 / 4294967295.0));
}

void particle_model_sizes(FLOAT32 size[3])
{
    INT32 axis = 0;
    size[0] = size[1] = size[2] = 1;
    // The ones are set again so that nothing a failing call left in size is used.
    if (bdd_layer_service.model == nullptr || !bdd_layer_service.model(&axis, size))
        size[0] = size[1] = size[2] = 1;
}

INT32 particle_fill(void* records, UINT32 count, UINT32 stride, UINT32 used_for_grid,
                    const particle_init_values& values, c_placer* const placers[PARTICLE_PLACER_NB],
                    c_rand_lin& rand, const particle_fill_order& order, const FLOAT32 size[3])
{
    // The grid width is returned even when there is nothing to fill.
    if (records == nullptr || count == 0)
        return values.nb_u;
    const bool full = stride >= PARTICLE_SIZE_FULL;
    const INT32 stride_f = static_cast<INT32>(stride / sizeof(FLOAT32));
    FLOAT32* base = static_cast<FLOAT32*>(records);
    auto rec = [&](UINT32 i) { return base + static_cast<size_t>(i) * static_cast<size_t>(stride_f); };

    // 1. pos: the grid, or its placer.
    if (values.grid_2d) {
        // A width below 1 counts as 1, which keeps the divisions below defined.
        const UINT32 nb_u = values.nb_u < 1 ? 1u : static_cast<UINT32>(values.nb_u);
        UINT32 rows = used_for_grid / nb_u;
        // Rows are bounded by the records too, so r * nb_u + c stays below count. With 1000
        // records, a width of 256 and used_for_grid at 1024, 4 rows become 3, and records 768 to
        // 999 go to the origin.
        if (rows > count / nb_u)
            rows = count / nb_u;
        const double inv_u = static_cast<FLOAT32>(1.0 / nb_u);
        const double inv_v = rows > 0 ? static_cast<FLOAT32>(1.0 / rows) : 0.0;
        for (UINT32 r = 0; r < rows; ++r)
            for (UINT32 c = 0; c < nb_u; ++c) {
                FLOAT32* p = rec(r * nb_u + c) + COL_POS;
                // Points sit at cell centres around 0: a width of 4 and a size of 1 give -0.375,
                // -0.125, 0.125 and 0.375.
                p[0] = static_cast<FLOAT32>(((c + 0.5) * inv_u - 0.5) * size[1]);
                p[1] = static_cast<FLOAT32>(((r + 0.5) * inv_v - 0.5) * size[0]);
                p[2] = 0;
                p[3] = 1;
            }
        for (UINT32 i = rows * nb_u; i < count; ++i) {
            FLOAT32* p = rec(i) + COL_POS;
            p[0] = p[1] = p[2] = 0;
            p[3] = 1;
        }
    } else {
        fill_column(placers[PLACER_POS], base, count, stride_f, COL_POS, size);
    }
    // 2. The other columns, in the module's order.
    if (order.pos_b_before_vel) {
        // The order matters when the velocity placer is a field: here it reads the new pos_b, in
        // the other branch the one from before this fill.
        fill_column(placers[PLACER_POS_B], base, count, stride_f, COL_POS_B, size);
        fill_column(placers[PLACER_VEL], base, count, stride_f, COL_VEL, size);
    } else {
        fill_column(placers[PLACER_VEL], base, count, stride_f, COL_VEL, size);
        fill_column(placers[PLACER_POS_B], base, count, stride_f, COL_POS_B, size);
    }
    // These columns lie past the 64 bytes of a short record, where writing them would run into the
    // next record.
    if (full) {
        fill_column(placers[PLACER_POS_C], base, count, stride_f, COL_POS_C, size);
        fill_column(placers[PLACER_ACCEL], base, count, stride_f, COL_ACCEL, size);
    }
    // 3. The random values, record by record.
    for (UINT32 i = 0; i < count; ++i) {
        FLOAT32* r = rec(i);
        INT32 drawn = 0;
        if (full) {
            particle_full* p = reinterpret_cast<particle_full*>(r);
            if (values.mass_forced) {
                p->mass = values.mass_value;
            } else {
                p->mass = particle_rand_unit(rand);
                ++drawn;
            }
            if (values.radius_forced) {
                p->radius = values.radius_value;
            } else {
                p->radius = particle_rand_unit(rand);
                ++drawn;
            }
            // Moving life before or after dum changes which draws each of them gets from the same
            // generator state.
            if (!order.life_last)
                fill_life(r, values, rand, drawn);
        }
        fill_dum(r + COL_DUM, values, rand, drawn);
        if (full && order.life_last)
            fill_life(r, values, rand, drawn);
        // An extra draw makes the number taken per record odd: a short record with four free dum
        // values takes 4 and then 1 more, while a full one with nothing forced takes 7 and needs
        // none.
        if (drawn % 2 == 0)
            rand.next();
    }
    return values.nb_u;
}

INT32 particle_row_by_name(const c_param_def* rows, INT32 row_nb, C_PCHAR name)
{
    if (rows == nullptr || name == nullptr)
        return -1;
    for (INT32 i = 0; i < row_nb; ++i) {
        const char* row = rows[i].name.c_str();
        const char* n = name;
        for (; *n != 0; ++n, ++row) {
            // A row shorter than the name gives b = 0 here, which matches nothing, so the loop
            // stops before reading past the row's end.
            const char a = *n, b = *row;
            if (a == b)
                continue;
            // This works one way only: an upper-case letter in name does not match a lower-case
            // one in the row.
            if (a >= 'a' && a <= 'z' && b == a - 'a' + 'A')
                continue;
            if (a == '_' && b == ' ')
                continue;
            break;
        }
        if (*n != 0)
            continue;
        // The rest of the row must be empty or one of the two endings, so "mass" does not find
        // "Mass Value". The first matching row wins.
        if (*row == 0 || (row[0] == '.' && row[1] == '.' && row[2] == '.' && row[3] == 0) ||
            (row[0] == '-' && row[1] == '>' && row[2] == 0))
            return i;
    }
    return -1;
}

void particle_placers_attach(c_obj_ui* owner, c_placer* placers, const INT32 rows[PARTICLE_PLACER_NB])
{
    for (INT32 p = 0; p < PARTICLE_PLACER_NB; p++) {
        INT32 row = rows[p];
        // A placer without a group in the table is left unattached.
        if (row >= 0)
            placers[p].attach_params(owner, row);
    }
}
