// The pool of pixel buffer objects.
#include "gol/core/pbo_pool.h"

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

namespace GOL {

// Streams pixels to and from GL through numbered buffer slots kept in parallel arrays. pbo_check
// decides whether the pool may be used and pbo_alloc_buf fills it; a user then goes through
// pbo_alloc, bind, map, unmap, unbind and pbo_dealloc. The map, unmap and data calls take no slot:
// they act on whatever the target has bound, so the bind must come first. The pool remembers the
// name bound on each of the two targets to skip repeated binds, and a change to slot sizes is
// followed by pbo_memory_mb to refresh the totals.
bool pbo_use_several = true;
INT32 pbo_free_nb = 0;
bool pbo_free_dealloc = false;
double pbo_size_used = 0;

namespace {

// Length of the three arrays below, which share the slot number as index. It stays 0 while the
// arrays are null or hold no generated names.
UINT32 slot_nb = 0;
GLuint* names = nullptr;
UINT8* free_flags = nullptr;
INT32* sizes = nullptr;
// Names last bound through bind_name, 0 for none. A bind made on these targets by other means is
// not seen here.
GLuint bound_unpack = 0;
GLuint bound_pack = 0;
UINT32 total_bytes = 0;

const char* const TAG_ARRAYS = "GOL::pbo_deinit";

bool usable(C_PCHAR function)
{
    if (b_pbo_can)
        return true;
    debug_break("%s() when b_pbo_can is false", function);
    return false;
}

bool in_pool(INT32 slot)
{
    // In an empty pool no slot passes, which also keeps the null arrays from being indexed.
    return slot >= 0 && static_cast<UINT32>(slot) < slot_nb;
}

GLenum target_of(bool write)
{
    // The direction is the CPU's: what it writes, GL unpacks into a texture; what GL packs, it
    // reads.
    return write ? GL_PIXEL_UNPACK_BUFFER : GL_PIXEL_PACK_BUFFER;
}

// A name that GL no longer has is not bound any more.
void forget_bound(GLuint name)
{
    if (name == 0)
        return;
    // GL may hand a deleted name out again; a stale record would then make bind_name skip a bind
    // that is needed.
    if (bound_unpack == name)
        bound_unpack = 0;
    if (bound_pack == name)
        bound_pack = 0;
}

void bind_name(GLuint name, bool write)
{
    GLuint& bound = write ? bound_unpack : bound_pack;
    if (bound == name)
        return;
    check_point(write ? "before bind_buffer GL_PIXEL_UNPACK_BUFFER" : "before bind_buffer GL_PIXEL_PACK_BUFFER");
    qgl::glBindBuffer(target_of(write), name);
    bound = name;
    check_point(write ? "after bind_buffer GL_PIXEL_UNPACK_BUFFER" : "after bind_buffer GL_PIXEL_PACK_BUFFER");
}

}  // namespace

void pbo_free_arrays()
{
    mem::free(names, TAG_ARRAYS);
    mem::free(free_flags, TAG_ARRAYS);
    mem::free(sizes, TAG_ARRAYS);
    names = nullptr;
    free_flags = nullptr;
    sizes = nullptr;
    // Must be 0 before pbo_memory_mb runs, as its loop would otherwise read the null sizes; with 0
    // it simply clears the totals.
    slot_nb = 0;
    pbo_free_nb = 0;
    pbo_memory_mb();
}

void pbo_check()
{
    b_pbo_can = need_version_or_ext(2, 1, "GL_ARB_pixel_buffer_object", "GL_NV_pixel_buffer_object");
    pbo_free_arrays();
}

INT32 pbo_alloc_buf(INT32 n)
{
    if (!b_pbo_can) {
        pbo_free_nb = (INT32)slot_nb;
        return (INT32)slot_nb;
    }
    pbo_free_arrays();

    // A count of 0 or less gets no arrays, as an allocation of nothing fails.
    if (n > 0) {
        names = static_cast<GLuint*>(mem::malloc((UINT64)n * 4, "MALLOC"));
        free_flags = static_cast<UINT8*>(mem::malloc((UINT64)n, "MALLOC"));
        sizes = static_cast<INT32*>(mem::malloc((UINT64)n * 4, "MALLOC"));
    }
    // Also reached for n of 0 or less. Turning b_pbo_can off makes later pool calls stop at
    // usable().
    if (names == nullptr || free_flags == nullptr || sizes == nullptr) {
        debug_break("can't allocate pbo data needed, will not disbled pbo for this run");
        pbo_free_arrays();
        b_pbo_can = false;
        return 0;
    }
    mem::zero(names, (UINT64)n * 4);
    mem::zero(free_flags, (UINT64)n);
    mem::zero(sizes, (UINT64)n * 4);
    // Errors left by earlier calls are not this allocation's: they are
    // reported by the checking point when error checking is on, and
    // dropped otherwise, so that only glGenBuffers' own answer is judged.
    if (!check_point("cleaning error before pbo gen buffer"))
        for (int i = 0; i < 16 && qgl::glGetError() != GL_NO_ERROR; i++) {
        }

    gen_buffers(n, names);
    GLenum error = qgl::glGetError();
    if (error != GL_NO_ERROR) {
        check_error(error, "GOL::pbo_alloc_buf");
        debug_break("OGL Can't allocate the PBO buffers");
        print_gl_error("OGL Can't allocate the PBO buffers");
    } else {
        // Set only on success: after a failed generation the count is still 0, so in_pool refuses
        // each slot although the arrays exist.
        slot_nb = (UINT32)n;
        for (INT32 i = 0; i < n; i++)
            free_flags[i] = 1;
        print_gl("OGL %d PBO buffers allocated", n);
    }
    pbo_free_nb = (INT32)slot_nb;
    return (INT32)slot_nb;
}

INT32 pbo_alloc(INT32 slot, INT32 size, bool write)
{
    if (!usable("GOL::pbo_alloc"))
        return -1;
    if (slot < 0) {
        slot = 0;
        // With several slots off, a negative request gets slot 0 and its free flag is left alone,
        // since it is shared. With it on, the lowest free slot is taken: flags 0, 0, 1, 1 give
        // slot 2.
        if (pbo_use_several) {
            slot = -1;
            for (UINT32 i = 0; i < slot_nb; i++)
                if (free_flags[i] != 0) {
                    slot = (INT32)i;
                    break;
                }
            if (slot < 0) {
                print_gl_error("PBO no more, can't alloc()");
                return -1;
            }
            free_flags[slot] = 0;
            pbo_free_nb--;
        }
    }
    // A slot that the pool does not hold (also slot 0 before the pool is
    // allocated) is refused like an exhausted pool.
    if (!in_pool(slot)) {
        print_gl_error("PBO no more, can't alloc()");
        return -1;
    }

    // In this mode a slot given back loses its buffer, so a name is generated again on the next
    // use.
    if (pbo_free_dealloc && names[slot] == 0) {
        check_point("cleaning error before pbo gen buffer");
        gen_buffer(&names[slot]);
        check_point("GOL::pbo_alloc");
    }

    // Storage only grows: a slot of 4096 bytes serves a request for 1024 as it is, while one for
    // 8192 gets a new data store.
    if (sizes[slot] < size) {
        pbo_do_bind(slot, write);
        pbo_do_data(size, write);
        sizes[slot] = size;
        print_gl("OGL PBO %s buffers( %d ) %d bytes allocated", write ? "write" : "read", slot, size);
        // While an unpack or pack buffer is bound, GL reads pixel pointers as offsets into it, so
        // none is left bound here. Users bind the slot again before mapping.
        pbo_do_unbind(write);
        pbo_memory_mb();
    }
    return slot;
}

void pbo_dealloc(INT32 slot)
{
    if (!usable("GOL::pbo_dealloc"))
        return;
    // Slot 0 is the shared slot unless the pool hands out several: it is
    // then taken like any other and given back like any other.
    if (slot < (pbo_use_several ? 0 : 1))
        return;
    if (!in_pool(slot)) {
        print_gl_error("%s() slot %d outside the pool of %u slots", "GOL::pbo_dealloc", slot, slot_nb);
        return;
    }
    // A second give-back stops here, or pbo_free_nb would count the slot twice.
    if (free_flags[slot] != 0)
        return;
    if (pbo_free_dealloc) {
        if (names[slot] != 0) {
            // Done while the array still holds the name to compare with.
            forget_bound(names[slot]);
            delete_buffer(&names[slot]);
        }
        // The storage went with the buffer; size 0 makes the next pbo_alloc of a positive size
        // allocate anew. Without pbo_free_dealloc, name and size are kept for reuse.
        sizes[slot] = 0;
        pbo_memory_mb();
    }
    free_flags[slot] = 1;
    pbo_free_nb++;
}

void pbo_do_bind(INT32 slot, bool write)
{
    if (!usable("GOL::pbo_do_bind"))
        return;
    if (!in_pool(slot)) {
        print_gl_error("%s() slot %d outside the pool of %u slots", "GOL::pbo_do_bind", slot, slot_nb);
        return;
    }
    bind_name(names[slot], write);
}

void pbo_do_unbind(bool write)
{
    if (!usable("GOL::pbo_do_bind"))
        return;
    bind_name(0, write);
}

void pbo_do_data(INT32 size, bool write)
{
    if (!usable("GOL::pbo_do_data"))
        return;
    // No data is passed, so the new store's contents are undefined until written.
    qgl::glBufferData(target_of(write), size, nullptr, write ? GL_DYNAMIC_DRAW : GL_DYNAMIC_READ);
    check_point("after glBufferData");
}

void* pbo_do_map(bool write)
{
    if (!usable("GOL::pbo_do_map"))
        return nullptr;
    check_point("before glMapBuffer");
    void* p = qgl::glMapBuffer(target_of(write), write ? GL_WRITE_ONLY : GL_READ_ONLY);
    check_point("after glMapBuffer");
    return p;
}

void* pbo_do_map_range(INT32 size)
{
    if (!usable("GOL::pbo_do_map_range"))
        return nullptr;
    check_point("before glMapBufferRange");
    // Maps from offset 0, so size must fit the bound store. Unsynchronised means GL does not wait
    // for pending commands that still use the range; the caller must know they are done. Old
    // contents are lost.
    void* p = qgl::glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, size,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    check_point("after glMapBufferRange");
    return p;
}

void pbo_do_unmap(bool write)
{
    if (!usable("GOL::pbo_do_unmap"))
        return;
    check_point("before glUnmapBuffer");
    // GL_FALSE means the contents are undefined; it is only logged, and the user has to fill the
    // buffer again.
    if (!qgl::glUnmapBuffer(target_of(write)))
        print_gl_error("%s() the data store contents have become corrupt during the time the data store was mapped",
                       "GOL::pbo_do_unmap");
    check_point("after glUnmapBuffer");
}

double pbo_memory_mb()
{
    UINT32 sum = 0;
    for (UINT32 i = 0; i < slot_nb; i++)
        sum += (UINT32)sizes[i];
    total_bytes = sum;
    // Bytes to MiB: two slots of 524288 bytes give 1.0.
    pbo_size_used = sum / 1048576.0;
    memory_used_pbo_MiB = pbo_size_used;
    return pbo_size_used;
}

void pbo_deinit()
{
    if (!b_pbo_can)
        return;
    if (!pbo_free_dealloc) {
        if (slot_nb > 0) {
            qgl::glDeleteBuffers((GLsizei)slot_nb, names);
            // The names go to glDeleteBuffers in one call, so the layer's buffer count is lowered
            // here by the same number.
            buffer_nb_current -= (INT32)slot_nb;
            for (UINT32 i = 0; i < slot_nb; i++) {
                forget_bound(names[i]);
                names[i] = 0;
            }
        }
    } else {
        for (UINT32 i = 0; i < slot_nb; i++)
            pbo_dealloc((INT32)i);
    }
    pbo_free_arrays();
}

UINT32 pbo_slot_nb()
{
    return slot_nb;
}

UINT32 pbo_slot_name(INT32 slot)
{
    return in_pool(slot) ? names[slot] : 0;
}

INT32 pbo_slot_size(INT32 slot)
{
    return in_pool(slot) ? sizes[slot] : 0;
}

bool pbo_slot_free(INT32 slot)
{
    return in_pool(slot) && free_flags[slot] != 0;
}

UINT32 pbo_bound_name(bool write)
{
    // Answers from the pool's own record, without asking GL.
    return write ? bound_unpack : bound_pack;
}

UINT32 pbo_total_bytes()
{
    // The sum as of the last pbo_memory_mb call.
    return total_bytes;
}

}  // namespace GOL
