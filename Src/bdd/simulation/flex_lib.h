#pragma once
// The run-time binding of the GPU particle-solver library (interface
// version 120, "libNvFlexReleaseCUDA_x64.so") and of the CUDA runtime's GL
// interop ("libcudart.so"), each by its Linux name on the system's library
// path only. The records are the library's, declared here from what the
// solver wrapper passes. The solver library is tried once per process: a
// failed attempt is kept and reported once by the loader's own lines; the
// CUDA runtime is tried only once the solver library is bound. One thread at
// a time (the view thread).
#include <cstddef>

#include "base/dll_linker.h"
#include "base/types.h"

struct NvFlexLibrary;
struct NvFlexSolver;
struct NvFlexBuffer;
struct cuda_resource;

typedef void (*flex_error_fn)(int severity, const char* message, const char* file, int line);

// What the library is started with: device 0, no extensions, no render
// device or contexts, CUDA compute (all zero).
struct flex_init_desc {
    int device_index;
    bool enable_extensions;
    void* render_device;
    void* render_context;
    void* compute_context;
    int compute_type;
};

struct flex_solver_desc {
    int feature_mode;
    int max_particles;
    int max_diffuse_particles;
    int max_neighbours_per_particle;
    int max_contacts_per_particle;
};

// Limits a transfer to element_count elements.
struct flex_copy_desc {
    int src_offset;
    int dst_offset;
    int element_count;
};

// The solver's parameter record, in the library's order.
struct flex_params {
    int num_iterations;
    float gravity[3];
    float radius;
    float solid_rest_distance;
    float fluid_rest_distance;
    float dynamic_friction;
    float static_friction;
    float particle_friction;
    float restitution;
    float adhesion;
    float sleep_threshold;
    float max_speed;
    float max_acceleration;
    float shock_propagation;
    float dissipation;
    float damping;
    float wind[3];
    float drag;
    float lift;
    float cohesion;
    float surface_tension;
    float viscosity;
    float vorticity_confinement;
    float anisotropy_scale;
    float anisotropy_min;
    float anisotropy_max;
    float smoothing;
    float solid_pressure;
    float free_surface_drag;
    float buoyancy;
    float diffuse_threshold;
    float diffuse_buoyancy;
    float diffuse_drag;
    int diffuse_ballistic;
    float diffuse_lifetime;
    float collision_distance;
    float particle_collision_margin;
    float shape_collision_margin;
    float planes[8][4];
    int num_planes;
    int relaxation_mode;
    float relaxation_factor;
};

// The step timers; the last value is the total.
struct flex_timers {
    float values[23];
    float total;
};

// Buffer kinds of NvFlexAllocBuffer.
constexpr int FLEX_BUFFER_HOST = 0;
constexpr int FLEX_BUFFER_DEVICE = 1;
constexpr int FLEX_VERSION = 120;
// cudaMemcpy's device-to-device kind.
constexpr int CUDA_COPY_DEVICE_TO_DEVICE = 3;

class c_dll_flex : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define FLEX_ENTRY(result, name, args) E_##name,
#include "bdd/simulation/flex_entries.h"
#undef FLEX_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];

    explicit c_dll_flex(C_PCHAR file = "libNvFlexReleaseCUDA_x64.so") : c_dll_loader(file) {}
    // All or nothing ("DLL NvFlex Found %d link(s) of %d").
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define FLEX_ENTRY(result, name, args) result(*name) args = nullptr;
#include "bdd/simulation/flex_entries.h"
#undef FLEX_ENTRY
};

class c_dll_cudart : public c_dll_loader {
public:
    enum entry_index : INT32 {
#define CUDA_ENTRY(result, name, args) E_##name,
#include "bdd/simulation/flex_entries.h"
#undef CUDA_ENTRY
        ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];

    explicit c_dll_cudart(C_PCHAR file = "libcudart.so") : c_dll_loader(file) {}
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
#define CUDA_ENTRY(result, name, args) result(*name) args = nullptr;
#include "bdd/simulation/flex_entries.h"
#undef CUDA_ENTRY
};

extern c_dll_flex dll_flex;
extern c_dll_cudart dll_cudart;

// Binds the solver library on the first call (then the CUDA runtime); later
// calls give the first answer without trying again.
bool flex_library_bind();
// True when the CUDA runtime is bound too.
bool flex_cuda_bound();
// Unbinds both and forgets the attempt, so that the next flex_library_bind
// tries again (tests naming a stand-in library).
void flex_library_forget();
