#pragma once
// c_deformer: the base of every deformer kind. A deformer moves count xyz
// points (three packed floats each) from a source array into a destination
// array, which may be the same array. Its update (view thread, once a frame,
// from its node) prepares what apply reads and sets the ready flag; apply
// may then run on several worker threads at once over disjoint ranges, so
// it reads only members that update wrote and keeps per-point values local.
// Also the row helpers the kinds share for their parameter tables.
#include <cstddef>
#include <cstring>

#include "base/o_str.h"
#include "base/types.h"
#include "bdd/bdd_rows.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_deformer : public c_obj_ui {
public:
    // Ready clear, add-to-source set; the object is then switched off.
    explicit c_deformer(c_factory_base* factory);
    // Leaves the kept list of the node that holds it, so that no node
    // applies it once it is gone.
    ~c_deformer() override;
    // The abstract factory "deformer" (label "Deformer"), parent of every
    // kind's factory. Built on first use.
    static c_factory_base* get_factory();

    // Prepares apply and sets or clears the ready flag.
    void update() override = 0;
    // Moves count points of src into dst (the same array allowed); a count
    // below 1 writes nothing. The base moves nothing.
    virtual void apply(const FLOAT32* src, FLOAT32* dst, INT32 count);
    // False for a kind whose result depends on the whole array or on a step:
    // a node holding it runs the whole range on the calling thread.
    virtual bool splittable() const { return true; }
    // On the calling thread, just before apply's range is split over
    // workers: what a kind would otherwise make on first use in apply (a
    // module's data that changed since the update) is made here, so that
    // the workers only read it. The base makes nothing.
    virtual void before_split() {}
    // A deformer's file is written also when every value is at its start:
    // the node's file names it.
    bool save_when_empty() override { return true; }

    bool ready = false;         // set by update when the deformer acts this frame
    bool add_to_source = true;  // kinds that honour it add their move to the source point
};

// Same length and same bytes.
inline bool def_same_text(const o_str& a, const o_str& b)
{
    return a.len == b.len && std::memcmp(a.c_str(), b.c_str(), static_cast<size_t>(a.len)) == 0;
}

// A module a deformer follows by name: a link to it, read at each use (its
// update and its apply alike), so that one destroyed meanwhile (between the
// node's update and a layer's apply, by a hook replacing it) reads null and
// is never touched. View thread (apply's workers read it while the view
// thread waits on them).
struct def_followed {
    c_obj_link<c_obj_ui> link;

    void set(c_obj_ui* o) { link = o; }
    // The object, null when none or once it was destroyed.
    c_obj_ui* live() const { return link.get(); }
    // Live, still in the tree and bearing the name (same length and bytes).
    bool still(const o_str& name) const
    {
        const c_obj_ui* obj = live();
        return obj != nullptr && obj->_root != nullptr && def_same_text(obj->_name_symbo, name);
    }
};

// The axes of a deformer: 0 X, 1 Y, 2 Z.
inline const char* const def_axe_labels[] = {"X", "Y", "Z", nullptr};

// The cyclic pair of an axis: X (Y, Z), Y (Z, X), Z (X, Y). False (the pair
// untouched) for a value that is not an axis.
inline bool def_cyclic_pair(INT32 axe, INT32& u, INT32& v)
{
    if (axe < 0 || axe > 2)
        return false;
    u = (axe + 1) % 3;
    v = (axe + 2) % 3;
    return true;
}
// The pair of the mapping kinds: X (Z, Y), Y (Z, X), Z (X, Y). False (the
// pair untouched) for a value that is not an axis.
inline bool def_axis_pair(INT32 axe, INT32& u, INT32& v)
{
    static const INT32 pairs[3][2] = {{2, 1}, {2, 0}, {0, 1}};
    if (axe < 0 || axe > 2)
        return false;
    u = pairs[axe][0];
    v = pairs[axe][1];
    return true;
}

// dst takes count points of src (nothing when they are the same array).
inline void def_copy_points(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (count > 0 && src != dst)
        std::memmove(dst, src, sizeof(FLOAT32) * 3 * static_cast<size_t>(count));
}

// A row's value for bdd_rows::bind: the storage checked against its type;
// the active flag is the object's byte; a group title has none.
namespace def_rows {
template <INT32 T, class V>
void* value(V* storage)
{
    return bdd_rows::value_of<T>(storage);
}
template <INT32 T>
void* value(UINT8* storage)
{
    static_assert(T == param_type::Bool, "a byte holds a switch");
    return storage;
}
template <INT32 T>
void* value(std::nullptr_t)
{
    return nullptr;
}
}  // namespace def_rows
#define DEF_ROW_VALUE(storage, type, ...) def_rows::value<param_type::type>(storage),
