// The particle-solver wrapper (flex_solver.h). View thread, GL context
// current.
#include "bdd/simulation/flex_solver.h"

#include <cstring>
#include <vector>

#include "base/print.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"

namespace {

// Runs a particle simulation whose state sits in the solver, in device buffers the solver reads,
// and in GL buffers the shaders read. create allocates everything for one capacity; reset or
// reset_from_hosts then fills it. A step sends the device copies in, advances the solver and
// writes the results to the GL buffers, while edits made on the GL side go back through
// copy_gl_to_flex before the next step. The block array carries the live count and capacity, so
// library copies and shaders work from the same numbers. Optional buffers stay null when not
// requested, and later calls test for that.
const flex_copy_desc* const no_copy = nullptr;
UINT32 log_message_nb = 0;

// Callback handed to NvFlexInit. Severities outside the four tested, such as 3, print with an
// empty name, and null strings become empty ones before they reach the format. The number in
// brackets counts messages over the whole process, starting at 0, and does not restart with a new
// solver.
void flex_log(int severity, const char* message, const char* file, int line)
{
    const char* name = severity == 0   ? "Error"
                       : severity == 1 ? "Information"
                       : severity == 2 ? "Warning"
                       : severity == 4 ? "Debug"
                                       : "";
    print_error("FLEX %s(%d): %s", name, static_cast<INT32>(log_message_nb), message ? message : "");
    print_error("\tin %s at line %d", file ? file : "", line);
    log_message_nb++;
}

// Takes the pointer by reference so that the member itself becomes null. That lets release run
// repeatedly and lets other methods test the member for presence.
template <class T>
void drop(T*& p)
{
    delete p;
    p = nullptr;
}

// The GL object is deleted explicitly before the wrapper that holds its name is freed.
void drop_gl(gl::ssbo*& p)
{
    if (p) {
        p->delete_ogl();
        delete p;
    }
    p = nullptr;
}
void drop_gl(gl::ubo*& p)
{
    if (p) {
        p->delete_ogl();
        delete p;
    }
    p = nullptr;
}

// The caller owns the result and frees it with drop. The size is given as an element count and a
// stride in bytes, so 1000 positions are passed as 1000 and 16.
c_flex_buffer_gl* new_gl(NvFlexLibrary* library, UINT32 count, UINT32 stride)
{
    auto* b = new c_flex_buffer_gl();
    b->alloc(library, count, stride);
    return b;
}
c_flex_buffer_cuda_host* new_host(NvFlexLibrary* library, UINT32 count, UINT32 stride)
{
    auto* b = new c_flex_buffer_cuda_host();
    b->alloc(library, count, stride);
    return b;
}

void write_gl(c_flex_buffer_gl* b, const void* data, UINT32 bytes)
{
    if (b && b->ssbo && bytes)
        b->ssbo->write(data, bytes);
}

// Gives 0 for a missing buffer, which bind_storage takes as nothing to bind, so the bind lists
// need no null checks of their own.
UINT32 name_of(const c_flex_buffer_gl* b)
{
    return b ? b->gl_name() : 0;
}
UINT32 name_of(const gl::ssbo* b)
{
    return b ? b->obj_id : 0;
}

}  // namespace

// Returns null when the library cannot be bound or refuses to start. The result has a library but
// no solver yet: create, reset or reset_from_hosts must run before step does anything. The caller
// owns the object.
c_flex_solver* c_flex_solver::create_library()
{
    if (!flex_library_bind())
        return nullptr;
    flex_init_desc desc{};
    NvFlexLibrary* lib = dll_flex.NvFlexInit(FLEX_VERSION, flex_log, &desc);
    if (lib == nullptr)
        return nullptr;
    return new c_flex_solver(lib);
}

c_flex_solver::~c_flex_solver()
{
    // The solver and its buffers were made from this library, so they have to go before it is shut
    // down.
    release();
    if (library)
        dll_flex.NvFlexShutdown(library);
    library = nullptr;
}

// The block is an array of integer words, so the float's bits are copied in unconverted for the
// shaders: 1.0 is stored as 0x3F800000, not as 1. time_step reverses this with the same copy.
void c_flex_solver::set_time_step(FLOAT32 dt)
{
    std::memcpy(&block[FLEX_BLOCK_DT], &dt, 4);
}

FLOAT32 c_flex_solver::time_step() const
{
    FLOAT32 dt;
    std::memcpy(&dt, &block[FLEX_BLOCK_DT], 4);
    return dt;
}

// Restricts a library transfer to the live particles, which occupy the slots from 0 upwards. With
// 300 live out of 1000, 300 elements move and the rest of the destination is left alone.
flex_copy_desc c_flex_solver::active_copy() const
{
    return flex_copy_desc{0, 0, static_cast<int>(active_count())};
}

// Starts from nothing each time: whatever an earlier create made is released first, so pointers or
// GL names taken from the old buffers are no longer valid afterwards. The live count is not set
// here; reset and reset_from_hosts write it after this call.
void c_flex_solver::create(const flex_solver_description& d)
{
    release();
    description = d;
    block[FLEX_BLOCK_CAPACITY] = d.particle_max;
    block[FLEX_BLOCK_STEP] = 0;
    const flex_solver_desc sd{0, static_cast<int>(d.particle_max), 0, static_cast<int>(d.neighbour_max),
                              static_cast<int>(d.contact_max)};
    solver = dll_flex.NvFlexCreateSolver(library, &sd);
    const UINT32 P = d.particle_max;
    positions = new_gl(library, P, 16);
    rest_positions = new_gl(library, P, 16);
    host_positions = new_host(library, P, 16);
    velocities = new_gl(library, P, 12);
    shapes.alloc(library, d.shape_max);
    // Sizes are computed in 64 bits because the product can pass what the 32-bit size argument
    // holds. At 16 bytes each, 268435455 particles still fit, while 268435456 give 4294967296 and
    // the size becomes 0 instead of a wrapped value.
    const UINT64 p16 = static_cast<UINT64>(P) * 16, p4 = static_cast<UINT64>(P) * 4;
    work_b = gl::ssbo::init(p16 > 0xFFFFFFFFull ? 0 : static_cast<UINT32>(p16), false, nullptr, "flex work_b");
    work_a = gl::ssbo::init(p16 > 0xFFFFFFFFull ? 0 : static_cast<UINT32>(p16), false, nullptr, "flex work_a");
    // 32 bytes is the whole block, 8 words of 4 bytes. This upload is only the starting content;
    // bind_uniform_block sends the current words again at each bind.
    ubo = gl::ubo::create(32, true, block, "flex ubo");
    ubo_spare = gl::ubo::create(256, true, nullptr, "flex ubo");
    work_c = gl::ssbo::init(p4 > 0xFFFFFFFFull ? 0 : static_cast<UINT32>(p4), false, nullptr, "flex work_c");
    const UINT32 zero = 0;
    counter = gl::ssbo::init(4, true, &zero, "flex counter");
    phases = new_gl(library, P, 4);
    active_list = new_host(library, P, 4);
    // These flags decide whether the optional outputs exist at all. A step request for one of them
    // has no effect unless it was also asked for here.
    if (d.smooth)
        smooth_positions = new_gl(library, P, 16);
    if (d.density)
        densities = new_gl(library, P, 4);
    if (d.anisotropy)
        for (c_flex_buffer_gl*& a : anisotropy)
            a = new_gl(library, P, 16);
    ready = true;
    // Springs, triangles and rigids come only from scene hosts, so the counts start at zero and
    // reset_from_hosts raises them after this call.
    spring_nb = triangle_nb = rigid_nb = 0;
}

// Fills the solver from plain arrays. The array pointers in the description are read during this
// call, and each must cover d.active particles: 16 bytes apiece for positions and 12 for
// velocities.
void c_flex_solver::reset(const flex_solver_description& d)
{
    create(d);
    const UINT32 P = d.particle_max;
    if (d.set_phases) {
        // All slots get the same phase word. Mode 1 adds self-collision to the shape channels,
        // mode 2 adds self-collision and the fluid flag, and other modes keep the shape channels
        // alone.
        const INT32 w = FLEX_PHASE_SHAPE_CHANNELS | (d.phase_mode == 1   ? FLEX_PHASE_SELF_COLLIDE
                                                     : d.phase_mode == 2 ? (FLEX_PHASE_SELF_COLLIDE | FLEX_PHASE_FLUID)
                                                                         : 0);
        std::vector<INT32> words(P, w);
        write_gl(phases, words.data(), P * 4);
        // The words were written to the GL side, while NvFlexSetPhases reads the device side, so
        // this copy must come between the two.
        phases->copy_gl_to_flex();
        if (solver)
            dll_flex.NvFlexSetPhases(solver, phases->device, no_copy);
    }
    if (d.set_active && active_list->host) {
        auto* list = reinterpret_cast<UINT32*>(active_list->host);
        // Slot i is listed as particle i, so raising the live count brings in the next slots in
        // order. The list covers the full capacity, which means it need not be rebuilt when
        // particles are emitted.
        for (UINT32 i = 0; i < P; ++i)
            list[i] = i;
        active_list->upload(active_list->size);
    }
    if (solver)
        dll_flex.NvFlexSetActive(solver, active_list->buffer, no_copy);
    block[FLEX_BLOCK_ACTIVE] = d.active;
    if (d.active == 0)
        return;
    if (d.positions) {
        write_gl(positions, d.positions, d.active * 16);
        positions->copy_gl_to_flex();
        // Rest positions take the same starting values but are written to the GL buffer only; step
        // does not send them to the solver.
        write_gl(rest_positions, d.positions, d.active * 16);
    }
    if (d.velocities) {
        write_gl(velocities, d.velocities, d.active * 12);
        velocities->copy_gl_to_flex();
    }
}

// Checks sizes first and indices only once every size has passed. Missing particles are accepted
// only when springs, triangles and rigids are missing too, since those refer to particles. Other
// null hosts are skipped.
bool c_flex_solver::validate_hosts(const c_particle_host* particles, const c_spring_host* springs,
                                   const c_triangle_host* triangles, const c_rigid_host* rigids)
{
    if (particles == nullptr)
        return springs == nullptr && triangles == nullptr && rigids == nullptr;
    bool ok = true;
    // Particles and springs keep one slot free: a request that reaches the
    // capacity is refused as well as one past it.
    if (particles->requested >= particles->capacity) {
        print_error("particle overflow (needed)   :    %i.", static_cast<INT32>(particles->requested));
        print_error("particle overflow (capacity) :    %i.", static_cast<INT32>(particles->capacity));
        ok = false;
    }
    if (springs && springs->requested >= springs->capacity) {
        print_error("spring overflow   (needed)   :    %i.", static_cast<INT32>(springs->requested));
        print_error("spring overflow   (capacity) :    %i.", static_cast<INT32>(springs->capacity));
        ok = false;
    }
    // Triangles and rigids may fill their capacity exactly: 500 requested of 500 passes here,
    // while the same numbers fail for particles.
    if (triangles && triangles->requested > triangles->capacity) {
        print_error("triangle overflow (needed)   :    %i.", static_cast<INT32>(triangles->requested));
        print_error("triangle overflow (capacity) :    %i.", static_cast<INT32>(triangles->capacity));
        ok = false;
    }
    if (rigids && rigids->requested > rigids->capacity) {
        print_error("rigid body overflow (needed):     %i.", static_cast<INT32>(rigids->requested));
        print_error("rigid body overflow (capacity):   %i.", static_cast<INT32>(rigids->capacity));
        ok = false;
    }
    if (rigids && rigids->index_requested > rigids->index_capacity) {
        print_error("rigid body indices overflow (needed):     %i.", static_cast<INT32>(rigids->index_requested));
        print_error("rigid body indices overflow (capacity):   %i.", static_cast<INT32>(rigids->index_capacity));
        return false;
    }
    if (!ok)
        return false;
    // Particle indices are checked against the particle capacity, not the live count. Each host is
    // checked even after another has failed, so one run can report them all.
    const UINT32 c = particles->capacity;
    if (springs && !springs->check_indices(c))
        ok = false;
    if (triangles && !triangles->check_indices(c))
        ok = false;
    if (rigids && !rigids->check_indices(c))
        ok = false;
    return ok;
}

void c_flex_solver::reset_from_hosts(const flex_solver_description& d, c_particle_host* particles,
                                     c_spring_host* spring_host, c_triangle_host* triangle_host,
                                     c_rigid_host* rigid_host)
{
    // Validation comes before create, so a refused scene leaves the previous solver and buffers in
    // place and only clears ready.
    if (!validate_hosts(particles, spring_host, triangle_host, rigid_host)) {
        ready = false;
        return;
    }
    ready = true;
    // Rest lengths and rest poses are derived from the particle hosts here, ahead of the spring
    // and rigid uploads further down.
    if (spring_host && particles)
        spring_host->compute_rest_lengths(*particles);
    if (rigid_host && particles)
        rigid_host->compute_rest_poses(*particles);
    create(d);
    block[FLEX_BLOCK_ACTIVE] = d.active;
    const UINT32 P = d.particle_max;
    if (active_count() != 0 && particles) {
        particles->upload(solver);
        if (solver) {
            // The host data went straight into the solver, so it is read back to fill both the
            // device buffers that step sends in and the registered GL buffers that shaders read.
            // Rest positions receive the starting positions. Null copy limits are passed, so these
            // transfers are not cut to the live count.
            dll_flex.NvFlexGetParticles(solver, positions->device, no_copy);
            dll_flex.NvFlexGetParticles(solver, rest_positions->registered, no_copy);
            dll_flex.NvFlexGetVelocities(solver, velocities->device, no_copy);
            dll_flex.NvFlexGetPhases(solver, phases->device, no_copy);
            dll_flex.NvFlexGetParticles(solver, positions->registered, no_copy);
            dll_flex.NvFlexGetVelocities(solver, velocities->registered, no_copy);
            dll_flex.NvFlexGetPhases(solver, phases->registered, no_copy);
        }
        // The buffer is filled with 8 bytes for each slot of the capacity, so a shorter host array
        // is skipped rather than read past its end. For 1000 particles the host must hold at least
        // 8000 bytes.
        if (particles->uvs.host && particles->uvs.size >= P * 8)
            uvs = gl::ssbo::init(P * 8, false, particles->uvs.host, "flex uvs");
    }
    if (spring_host && spring_host->capacity && spring_host->count) {
        spring_host->upload(solver);
        spring_nb = spring_host->count;
        if (spring_nb)
            springs = gl::ssbo::init(spring_nb * 8, false, spring_host->indices.host, "flex springs");
    }
    if (triangle_host && triangle_host->capacity && triangle_host->count) {
        triangle_host->upload(solver);
        triangle_nb = triangle_host->count;
        if (triangle_nb) {
            triangles = gl::ssbo::init(triangle_nb * 12, false, triangle_host->indices.host, "flex triangles");
            // Normals are allocated only with triangles, and step uses the presence of this buffer
            // to decide whether to fetch them.
            normals = new_gl(library, P, 16);
        }
    }
    if (rigid_host) {
        rigid_host->upload(solver);
        rigid_nb = rigid_host->count;
        if (rigid_nb) {
            rigid_translations = new_gl(library, rigid_nb, 12);
            rigid_rotations = new_gl(library, rigid_nb, 16);
            host_rigid_translations = new_host(library, rigid_nb, 12);
            host_rigid_rotations = new_host(library, rigid_nb, 16);
            rigid_records = gl::ssbo::init(rigid_nb * c_rigid_host::RECORD_SIZE, false, rigid_host->records,
                                           "flex rigid records");
            // P entries are copied from rigid_of, so the host must have at least that many slots.
            if (particles && particles->rigid_of && particles->capacity >= P)
                particle_rigid = gl::ssbo::init(P * 4, false, particles->rigid_of, "flex particle rigid");
        }
    }
}

// Positions and velocities are sent from the device buffers, not from the GL ones. Between two
// steps those must be brought up to date, either by the refresh flags of the request or by
// copy_gl_to_flex; otherwise the next step starts again from the old state. Without a solver this
// does nothing, and the step number stays put.
void c_flex_solver::step(const flex_step_request& r)
{
    if (solver == nullptr)
        return;
    const flex_copy_desc D = active_copy();
    dll_flex.NvFlexSetParticles(solver, positions->device, &D);
    dll_flex.NvFlexSetVelocities(solver, velocities->device, &D);
    dll_flex.NvFlexSetParams(solver, &params);
    // Parameters, live count and shapes must all be set before the update, which is the call that
    // uses them.
    dll_flex.NvFlexSetActiveCount(solver, static_cast<int>(active_count()));
    shapes.apply(solver);
    dll_flex.NvFlexUpdateSolver(solver, time_step(), r.substeps, r.timers);
    if (r.timers)
        dll_flex.NvFlexGetTimers(solver, &timers);
    if (r.refresh_device_positions)
        dll_flex.NvFlexGetParticles(solver, positions->device, &D);
    if (r.refresh_device_velocities)
        dll_flex.NvFlexGetVelocities(solver, velocities->device, &D);
    // These two reads are unconditional because drawing and compute passes take their data from
    // the registered GL buffers.
    dll_flex.NvFlexGetParticles(solver, positions->registered, &D);
    dll_flex.NvFlexGetVelocities(solver, velocities->registered, &D);
    if (smooth_positions && r.smooth)
        dll_flex.NvFlexGetSmoothParticles(solver, smooth_positions->registered, &D);
    if (densities && r.density)
        dll_flex.NvFlexGetDensities(solver, densities->registered, &D);
    // create allocates the three anisotropy buffers together, so testing the first covers the
    // others.
    if (anisotropy[0] && r.anisotropy)
        dll_flex.NvFlexGetAnisotropy(solver, anisotropy[0]->device, anisotropy[1]->device, anisotropy[2]->device,
                                     no_copy);
    if (normals)
        dll_flex.NvFlexGetNormals(solver, normals->registered, &D);
    // Only rotations and translations are wanted, so the other outputs are passed as null. The
    // buffers exist only when the scene had rigids.
    if (rigid_translations)
        dll_flex.NvFlexGetRigids(solver, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 rigid_rotations->registered, rigid_translations->registered);
    block[FLEX_BLOCK_STEP]++;
}

// Call after a compute pass has changed positions or velocities, and before the next step. Phases
// need the flag because step never sends them: an edited phase buffer reaches the solver only
// through this branch.
void c_flex_solver::copy_gl_to_flex(bool with_phases)
{
    if (solver == nullptr)
        return;
    positions->copy_gl_to_flex();
    velocities->copy_gl_to_flex();
    if (with_phases) {
        phases->copy_gl_to_flex();
        dll_flex.NvFlexSetPhases(solver, phases->device, no_copy);
    }
}

namespace {

// Records each binding as one bit, so bindings 0 and 3 give the mask 9. A name of 0 leaves the
// binding point as it was and sets no bit, so unbinding will not touch it either.
void bind_storage(UINT32& bound, UINT32 binding, UINT32 name)
{
    if (name == 0)
        return;
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, name);
    bound |= 1u << binding;
}

// Clears only the points whose bit is set, from top down to 0, so top must be at least the highest
// binding the matching bind used.
void unbind_storage(UINT32& bound, INT32 top)
{
    for (INT32 b = top; b >= 0; --b)
        if (bound & (1u << b))
            qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(b), 0);
    bound = 0;
}

}  // namespace

// The binding numbers are a contract with the shaders. The draw set uses the same points for other
// buffers, so unbind this set before binding that one.
void c_flex_solver::bind_compute_buffers(bool with_density)
{
    compute_bound = 0;
    bind_storage(compute_bound, 0, name_of(positions));
    bind_storage(compute_bound, 1, name_of(velocities));
    bind_storage(compute_bound, 2, name_of(phases));
    bind_storage(compute_bound, 3, name_of(work_a));
    bind_storage(compute_bound, 4, name_of(work_c));
    bind_storage(compute_bound, 5, name_of(counter));
    if (with_density)
        bind_storage(compute_bound, 6, name_of(densities));
    bind_storage(compute_bound, 7, name_of(rest_positions));
    bind_storage(compute_bound, 8, name_of(work_b));
    bind_storage(compute_bound, 9, name_of(rigid_translations));
    bind_storage(compute_bound, 10, name_of(rigid_rotations));
    bind_storage(compute_bound, 11, name_of(rigid_records));
    bind_storage(compute_bound, 12, name_of(particle_rigid));
    bind_uniform_block();
}

// The flag is not needed here: the mask already tells whether the density buffer was bound.
void c_flex_solver::unbind_compute_buffers(bool)
{
    qgl::glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    unbind_storage(compute_bound, 12);
}

void c_flex_solver::bind_draw_buffers(bool smoothed)
{
    draw_bound = 0;
    // Falls back to the plain positions when smoothing was not requested at creation.
    bind_storage(draw_bound, 0, name_of(smoothed && smooth_positions ? smooth_positions : positions));
    bind_storage(draw_bound, 1, name_of(work_a));
    bind_storage(draw_bound, 2, name_of(densities));
    bind_storage(draw_bound, 3, name_of(velocities));
    bind_storage(draw_bound, 4, name_of(springs));
    bind_storage(draw_bound, 5, name_of(triangles));
    bind_storage(draw_bound, 6, name_of(normals));
    bind_storage(draw_bound, 7, name_of(work_b));
    bind_storage(draw_bound, 8, name_of(rigid_translations));
    bind_storage(draw_bound, 9, name_of(rigid_rotations));
    bind_storage(draw_bound, 10, name_of(rigid_records));
    bind_storage(draw_bound, 11, name_of(uvs));
}

void c_flex_solver::unbind_draw_buffers()
{
    unbind_storage(draw_bound, 11);
}

// Accounts for n new particles written as a ring. With capacity 100, count 90 and offset 90,
// emitting 20 gives a count of 100 and an offset of 10, so the oldest slots are reused next. The
// sums are made in 64 bits so that a large n cannot wrap, and a zero capacity skips the division.
void c_flex_solver::emit_advance(UINT32 n)
{
    if (solver == nullptr)
        return;
    const UINT32 cap = capacity();
    const UINT64 active = static_cast<UINT64>(active_count()) + n;
    block[FLEX_BLOCK_ACTIVE] = active > cap ? cap : static_cast<UINT32>(active);
    block[FLEX_BLOCK_OFFSET] = cap ? static_cast<UINT32>((static_cast<UINT64>(emit_offset()) + n) % cap) : 0;
}

// Clamps to the capacity, so 120 of 100 becomes 100. The emit offset is not moved.
void c_flex_solver::set_active_count(UINT32 n)
{
    if (solver == nullptr)
        return;
    block[FLEX_BLOCK_ACTIVE] = n > capacity() ? capacity() : n;
}

void c_flex_solver::read_positions_to_host()
{
    if (solver == nullptr || host_positions == nullptr)
        return;
    const flex_copy_desc D = active_copy();
    dll_flex.NvFlexGetParticles(solver, host_positions->buffer, &D);
    // Only the live part is brought over: 300 particles are 4800 bytes. host_positions_data
    // returns this memory, so it shows the state of the last call, not of the last step.
    host_positions->download(active_count() * 16);
}

void c_flex_solver::read_rigids_to_host()
{
    if (solver == nullptr || host_rigid_translations == nullptr)
        return;
    dll_flex.NvFlexGetRigids(solver, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             host_rigid_rotations->buffer, host_rigid_translations->buffer);
    host_rigid_rotations->download_all();
    host_rigid_translations->download_all();
}

// Gives 0 when there is no counter buffer, which looks the same as a count of zero.
UINT32 c_flex_solver::read_counter()
{
    UINT32 v = 0;
    if (counter)
        counter->read(&v);
    return v;
}

void c_flex_solver::reset_counter()
{
    const UINT32 zero = 0;
    if (counter)
        counter->write(&zero, 4);
}

void c_flex_solver::dispatch_particles()
{
    // Rounds up to groups of 512 particles: 1000 live particles give 2 groups, 512 give 1 and 0
    // give none. Because the last group can be partly filled, shaders need the live count from the
    // block.
    qgl::glDispatchCompute((active_count() + 511) / 512, 1, 1);
    // Shader writes to storage buffers are not ordered against later reads by themselves, so the
    // barrier has to follow the dispatch.
    qgl::glMemoryBarrier(0x2001);
}

void c_flex_solver::bind_uniform_block()
{
    if (ubo)
        ubo->bind_and_write(0, block, 32);
}

// Null until a solver and its host buffer exist. The memory belongs to this object and goes away
// on release, so the pointer must not be kept across a create or reset.
const FLOAT32* c_flex_solver::host_positions_data() const
{
    return solver && host_positions ? reinterpret_cast<const FLOAT32*>(host_positions->host) : nullptr;
}
const FLOAT32* c_flex_solver::host_rigid_translations_data() const
{
    return solver && host_rigid_translations ? reinterpret_cast<const FLOAT32*>(host_rigid_translations->host)
                                             : nullptr;
}
const FLOAT32* c_flex_solver::host_rigid_rotations_data() const
{
    return solver && host_rigid_rotations ? reinterpret_cast<const FLOAT32*>(host_rigid_rotations->host)
                                          : nullptr;
}

// Frees all that create and reset_from_hosts made but keeps the library running, so a new solver
// can be created afterwards. Each pointer is null on return, which makes a second call harmless.
void c_flex_solver::release()
{
    drop(positions);
    drop(rest_positions);
    drop(host_positions);
    drop(rigid_translations);
    drop(rigid_rotations);
    drop(host_rigid_translations);
    drop(host_rigid_rotations);
    drop(velocities);
    drop(phases);
    drop(active_list);
    shapes.release();
    drop(smooth_positions);
    drop(densities);
    for (c_flex_buffer_gl*& a : anisotropy)
        drop(a);
    drop_gl(springs);
    drop_gl(triangles);
    drop(normals);
    if (solver)
        dll_flex.NvFlexDestroySolver(solver);
    solver = nullptr;
    drop_gl(uvs);
    drop_gl(work_b);
    drop_gl(work_a);
    drop_gl(work_c);
    drop_gl(counter);
    drop_gl(rigid_records);
    drop_gl(particle_rigid);
    drop_gl(ubo);
    drop_gl(ubo_spare);
}
