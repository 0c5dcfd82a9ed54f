// The scene hosts and the shape builders of the particle solver
// (flex_hosts.h). View thread.
#include "bdd/simulation/flex_hosts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/print.h"

namespace {

// A typed null passed where the setters take a copy descriptor, so no sub-range is described.
const flex_copy_desc* no_copy = nullptr;

// Negative zero compares equal to 0 and comes back as positive zero; other values pass unchanged.
// The particle store uses it so that an inverse mass of zero has a single bit pattern.
FLOAT32 no_negative_zero(FLOAT32 v)
{
    return v == 0 ? 0.f : v;
}

}  // namespace

// ------------------------------------------------------------ particles

c_particle_host::~c_particle_host()
{
    release();
}

void c_particle_host::alloc(NvFlexLibrary* library, UINT32 new_capacity)
{
    // A repeated call with the same capacity keeps the buffers and their content. After a release
    // the host copy is null, so the same capacity allocates again.
    if (new_capacity == capacity && (capacity == 0 || positions.host))
        return;
    capacity = new_capacity;
    release();
    if (capacity == 0)
        return;
    // The strides are four floats (x, y, z, inverse mass), three for the velocity, two for the uv
    // pair, and one word each for active index and phase. The accessors and upload use the same
    // layout.
    positions.alloc(library, capacity, 16);
    velocities.alloc(library, capacity, 12);
    uvs.alloc(library, capacity, 8);
    active_list.alloc(library, capacity, 4);
    phases.alloc(library, capacity, 4);
    // Program memory without a library buffer. It maps each particle to its rigid body; -1 means
    // none, and c_rigid_host::compute_rest_poses fills in the others.
    rigid_of = static_cast<INT32*>(mem::malloc(static_cast<UINT64>(capacity) * 4, "MALLOC"));
    if (rigid_of)
        for (UINT32 i = 0; i < capacity; ++i)
            rigid_of[i] = -1;
}

void c_particle_host::release()
{
    // capacity and count are not touched here. The accessors still return null afterwards because
    // they test the host pointers as well as the range.
    positions.release();
    velocities.release();
    uvs.release();
    active_list.release();
    phases.release();
    mem::free(rigid_of, "c_particle_host::release");
    rigid_of = nullptr;
}

FLOAT32* c_particle_host::position(UINT32 i) const
{
    // The limit is capacity, not count, because append fetches the slot at count before counting
    // it. Callers that hold an index from elsewhere must test for null.
    return positions.host && i < capacity ? reinterpret_cast<FLOAT32*>(positions.host) + i * 4 : nullptr;
}
FLOAT32* c_particle_host::velocity(UINT32 i) const
{
    return velocities.host && i < capacity ? reinterpret_cast<FLOAT32*>(velocities.host) + i * 3 : nullptr;
}
FLOAT32* c_particle_host::uv(UINT32 i) const
{
    return uvs.host && i < capacity ? reinterpret_cast<FLOAT32*>(uvs.host) + i * 2 : nullptr;
}
INT32* c_particle_host::phase(UINT32 i) const
{
    return phases.host && i < capacity ? reinterpret_cast<INT32*>(phases.host) + i : nullptr;
}
UINT32* c_particle_host::active(UINT32 i) const
{
    return active_list.host && i < capacity ? reinterpret_cast<UINT32*>(active_list.host) + i : nullptr;
}

UINT32 c_particle_host::append(const FLOAT32 xyz[3], FLOAT32 inverse_mass, const FLOAT32 v[3], INT32 phase_word,
                               const FLOAT32* uv_pair)
{
    // requested goes up even when the particle is refused, so it records how much room the scene
    // wanted. A refused particle gets the index it would have had: with capacity 100 filled by 100
    // calls, the next returns 100, for which position() gives null.
    const UINT32 would_be = requested++;
    if (count >= capacity || positions.host == nullptr)
        return would_be;
    const UINT32 i = count;
    FLOAT32* p = position(i);
    FLOAT32* w = velocity(i);
    for (INT32 a = 0; a < 3; ++a) {
        p[a] = xyz[a];
        w[a] = v[a];
    }
    // The fourth float is the inverse mass, where 0 stands for an infinite mass: a particle that
    // forces do not move.
    p[3] = no_negative_zero(inverse_mass);
    // Without a uv pair the slot keeps what it held, which is zero in a freshly allocated buffer.
    if (uv_pair && uv(i)) {
        uv(i)[0] = uv_pair[0];
        uv(i)[1] = uv_pair[1];
    }
    if (phase(i))
        *phase(i) = phase_word;
    // The active list is the identity, entry i naming particle i, so the first count entries are
    // exactly the stored particles.
    if (active(i))
        *active(i) = i;
    if (rigid_of)
        rigid_of[i] = -1;
    count++;
    return i;
}

void c_particle_host::upload(NvFlexSolver* solver)
{
    // Only the filled part of each host copy is sent. These copies must precede the setters below,
    // which hand over the library buffers and not the host memory.
    if (capacity != 0 && count != 0) {
        positions.upload(count * 16);
        velocities.upload(count * 12);
        uvs.upload(count * 8);
        active_list.upload(count * 4);
        phases.upload(count * 4);
    }
    if (solver == nullptr)
        return;
    dll_flex.NvFlexSetParticles(solver, positions.buffer, no_copy);
    // The same buffer serves as rest positions, so the positions at the time of this upload become
    // the rest shape.
    dll_flex.NvFlexSetRestParticles(solver, positions.buffer, no_copy);
    dll_flex.NvFlexSetVelocities(solver, velocities.buffer, no_copy);
    dll_flex.NvFlexSetActive(solver, active_list.buffer, no_copy);
    dll_flex.NvFlexSetPhases(solver, phases.buffer, no_copy);
    // Also reached with count 0, where it tells the solver that no particle is active.
    dll_flex.NvFlexSetActiveCount(solver, static_cast<int>(count));
}

// ------------------------------------------------------------ springs

c_spring_host::~c_spring_host()
{
    release();
}

void c_spring_host::alloc(NvFlexLibrary* library, UINT32 new_capacity)
{
    if (new_capacity == capacity && (capacity == 0 || indices.host))
        return;
    capacity = new_capacity;
    release();
    if (capacity == 0)
        return;
    // Two particle indices per spring, hence twice the capacity; spring j uses entries 2j and 2j +
    // 1.
    indices.alloc(library, 2 * capacity, 4);
    stiffness.alloc(library, capacity, 4);
    rest_lengths.alloc(library, capacity, 4);
}

void c_spring_host::release()
{
    indices.release();
    stiffness.release();
    rest_lengths.release();
}

void c_spring_host::append(INT32 a, INT32 b, FLOAT32 stiffness_value, FLOAT32 factor)
{
    requested++;
    if (count >= capacity || indices.host == nullptr || stiffness.host == nullptr || rest_lengths.host == nullptr)
        return;
    index_data()[count * 2] = a;
    index_data()[count * 2 + 1] = b;
    stiffness_data()[count] = stiffness_value;
    // The rest length slot holds only a factor at this stage. compute_rest_lengths must run before
    // upload to turn it into a length, once the particles have their positions.
    rest_data()[count] = factor;
    count++;
}

void c_spring_host::compute_rest_lengths(const c_particle_host& particles)
{
    if (indices.host == nullptr)
        return;
    // Compacts the arrays in place while computing. kept never passes j, so no unread spring is
    // overwritten. Run it once per filling, because it replaces the factor: points 0.5 apart with
    // factor 1.2 give 0.6, and a second run would take 0.6 as the factor and give 0.3.
    UINT32 kept = 0;
    for (UINT32 j = 0; j < count; ++j) {
        const INT32 a = index_data()[j * 2], b = index_data()[j * 2 + 1];
        // Drops springs whose ends were never stored, such as indices returned for refused
        // particles. The sign is tested before the cast, which would turn a negative index into a
        // huge one.
        if (a < 0 || b < 0 || static_cast<UINT32>(a) >= particles.capacity ||
            static_cast<UINT32>(b) >= particles.capacity)
            continue;
        const FLOAT32* pa = particles.position(static_cast<UINT32>(a));
        const FLOAT32* pb = particles.position(static_cast<UINT32>(b));
        const FLOAT32 dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
        // Read before the write below, which goes to this same slot as long as no spring has been
        // dropped.
        const FLOAT32 factor = rest_data()[j];
        index_data()[kept * 2] = a;
        index_data()[kept * 2 + 1] = b;
        stiffness_data()[kept] = stiffness_data()[j];
        rest_data()[kept] = std::sqrt(dx * dx + dy * dy + dz * dz) * factor;
        kept++;
    }
    count = kept;
}

bool c_spring_host::check_indices(UINT32 limit) const
{
    // Prints each bad end and carries on, so one call lists them all. It changes nothing; dropping
    // springs is left to compute_rest_lengths.
    bool ok = true;
    for (UINT32 j = 0; j < count && indices.host; ++j) {
        const INT32 a = index_data()[j * 2], b = index_data()[j * 2 + 1];
        if (a < 0 || static_cast<UINT32>(a) >= limit) {
            print_error("spring overflow   (from)   :    %i.", a);
            print_error("spring overflow   (max )   :    %i.", static_cast<INT32>(limit));
            ok = false;
        }
        if (b < 0 || static_cast<UINT32>(b) >= limit) {
            print_error("spring overflow   (to)     :    %i.", b);
            print_error("spring overflow   (max )   :    %i.", static_cast<INT32>(limit));
            ok = false;
        }
    }
    return ok;
}

void c_spring_host::upload(NvFlexSolver* solver)
{
    if (capacity == 0 || count == 0)
        return;
    // Sends the whole buffers, whatever the count; the number of valid springs goes to the solver
    // separately.
    indices.upload(indices.size);
    stiffness.upload(stiffness.size);
    rest_lengths.upload(rest_lengths.size);
    // The solver takes rest lengths before stiffness, the reverse of the order in which append
    // receives them. Both are float buffers, so a swap would compile.
    if (solver)
        dll_flex.NvFlexSetSprings(solver, indices.buffer, rest_lengths.buffer, stiffness.buffer,
                                  static_cast<int>(count));
}

// ------------------------------------------------------------ triangles

c_triangle_host::~c_triangle_host()
{
    release();
}

void c_triangle_host::alloc(NvFlexLibrary* library, UINT32 new_capacity)
{
    if (new_capacity == capacity && (capacity == 0 || indices.host))
        return;
    capacity = new_capacity;
    release();
    if (capacity == 0)
        return;
    // Twelve bytes are three indices in one buffer and three floats in the other, so there is one
    // normal per triangle and not one per corner.
    indices.alloc(library, capacity, 12);
    normals.alloc(library, capacity, 12);
}

void c_triangle_host::release()
{
    indices.release();
    normals.release();
}

void c_triangle_host::append(INT32 a, INT32 b, INT32 c, const FLOAT32 normal[3])
{
    // A triangle beyond the capacity is dropped without a message or a count.
    if (count >= capacity || indices.host == nullptr || normals.host == nullptr)
        return;
    INT32* t = index_data() + count * 3;
    FLOAT32* n = reinterpret_cast<FLOAT32*>(normals.host) + count * 3;
    t[0] = a;
    t[1] = b;
    t[2] = c;
    for (INT32 k = 0; k < 3; ++k)
        n[k] = normal[k];
    count++;
}

bool c_triangle_host::check_indices(UINT32 limit) const
{
    bool ok = true;
    // Walks the indices as a flat list, three per triangle, so a triangle with several bad corners
    // is reported once for each.
    for (UINT32 j = 0; j < count * 3 && indices.host; ++j) {
        const INT32 a = index_data()[j];
        if (a < 0 || static_cast<UINT32>(a) >= limit) {
            print_error("triangle overflow   ( from )   :    %i.", a);
            print_error("triangle overflow   ( max  )   :    %i.", static_cast<INT32>(limit));
            ok = false;
        }
    }
    return ok;
}

void c_triangle_host::upload(NvFlexSolver* solver)
{
    // With no triangles the solver is not called, so whatever triangles it was given before remain
    // set.
    if (capacity == 0 || count == 0)
        return;
    indices.upload(count * 12);
    normals.upload(count * 12);
    if (solver)
        dll_flex.NvFlexSetDynamicTriangles(solver, indices.buffer, normals.buffer, static_cast<int>(count));
}

// ------------------------------------------------------------ rigid bodies

c_rigid_host::~c_rigid_host()
{
    release();
}

void c_rigid_host::alloc(NvFlexLibrary* library, UINT32 new_capacity, UINT32 new_index_capacity)
{
    // Both capacities have to match for the buffers to be kept, since bodies and particle indices
    // are sized separately.
    if (new_capacity == capacity && new_index_capacity == index_capacity &&
        (capacity == 0 || index_capacity == 0 || offsets.host))
        return;
    capacity = new_capacity;
    index_capacity = new_index_capacity;
    release();
    if (capacity == 0 || index_capacity == 0)
        return;
    // One more offset than bodies: body i owns the indices from offsets[i] up to, but not
    // including, offsets[i + 1]. Bodies of 4 and 3 particles give 0, 4, 7.
    offsets.alloc(library, capacity + 1, 4);
    indices.alloc(library, index_capacity, 4);
    rest_positions.alloc(library, index_capacity, 12);
    stiffness.alloc(library, capacity, 4);
    translations.alloc(library, capacity, 12);
    rotations.alloc(library, capacity, 16);
    // Program-side data per body, not sent to the solver: three extent floats at byte 0, the user
    // value at 12 and the first particle index at 16. The accessors and append rely on these
    // positions.
    records = static_cast<UINT8*>(mem::malloc(static_cast<UINT64>(capacity) * RECORD_SIZE, "MALLOC"));
    if (records)
        std::memset(records, 0, static_cast<size_t>(capacity) * RECORD_SIZE);
}

void c_rigid_host::release()
{
    offsets.release();
    indices.release();
    rest_positions.release();
    stiffness.release();
    translations.release();
    rotations.release();
    mem::free(records, "c_rigid_host::release");
    records = nullptr;
}

FLOAT32* c_rigid_host::translation(UINT32 i) const
{
    return translations.host && i < capacity ? reinterpret_cast<FLOAT32*>(translations.host) + i * 3 : nullptr;
}
FLOAT32* c_rigid_host::rotation(UINT32 i) const
{
    return rotations.host && i < capacity ? reinterpret_cast<FLOAT32*>(rotations.host) + i * 4 : nullptr;
}
FLOAT32* c_rigid_host::extent(UINT32 i) const
{
    return records && i < capacity ? reinterpret_cast<FLOAT32*>(records + i * RECORD_SIZE) : nullptr;
}
INT32 c_rigid_host::user_of(UINT32 i) const
{
    // Returns 0 for a missing body, which a caller cannot tell from a stored 0.
    INT32 v = 0;
    if (records && i < capacity)
        std::memcpy(&v, records + i * RECORD_SIZE + 12, 4);
    return v;
}
UINT32 c_rigid_host::first_of(UINT32 i) const
{
    UINT32 v = 0;
    if (records && i < capacity)
        std::memcpy(&v, records + i * RECORD_SIZE + 16, 4);
    return v;
}

bool c_rigid_host::append(const flex_rigid_desc& d)
{
    if (count >= capacity) {
        print_error("%s() Maximum rigid nb %d reached : Skipping", "c_rigid_host::append",
                    static_cast<INT32>(capacity));
        return false;
    }
    // The index store is never filled to its last slot: a body that would
    // fill it exactly is refused as well.
    if (static_cast<UINT64>(index_count) + d.n >= index_capacity) {
        print_error("%s() Maximum rigid indices nb %d reached : Skipping", "c_rigid_host::append",
                    static_cast<INT32>(index_capacity));
        return false;
    }
    // No centre or extent without particles: such a body is not kept.
    if (d.n == 0 || d.entries == nullptr || offsets.host == nullptr)
        return false;
    // Writing starts only after the refusals above, so a refused body leaves index_count and the
    // arrays as they were.
    for (UINT32 k = 0; k < d.n; ++k) {
        FLOAT32* rest = rest_data() + index_count * 3;
        for (INT32 a = 0; a < 3; ++a)
            rest[a] = d.entries[k].local[a];
        index_data()[index_count] = d.entries[k].index;
        index_count++;
    }
    for (INT32 a = 0; a < 3; ++a)
        translation(count)[a] = d.translation[a];
    for (INT32 a = 0; a < 4; ++a)
        rotation(count)[a] = d.rotation[a];
    reinterpret_cast<FLOAT32*>(stiffness.host)[count] = d.stiffness;
    // The first body writes the leading 0. Each later one starts where its predecessor ended, so
    // only the end offset needs storing.
    if (count == 0)
        offset_data()[0] = 0;
    offset_data()[count + 1] = index_count;
    std::memcpy(records + count * RECORD_SIZE + 12, &d.user, 4);
    // The first entry's index serves first_of, which can then name a particle of the body without
    // going through the offsets.
    std::memcpy(records + count * RECORD_SIZE + 16, &d.entries[0].index, 4);
    count++;
    return true;
}

void c_rigid_host::compute_rest_poses(c_particle_host& particles)
{
    if (count == 0 || offsets.host == nullptr)
        return;
    for (UINT32 i = 0; i < count; ++i) {
        const UINT32 from = offset_data()[i], to = offset_data()[i + 1];
        // Starting from the opposite extremes lets the first particle set both bounds, without a
        // special case.
        FLOAT32 lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        // Summed in double so that bodies with many particles lose less precision in the average.
        double sum[3] = {0, 0, 0};
        UINT32 n = 0;
        for (UINT32 j = from; j < to; ++j) {
            // Null for an index beyond the particle capacity, as append returns for refused
            // particles. Such entries count neither in the centre nor in the extent.
            const FLOAT32* p = particles.position(index_data()[j]);
            if (p == nullptr)
                continue;
            for (INT32 a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
                sum[a] += p[a];
            }
            n++;
        }
        // With no particle found there is no centre to divide for, so the body keeps the pose it
        // was appended with.
        if (n == 0)
            continue;
        FLOAT32 c[3];
        for (INT32 a = 0; a < 3; ++a) {
            // The plain average, not weighted by mass. Particles at x = 1, 2 and 6 give centre 3
            // and extent 5, and the loop below stores the rest offsets -2, -1 and 3.
            c[a] = static_cast<FLOAT32>(sum[a] * (1.0 / n));
            extent(i)[a] = hi[a] - lo[a];
            translation(i)[a] = c[a];
        }
        // A second pass is needed because the offsets depend on the finished centre. It replaces
        // the local positions given to append.
        for (UINT32 j = from; j < to; ++j) {
            const UINT32 k = index_data()[j];
            const FLOAT32* p = particles.position(k);
            if (p == nullptr)
                continue;
            for (INT32 a = 0; a < 3; ++a)
                rest_data()[j * 3 + a] = p[a] - c[a];
            // A non-null position means k is below the particle capacity, so the write is in
            // range. A particle shared by several bodies ends up with the last one.
            if (particles.rigid_of)
                particles.rigid_of[k] = static_cast<INT32>(i);
        }
    }
}

bool c_rigid_host::check_indices(UINT32 limit) const
{
    bool ok = true;
    for (UINT32 j = 0; j < index_count && indices.host; ++j) {
        const UINT32 a = index_data()[j];
        if (a >= limit) {
            print_error("rigid index overflow   ( from )   :    %i.", static_cast<INT32>(a));
            print_error("rigid index overflow   ( max  )   :    %i.", static_cast<INT32>(limit));
            ok = false;
        }
    }
    return ok;
}

void c_rigid_host::upload(NvFlexSolver* solver)
{
    if (capacity == 0 || index_capacity == 0 || count == 0 || index_count == 0)
        return;
    translations.upload(count * 12);
    rotations.upload(count * 16);
    stiffness.upload(count * 4);
    // The extra 4 bytes carry the closing offset; without it the end of the last body would not
    // reach the library buffer.
    offsets.upload(count * 4 + 4);
    indices.upload(index_count * 4);
    rest_positions.upload(index_count * 12);
    // The three nulls stand for rest normals, plastic thresholds and creeps, which this host does
    // not keep.
    if (solver)
        dll_flex.NvFlexSetRigids(solver, offsets.buffer, indices.buffer, rest_positions.buffer, nullptr,
                                 stiffness.buffer, nullptr, nullptr, rotations.buffer, translations.buffer,
                                 static_cast<int>(count), static_cast<int>(index_count));
}

// ------------------------------------------------------------ builders

namespace {

bool shape_size_ok(C_PCHAR builder, UINT64 points)
{
    // Counts the full lattice before a round shape is carved out, so it limits the loop work and
    // the entry block, not the particles finally made.
    if (points <= FLEX_SHAPE_POINT_MAX)
        return true;
    print_error("%s() a shape of %llu lattice points is more than %llu : nothing appended.", builder,
                static_cast<unsigned long long>(points), static_cast<unsigned long long>(FLEX_SHAPE_POINT_MAX));
    return false;
}

// A lattice builder's rigid entries: one memory-layer block with room for
// every lattice point (tag "MALLOC"), freed under the builder's name.
class lattice_entries {
public:
    lattice_entries(UINT64 room, C_PCHAR builder) : builder_(builder)
    {
        if (room > 0)
            data_ = static_cast<flex_rigid_entry*>(mem::malloc(room * sizeof(flex_rigid_entry), "MALLOC"));
        room_ = data_ ? room : 0;
        // Room for zero points is no failure: an empty shape passes, and only a refused allocation
        // stops the builder.
        failed_ = room > 0 && data_ == nullptr;
    }
    ~lattice_entries()
    {
        if (data_ != nullptr)
            mem::free(data_, builder_);
    }
    // The destructor frees the block, so a copy would free it a second time.
    lattice_entries(const lattice_entries&) = delete;
    lattice_entries& operator=(const lattice_entries&) = delete;
    // The block could not be had (the memory layer said so).
    bool failed() const { return failed_; }
    void add(UINT32 index)
    {
        if (count_ >= room_)
            return;
        // Only the index is filled in. The local position keeps its default until
        // compute_rest_poses derives the real one.
        data_[count_] = flex_rigid_entry{};
        data_[count_].index = index;
        count_++;
    }
    const flex_rigid_entry* data() const { return data_; }
    UINT32 count() const { return static_cast<UINT32>(count_); }

private:
    C_PCHAR builder_;
    flex_rigid_entry* data_ = nullptr;
    UINT64 room_ = 0;
    UINT64 count_ = 0;
    bool failed_ = false;
};

// One rigid body of the entries when asked for (the particles' indices).
void append_body(c_rigid_host* rigids, bool rigid, FLOAT32 stiffness, INT32 user, const lattice_entries& entries)
{
    if (!rigid || rigids == nullptr)
        return;
    flex_rigid_desc d;
    d.stiffness = stiffness;
    d.user = user;
    d.n = entries.count();
    d.entries = entries.data();
    // The result is ignored: when the body is refused, its particles stay in the store and the
    // builder still reports success.
    rigids->append(d);
}

}  // namespace

bool flex_create_cylinder(c_particle_host& particles, c_rigid_host* rigids, const flex_cylinder_desc& d)
{
    const UINT32 a = d.diameter, h = d.height;
    if (!shape_size_ok("flex_create_cylinder", static_cast<UINT64>(a) * a * h))
        return false;
    lattice_entries entries(static_cast<UINT64>(a) * a * h, "flex_create_cylinder");
    if (entries.failed())
        return false;
    // The disc test works in lattice steps: c is half the diameter and r2 its square. For a
    // diameter of 4 the steps from the centre are -2, -1, 0 and 1 and r2 is 4, which keeps 11 of
    // the 16 columns.
    const FLOAT32 s = d.spacing, r2 = a * a * 0.25f, c = a * 0.5f;
    for (UINT32 i = 0; i < a; ++i) {
        const FLOAT32 di = (i - c) * (i - c);
        // Already outside on this axis alone, so the whole row is skipped before the inner loops.
        if (di > r2)
            continue;
        for (UINT32 k = 0; k < a; ++k) {
            if (di + (k - c) * (k - c) > r2)
                continue;
            for (UINT32 l = 0; l < h; ++l) {
                // Steps start half a size below the origin: a diameter of 4 at spacing 0.5 covers
                // x from -1 to +0.5 around it. The cylinder's axis is z.
                const FLOAT32 p[3] = {d.origin[0] + i * s - a * s / 2, d.origin[1] + k * s - a * s / 2,
                                      d.origin[2] + l * s - h * s / 2};
                // The index is recorded even when the store refused the particle;
                // compute_rest_poses later skips such an index.
                entries.add(particles.append(p, d.inverse_mass, d.velocity, d.phase));
            }
        }
    }
    append_body(rigids, d.rigid, d.stiffness, d.user, entries);
    return true;
}

bool flex_create_sphere(c_particle_host& particles, c_rigid_host* rigids, const flex_sphere_desc& d)
{
    const UINT32 a = d.diameter;
    if (!shape_size_ok("flex_create_sphere", static_cast<UINT64>(a) * a * a))
        return false;
    lattice_entries entries(static_cast<UINT64>(a) * a * a, "flex_create_sphere");
    if (entries.failed())
        return false;
    const FLOAT32 s = d.spacing, r2 = a * a * 0.25f, c = a * 0.5f, half = a * s / 2;
    for (UINT32 i = 0; i < a; ++i)
        for (UINT32 k = 0; k < a; ++k)
            for (UINT32 l = 0; l < a; ++l) {
                // The cylinder's test with a third axis. A diameter of 2 has steps -1 and 0 and r2
                // = 1, which keeps 4 of the 8 points.
                if ((i - c) * (i - c) + (k - c) * (k - c) + (l - c) * (l - c) > r2)
                    continue;
                const FLOAT32 p[3] = {d.origin[0] + i * s - half, d.origin[1] + k * s - half,
                                      d.origin[2] + l * s - half};
                entries.add(particles.append(p, d.inverse_mass, d.velocity, d.phase));
            }
    append_body(rigids, d.rigid, d.stiffness, d.user, entries);
    return true;
}

bool flex_create_grid(c_particle_host& particles, c_rigid_host* rigids, const flex_box_desc& d,
                      const FLOAT32* mask)
{
    if (!shape_size_ok("flex_create_grid", static_cast<UINT64>(d.nx) * d.ny * d.nz))
        return false;
    lattice_entries entries(static_cast<UINT64>(d.nx) * d.ny * d.nz, "flex_create_grid");
    if (entries.failed())
        return false;
    const FLOAT32 s = d.spacing;
    for (UINT32 x = 0; x < d.nx; ++x)
        for (UINT32 y = 0; y < d.ny; ++y) {
            // The mask holds one value per (x, y) column, y running fastest: with ny = 4, column
            // (2, 1) is entry 9. Only exactly 1.0 keeps the column, so 0.99 removes it for every
            // z.
            if (mask && mask[static_cast<UINT64>(x) * d.ny + y] != 1.0f)
                continue;
            for (UINT32 z = 0; z < d.nz; ++z) {
                const FLOAT32 p[3] = {d.origin[0] + x * s - d.nx * s / 2, d.origin[1] + y * s - d.ny * s / 2,
                                      d.origin[2] + z * s - d.nz * s / 2};
                entries.add(particles.append(p, d.inverse_mass, d.velocity, d.phase));
            }
        }
    // A mask that removes everything makes no body, and the call still succeeds.
    if (entries.count() > 0)
        append_body(rigids, d.rigid, d.stiffness, d.user, entries);
    return true;
}

bool flex_create_cloth_grid(INT32 axis, c_particle_host& particles, c_spring_host* springs,
                            c_triangle_host* triangles, const flex_cloth_desc& d)
{
    if (axis < 0 || axis > 2) {
        print_error("%s() axis %d is not 0, 1 or 2 : no cloth appended.", "flex_create_cloth_grid", axis);
        return false;
    }
    const UINT32 cu = d.count_u, cv = d.count_v, U = cu, B = d.pin_border_size;
    if (!shape_size_ok("flex_create_cloth_grid", static_cast<UINT64>(cu) * cv))
        return false;
    // u and v axes of each normal axis.
    static const INT32 u_axis[3] = {1, 2, 0}, v_axis[3] = {2, 0, 1};
    const INT32 au = u_axis[axis], av = v_axis[axis];
    FLOAT32 normal[3] = {0, 0, 0};
    normal[axis] = 1;
    // An empty side takes FLT_MAX to avoid dividing by zero; the loops then make no particles.
    const FLOAT32 du = cu ? 1.f / cu : FLT_MAX, dv = cv ? 1.f / cv : FLT_MAX;
    // In mass mode 1 the sheet's mass is spread evenly and inverted: 2 x 1 at density 3 over 10 x
    // 6 particles is 6 / 60 = 0.1 each, so the inverse mass is 10.
    const FLOAT32 w0 = d.mass_mode == 1 ? 1.f / (d.size_u * d.size_v * d.mass_density / (FLOAT32(cu) * cv))
                                        : d.inverse_mass;
    const bool spring_on = springs && (d.stretch.use || d.bend.use || d.shear.use || d.tether.use);
    // 0 means every grid line carries stretch and bend springs. With 4, springs along u exist only
    // in rows 0, 4, 8 and so on, and those along v only in the same columns.
    const UINT32 m = d.grid_uv_modulo > 1 ? d.grid_uv_modulo : 0;
    const auto factor = [](const flex_spring_kind& k) { return k.length_use ? k.length_factor : 1.f; };
    // The cloth may follow other shapes in the store, so its indices all start from here.
    const UINT32 base = particles.count;
    std::vector<UINT32> anchors;
    // The tether pass reads this copy and not the store, which drops particles beyond its
    // capacity.
    std::vector<FLOAT32> made;  // x, y, z, inverse mass of each particle made here
    made.reserve(static_cast<size_t>(cu) * cv * 4);
    for (UINT32 r = 0; r < cv; ++r)
        for (UINT32 q = 0; q < cu; ++q) {
            // Row by row, u fastest. While the store has room this is the index append gives the
            // particle.
            const INT32 k = static_cast<INT32>(base + r * U + q);
            const FLOAT32 uv[2] = {q * du, r * dv};
            FLOAT32 p[3];
            p[axis] = d.centre[axis];
            p[au] = d.centre[au] + (q * du - 0.5f) * d.size_u;
            p[av] = d.centre[av] + (r * dv - 0.5f) * d.size_v;
            bool pinned = false;
            switch (d.pin) {
            case 1: pinned = r < B || q < B || r + B >= cv || q + B >= U; break;
            case 2: pinned = (q < B || q + B >= U) && (r == 0 || r + B >= cv); break;
            // Pins the last B rows: with 10 rows and a border of 2, r + 2 >= 10 holds for rows 8
            // and 9. A border of 0 pins nothing.
            case 3: pinned = r + B >= cv; break;
            default: break;
            }
            const FLOAT32 w = pinned ? 0.f : w0;
            if (pinned)
                anchors.push_back(static_cast<UINT32>(k));
            particles.append(p, w, d.velocity, d.phase, uv);
            made.insert(made.end(), {p[0], p[1], p[2], w});
            // Each particle closes the cell behind it, so all the corners have been made already.
            // With base 0 and U = 4, particle 5 adds (0, 1, 5) and (0, 5, 4), both wound to face
            // along the normal.
            if (triangles && d.triangle_use && r > 0 && q > 0) {
                triangles->append(k - INT32(U) - 1, k - INT32(U), k, normal);
                triangles->append(k - INT32(U) - 1, k, k - 1, normal);
            }
            if (!spring_on)
                continue;
            if (d.stretch.use) {
                // Springs reach back to particles already made, so each pair is linked once and
                // the first row and column need no special case.
                if (q > 0 && (m == 0 || r % m == 0))
                    springs->append(k, k - 1, d.stretch.stiffness, factor(d.stretch));
                if (r > 0 && (m == 0 || q % m == 0))
                    springs->append(k, k - INT32(U), d.stretch.stiffness, factor(d.stretch));
            }
            // The same pattern two steps apart, which resists folding over the particle in
            // between.
            if (d.bend.use) {
                if (q > 1 && (m == 0 || r % m == 0))
                    springs->append(k, k - 2, d.bend.stiffness, factor(d.bend));
                if (r > 1 && (m == 0 || q % m == 0))
                    springs->append(k, k - 2 * INT32(U), d.bend.stiffness, factor(d.bend));
            }
            if (d.shear.use) {
                // The q + 1 < U test matters at the right edge, where k - U + 1 would be the first
                // particle of the current row instead of a diagonal neighbour. The modulo does not
                // thin the diagonals.
                if (r > 0 && q + 1 < U)
                    springs->append(k, k - INT32(U) + 1, d.shear.stiffness, factor(d.shear));
                if (r > 0 && q > 0)
                    springs->append(k, k - INT32(U) - 1, d.shear.stiffness, factor(d.shear));
            }
        }
    // Runs after the whole grid, because the nearest pinned particle may come later in the order.
    // Without pinned particles there is nothing to tether to.
    if (spring_on && d.tether.use && !anchors.empty()) {
        for (UINT32 t = 0; t < cu * cv; ++t) {
            const FLOAT32* pt = &made[t * 4];
            // An inverse mass of 0 marks a pinned particle, which needs no tether.
            if (pt[3] == 0)
                continue;
            UINT32 best = anchors[0];
            FLOAT32 best_d = FLT_MAX;
            for (UINT32 a : anchors) {
                // anchors holds store indices while made starts at this cloth's first particle,
                // hence the subtraction.
                const FLOAT32* pa = &made[(a - base) * 4];
                const FLOAT32 dx = pa[0] - pt[0], dy = pa[1] - pt[1], dz = pa[2] - pt[2];
                const FLOAT32 dd = dx * dx + dy * dy + dz * dz;
                // Squared distances order the same as distances, so no root is needed. On a tie
                // the anchor found first stays.
                if (dd < best_d) {
                    best_d = dd;
                    best = a;
                }
            }
            // The stiffness goes in negated, unlike the other three kinds; without the sign a
            // tether would look like any other spring. Its length is still a factor, resolved by
            // compute_rest_lengths.
            springs->append(static_cast<INT32>(base + t), static_cast<INT32>(best), -d.tether.stiffness,
                            factor(d.tether));
        }
    }
    return true;
}
