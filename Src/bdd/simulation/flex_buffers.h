#pragma once
// The buffers of the particle-solver wrapper: a library buffer with a host
// copy (c_flex_buffer_cuda_host), a library buffer mirrored by a GL shader
// storage buffer (c_flex_buffer_gl) and the four buffers of the collision
// shapes (c_flex_collision_shapes). Without a library (null) a host buffer
// keeps its host copy alone and the library calls are skipped, so that the
// scene hosts work on a system without the solver. View thread only, with
// the GL context current for the GL buffers.
#include "base/obj_base.h"
#include "base/types.h"
#include "bdd/simulation/flex_lib.h"

namespace gl {
class ssbo;
}

class c_flex_buffer_cuda_host : public c_obj {
public:
    c_flex_buffer_cuda_host() = default;
    ~c_flex_buffer_cuda_host() override;
    c_flex_buffer_cuda_host(const c_flex_buffer_cuda_host&) = delete;
    c_flex_buffer_cuda_host& operator=(const c_flex_buffer_cuda_host&) = delete;

    // release, then a host library buffer of count elements of stride bytes
    // (when a library is given) and a zeroed host copy of count x stride.
    void alloc(NvFlexLibrary* library, UINT32 count, UINT32 stride);
    void release();
    // Copies bytes of the host copy into the library buffer (mapped, waiting
    // for the GPU); nothing without both or when bytes > size.
    void upload(UINT32 bytes);
    // The other way.
    void download(UINT32 bytes);
    void download_all() { download(size); }

    UINT32 size = 0;
    NvFlexBuffer* buffer = nullptr;
    UINT8* host = nullptr;
};

class c_flex_buffer_gl : public c_obj {
public:
    c_flex_buffer_gl() = default;
    ~c_flex_buffer_gl() override;
    c_flex_buffer_gl(const c_flex_buffer_gl&) = delete;
    c_flex_buffer_gl& operator=(const c_flex_buffer_gl&) = delete;

    // release; the GL buffer (zeroed, "flex_buffer"), its registration with
    // the library, the device buffer, the CUDA registration ("Cuda Register
    // GL buffer failed." on failure), then one copy_gl_to_flex.
    void alloc(NvFlexLibrary* library, UINT32 count, UINT32 stride);
    // The GL buffer's content into the device buffer, through CUDA; every
    // failure prints its line, the device buffer is always unmapped.
    void copy_gl_to_flex();
    void release();
    UINT32 gl_name() const;

    NvFlexBuffer* device = nullptr;
    gl::ssbo* ssbo = nullptr;
    cuda_resource* resource = nullptr;
    NvFlexBuffer* registered = nullptr;
};

// A collision shape as the module builds it: type (0 sphere, 1 capsule,
// 2 box), 16 geometry bytes (sphere radius; capsule radius and half height;
// box half extents), position, rotation angles about x, y, z in radians.
struct flex_shape_record {
    INT32 type = 0;
    FLOAT32 geometry[4] = {0, 0, 0, 0};
    FLOAT32 position[3] = {0, 0, 0};
    FLOAT32 angles[3] = {0, 0, 0};
};

// The rotation about x, then y, then z as a quaternion (x, y, z, w).
void flex_quat_from_angles(const FLOAT32 angles[3], FLOAT32 q[4]);

class c_flex_collision_shapes : public c_obj {
public:
    c_flex_collision_shapes() = default;
    ~c_flex_collision_shapes() override;
    c_flex_collision_shapes(const c_flex_collision_shapes&) = delete;
    c_flex_collision_shapes& operator=(const c_flex_collision_shapes&) = delete;

    // Nothing when the capacity is the current one.
    void alloc(NvFlexLibrary* library, UINT32 shape_capacity);
    // n > capacity: nothing (the previous shapes stay). Else count = n and
    // the buffers are filled.
    void set_shapes(const flex_shape_record* records, UINT32 n);
    // The shapes to the solver, the current poses also as the previous ones.
    void apply(NvFlexSolver* solver);
    void release();

    UINT32 capacity = 0;
    UINT32 count = 0;
    c_flex_buffer_cuda_host* geometry = nullptr;
    c_flex_buffer_cuda_host* positions = nullptr;
    c_flex_buffer_cuda_host* rotations = nullptr;
    c_flex_buffer_cuda_host* flags = nullptr;
};
