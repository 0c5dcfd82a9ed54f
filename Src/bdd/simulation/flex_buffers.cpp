// The particle-solver wrapper's buffers (flex_buffers.h). View thread.
#include "bdd/simulation/flex_buffers.h"

#include <cmath>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "gol/buffer/gl_buffer.h"

// ------------------------------------------------------------ host buffer

c_flex_buffer_cuda_host::~c_flex_buffer_cuda_host()
{
    release();
}

void c_flex_buffer_cuda_host::alloc(NvFlexLibrary* library, UINT32 count, UINT32 stride)
{
    release();
    // Widened before multiplying, so that a product past 32 bits is seen and refused instead of
    // wrapping to a small size.
    const UINT64 bytes = static_cast<UINT64>(count) * stride;
    if (bytes == 0 || bytes > 0xFFFFFFFFull) {
        print_error("%s() can't hold %u elements of %u bytes", "c_flex_buffer_cuda_host::alloc", count, stride);
        return;
    }
    // The library buffer is optional, the host copy below is made either way. Without the library
    // buffer, upload and download return at their first test.
    if (library && dll_flex.NvFlexAllocBuffer)
        buffer = dll_flex.NvFlexAllocBuffer(library, static_cast<int>(count), static_cast<int>(stride),
                                            FLEX_BUFFER_HOST);
    host = static_cast<UINT8*>(mem::malloc(bytes, "MALLOC"));
    if (host) {
        // size is set only once the host copy exists, so the bytes > size test in upload and
        // download also covers a failed allocation.
        std::memset(host, 0, bytes);
        size = static_cast<UINT32>(bytes);
    }
}

void c_flex_buffer_cuda_host::release()
{
    // The pointers and size are reset after freeing because alloc and the destructor both come
    // through here, possibly after an explicit release.
    if (buffer && dll_flex.NvFlexFreeBuffer)
        dll_flex.NvFlexFreeBuffer(buffer);
    buffer = nullptr;
    mem::free(host, "c_flex_buffer_cuda_host::release");
    host = nullptr;
    size = 0;
}

void c_flex_buffer_cuda_host::upload(UINT32 bytes)
{
    // The null buffer test also keeps the library's function pointers from being called when no
    // library was given.
    if (host == nullptr || buffer == nullptr || bytes > size || bytes == 0)
        return;
    // The mapped pointer is valid only up to the unmap, so the copy has to sit between the two.
    // This fills the library buffer alone; the solver gets the data through a later NvFlexSet
    // call.
    void* mapped = dll_flex.NvFlexMap(buffer, 0);
    if (mapped)
        std::memcpy(mapped, host, bytes);
    dll_flex.NvFlexUnmap(buffer);
}

void c_flex_buffer_cuda_host::download(UINT32 bytes)
{
    if (host == nullptr || buffer == nullptr || bytes > size || bytes == 0)
        return;
    const void* mapped = dll_flex.NvFlexMap(buffer, 0);
    if (mapped)
        std::memcpy(host, mapped, bytes);
    dll_flex.NvFlexUnmap(buffer);
}

// ------------------------------------------------------------ GL buffer

c_flex_buffer_gl::~c_flex_buffer_gl()
{
    release();
}

UINT32 c_flex_buffer_gl::gl_name() const
{
    return ssbo ? ssbo->obj_id : 0;
}

void c_flex_buffer_gl::alloc(NvFlexLibrary* library, UINT32 count, UINT32 stride)
{
    release();
    const UINT64 bytes = static_cast<UINT64>(count) * stride;
    ssbo = gl::ssbo::init(bytes > 0xFFFFFFFFull ? 0 : static_cast<UINT32>(bytes), false, nullptr, "flex_buffer");
    // Without a library only the GL buffer exists, and the other three pointers stay null.
    if (library == nullptr)
        return;
    registered = dll_flex.NvFlexRegisterOGLBuffer(library, static_cast<int>(gl_name()), static_cast<int>(count),
                                                  static_cast<int>(stride));
    device = dll_flex.NvFlexAllocBuffer(library, static_cast<int>(count), static_cast<int>(stride),
                                        FLEX_BUFFER_DEVICE);
    // flex_cuda_bound is tested first so that the CUDA pointer is called only when bound. A
    // failure leaves resource null, which copy_gl_to_flex and release both test.
    if (!flex_cuda_bound() || dll_cudart.cudaGraphicsGLRegisterBuffer(&resource, gl_name(), 0) != 0) {
        resource = nullptr;
        print_error_where("Cuda Register GL buffer failed.");
    }
    // Gives the device buffer the GL buffer's initial content. After a failed registration this
    // call prints the map failure as well.
    copy_gl_to_flex();
}

void c_flex_buffer_gl::copy_gl_to_flex()
{
    if (device == nullptr)
        return;
    void* p = dll_flex.NvFlexMap(device, 0);
    // The tests run left to right, and a failure in any of them means that no CUDA mapping is
    // held, so this branch has nothing to unmap on the CUDA side.
    if (resource == nullptr || !flex_cuda_bound() ||
        dll_cudart.cudaGraphicsMapResources(1, &resource, nullptr) != 0) {
        print_error_where("Cuda GL map failed.");
    } else {
        void* q = nullptr;
        size_t bytes = 0;
        // CUDA reports the mapped size in bytes, and that size, not count x stride, is what gets
        // copied.
        if (dll_cudart.cudaGraphicsResourceGetMappedPointer(&q, &bytes, resource) != 0) {
            print_error_where("Cuda GL get mapped pointer failed.");
        } else if (dll_cudart.cudaMemcpy(p, q, bytes, CUDA_COPY_DEVICE_TO_DEVICE) != 0) {
            print_error_where("Cuda GL memcpy failed.");
        }
        // Reached after a failed pointer query or copy too, since the resource is still mapped
        // then and GL may not use the buffer until it is unmapped.
        if (dll_cudart.cudaGraphicsUnmapResources(1, &resource, nullptr) != 0)
            print_error_where("Cuda GL pointer unmap failed.");
    }
    dll_flex.NvFlexUnmap(device);
}

void c_flex_buffer_gl::release()
{
    // The library's and CUDA's registrations refer to the GL buffer, so both are undone before the
    // buffer itself is deleted at the end.
    if (device)
        dll_flex.NvFlexFreeBuffer(device);
    device = nullptr;
    if (registered)
        dll_flex.NvFlexUnregisterOGLBuffer(registered);
    registered = nullptr;
    if (resource && flex_cuda_bound())
        dll_cudart.cudaGraphicsUnregisterResource(resource);
    resource = nullptr;
    if (ssbo) {
        ssbo->delete_ogl();
        delete ssbo;
    }
    ssbo = nullptr;
}

// ------------------------------------------------------------ shapes

void flex_quat_from_angles(const FLOAT32 angles[3], FLOAT32 q[4])
{
    // The quaternion product qx * qy * qz of the three half-angle rotations, written out. Angles
    // (pi/2, 0, 0) give sx = cx = 0.7071 and the result (0.7071, 0, 0, 0.7071). Swapping the
    // factors would flip the signs of the mixed terms.
    const double sx = std::sin(angles[0] * 0.5), cx = std::cos(angles[0] * 0.5);
    const double sy = std::sin(angles[1] * 0.5), cy = std::cos(angles[1] * 0.5);
    const double sz = std::sin(angles[2] * 0.5), cz = std::cos(angles[2] * 0.5);
    q[0] = static_cast<FLOAT32>(sx * cy * cz + cx * sy * sz);
    q[1] = static_cast<FLOAT32>(cx * sy * cz - sx * cy * sz);
    q[2] = static_cast<FLOAT32>(cx * cy * sz + sx * sy * cz);
    q[3] = static_cast<FLOAT32>(cx * cy * cz - sx * sy * sz);
}

c_flex_collision_shapes::~c_flex_collision_shapes()
{
    release();
}

void c_flex_collision_shapes::alloc(NvFlexLibrary* library, UINT32 shape_capacity)
{
    if (shape_capacity == capacity && geometry)
        return;
    release();
    capacity = shape_capacity;
    if (capacity == 0)
        return;
    c_flex_buffer_cuda_host** all[4] = {&geometry, &positions, &rotations, &flags};
    // Four floats per shape for geometry, position and rotation, one 32-bit word for the flags.
    // The upload sizes in set_shapes repeat these strides and must change with them.
    const UINT32 strides[4] = {16, 16, 16, 4};
    for (INT32 i = 0; i < 4; ++i) {
        *all[i] = new c_flex_buffer_cuda_host();
        (*all[i])->alloc(library, capacity, strides[i]);
    }
}

void c_flex_collision_shapes::set_shapes(const flex_shape_record* records, UINT32 n)
{
    if (n > capacity)
        return;
    // Set before the host copies are checked. With n = 0 nothing is uploaded, and the next apply
    // passes a count of 0 to the solver.
    count = n;
    if (n == 0 || geometry == nullptr || geometry->host == nullptr || positions->host == nullptr ||
        rotations->host == nullptr || flags->host == nullptr)
        return;
    auto* g = reinterpret_cast<FLOAT32*>(geometry->host);
    auto* p = reinterpret_cast<FLOAT32*>(positions->host);
    auto* r = reinterpret_cast<FLOAT32*>(rotations->host);
    auto* f = reinterpret_cast<INT32*>(flags->host);
    for (UINT32 i = 0; i < n; ++i) {
        std::memcpy(&g[i * 4], records[i].geometry, 16);
        for (INT32 a = 0; a < 3; ++a)
            p[i * 4 + a] = records[i].position[a];
        p[i * 4 + 3] = 1.f;
        flex_quat_from_angles(records[i].angles, &r[i * 4]);
        // The type sits in the low bits under a fixed high part: a box, type 2, becomes
        // 0x7f000002.
        f[i] = records[i].type | 0x7f000000;
    }
    geometry->upload(n * 16);
    positions->upload(n * 16);
    rotations->upload(n * 16);
    flags->upload(n * 4);
}

void c_flex_collision_shapes::apply(NvFlexSolver* solver)
{
    // Testing geometry alone is enough for the four pointers, because alloc creates them together
    // and release deletes them together.
    if (solver == nullptr || geometry == nullptr)
        return;
    dll_flex.NvFlexSetShapes(solver, geometry->buffer, positions->buffer, rotations->buffer, positions->buffer,
                             rotations->buffer, flags->buffer, static_cast<int>(count));
}

void c_flex_collision_shapes::release()
{
    c_flex_buffer_cuda_host** all[4] = {&geometry, &positions, &rotations, &flags};
    for (c_flex_buffer_cuda_host** b : all) {
        // Deleting a null pointer does nothing, so this also works before the first alloc. The
        // buffer's destructor frees its library and host memory.
        delete *b;
        *b = nullptr;
    }
    capacity = 0;
    count = 0;
}
