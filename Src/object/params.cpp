// c_params: the parameter array of an object (header parameter, then the
// parameters from the class's descriptions), the map of script references to
// parameters and the flat value block. View thread only.
#include "object/params.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/box.h"
#include "base/print.h"
#include "base/spy.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"

// Builds and maintains one object's array of parameters: allocation and filling from the class's
// descriptions, lookups by address or name, swaps, value copies between arrays, and transfer to
// and from a flat block of bytes. Element 0 is the header, so the 0-based index i that the lookups
// use lives in data[i + 1], while the swaps take array positions directly. The two globals tie
// script references to element addresses, which is why swap_param leaves reference marks in place
// and release() clears the references before it frees the array.
std::unordered_map<const c_param*, UINT32> map_ref_params;
std::vector<c_param*> param_ref_table;

namespace {

constexpr UINT32 RANGE_COLOR_PARAMS = 0xFF40A0FF;

// The position shares the flags word with other bits, so it is capped: positions from
// PARAM_POS_MAX up all store the same value and can't be told apart by these bits.
UINT32 position_bits(INT32 position)
{
    return position >= static_cast<INT32>(PARAM_POS_MAX) ? PARAM_POS_MAX : static_cast<UINT32>(position);
}

// The class's description for a position (1 .. nb) of the object's array, or
// null when the class has none.
c_param_data* class_data_at(const c_obj_ui* owner, INT32 position)
{
    if (owner == nullptr || owner->_factory == nullptr || position < 1)
        return nullptr;
    const auto& table = owner->_factory->param_data;
    // Positions start at 1 and the table at 0: with 3 descriptions, position 3 gives table[2] and
    // position 4 gives null.
    if (static_cast<size_t>(position) > table.size())
        return nullptr;
    return table[static_cast<size_t>(position - 1)];
}

bool name_equal_no_case(const o_str& name, C_PCHAR text, size_t length)
{
    // Comparing lengths first keeps the loop inside both texts. Only A to Z are folded; other
    // bytes must match exactly.
    if (static_cast<size_t>(name.len) != length)
        return false;
    const char* a = name.c_str();
    for (size_t i = 0; i < length; i++) {
        char ca = a[i], cb = text[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

// Bytes of one value in the flat block; 0 for kinds without a memory form.
INT64 mem_size_of(const c_param& param)
{
    // The room checks in read_from_mem and write_to_mem rely on these sizes, so they must agree
    // with what the parameter's own read and write methods consume. A size of 0 passes the check
    // even at the very end of a block.
    switch (param.get_kind()) {
    case param_kind::Bool:
    case param_kind::Int32:
    case param_kind::UInt32:
    case param_kind::Fp32:
        return 4;
    case param_kind::Double:
        return 8;
    default:
        return 0;
    }
}

}  // namespace

c_params::~c_params()
{
    release();
}

void c_params::alloc_param(INT32 n)
{
    if (data) {
        print_error("%s() params already aloocated", "c_params::alloc_param");
        // The new array takes the old one's place: the old one is released.
        release();
    }
    // One element more than n, for the header, so n = 0 still gives a one-element array. The
    // nothrow form turns a failed allocation into a null data, which init_for_obj tests after the
    // call.
    data = new (std::nothrow) c_param[static_cast<size_t>(n) + 1];
    if (data == nullptr) {
        print_error_box("%s() can't alloc %d c_param", "c_params::alloc_param", n);
        nb = 0;
        nb_used = 0;
        return;
    }
    nb = n;
    nb_used = n;
}

void c_params::init_for_obj(c_obj_ui* owner, INT32 n)
{
    if (n < 0) {
        print_error("%s() we pass a negative or null nb of params.", "c_params::init_for_obj");
        return;
    }
    PUSH_RANGE_DIRECT("init_for_obj", RANGE_COLOR_PARAMS);
    alloc_param(n);
    if (data == nullptr) {
        print_error("this should not happen");
        POP_RANGE_DIRECT();
        return;
    }

    c_param& header = data[0];
    header.flags &= ~PARAM_POS_MASK;
    c_param_more* more = header.get_more();
    if (more) {
        more->link = data + 1;
        // Only the count bits are replaced; the other bits of link_count keep their value.
        more->link_count = (more->link_count & ~PARAM_LINK_COUNT_MASK) | (static_cast<UINT32>(nb) & PARAM_LINK_COUNT_MASK);
        more->obj_id = owner ? (owner->_id & OBJ_INDEX_MASK) : 0;
    }
    c_param::flip_expand_all(&header);

    for (INT32 j = 1; j <= nb; j++) {
        c_param& param = data[j];
        param.flags = (param.flags & ~PARAM_POS_MASK) | position_bits(j);
        if (param.data)
            print_error("in c_param data already set");
        // Positions beyond the class's table get a null description and skip the group and lock
        // steps below.
        param.data = class_data_at(owner, j);
        if (param.data == nullptr)
            continue;
        const UINT32 type = param.data->type & PARAM_TYPE_MASK;
        if (type == param_type::Group || type == param_type::Group_closed) {
            // For a group, def holds the number of parameters that follow it as members. A group
            // at j = 2 with m = 3 covers positions 3 to 5, so k = 5 is its last member.
            const INT32 m = static_cast<INT32>(param.data->def);
            if (m > 0) {
                const INT32 k = j + m;
                // The group itself ends its level when nothing follows its members there: either
                // they reach the end of the array, or an enclosing group that came earlier in the
                // loop already marked k as its own end. Testing k >= nb first keeps data[k] from
                // being read past the array.
                if (k >= nb || (data[k].flags & PARAM_LEVEL_END))
                    param.flags |= PARAM_LEVEL_END;
                if (k <= nb)
                    data[k].flags |= PARAM_LEVEL_END;
                if (type == param_type::Group)
                    param.flags |= PARAM_OPEN;
                else
                    param.flags &= ~PARAM_OPEN;
            }
        }
        if (param.data->type & PARAM_TYPE_LOCKED)
            param.flags |= PARAM_LOCKED;
    }
    // The last parameter closes the outermost level, whether or not a group ends there.
    if (nb > 0)
        data[nb].flags |= PARAM_LEVEL_END;
    POP_RANGE_DIRECT();
}

void c_params::set_param_nb(INT32 n)
{
    if (data == nullptr)
        return;
    // Only the count in use changes: the array isn't resized, and lookups, copies and release()
    // still run over nb. n isn't compared with nb, so the caller must keep it in range.
    nb_used = n;
    c_param_more* more = data[0].get_more();
    if (more == nullptr)
        return;
    more->link = data + 1;
    more->link_count = (more->link_count & ~PARAM_LINK_COUNT_MASK) | (static_cast<UINT32>(n) & PARAM_LINK_COUNT_MASK);
}

void c_params::swap_param(INT32 a, INT32 b)
{
    if (a == 0 || b == 0) {
        print_error("%s() can't swap param with index 0, this is a header", "c_params::swap_param");
        return;
    }
    if (data == nullptr || a < 0 || b < 0 || a > nb || b > nb) {
        print_error("%s() index %d or %d out of range 1..%d", "c_params::swap_param", a, b, nb);
        return;
    }
    c_param& pa = data[a];
    c_param& pb = data[b];
    // Flags and descriptions are read from both sides before anything is written, since each side
    // is rebuilt from the other's old state.
    const UINT32 flags_a = pa.flags;
    const UINT32 flags_b = pb.flags;
    c_param_data* data_a = pa.data;
    c_param_data* data_b = pb.data;
    const bool own_a = (flags_a & PARAM_OWN_DATA) != 0;
    const bool own_b = (flags_b & PARAM_OWN_DATA) != 0;

    std::swap(pa.value, pb.value);
    // A script reference names a place of the array (the map is keyed by the
    // parameter's address): its mark stays there, as the level end, so that
    // the release finds every referenced place.
    constexpr UINT32 kept = PARAM_LEVEL_END | PARAM_REFERENCED;
    pa.flags = (flags_b & ~kept) | (flags_a & kept);
    pb.flags = (flags_a & ~kept) | (flags_b & kept);
    // The flags just exchanged brought the other side's position with them, so each element gets
    // its own position back.
    pa.flags = (pa.flags & ~PARAM_POS_MASK) | position_bits(a);
    pb.flags = (pb.flags & ~PARAM_POS_MASK) | position_bits(b);

    // Descriptions stay with their positions; own descriptions travel.
    const c_obj_ui* owner = data[0].get_obj();
    // An element that owns its description gives it away, so its place needs the class's
    // description again. If a = 2 owns one and b = 5 doesn't, position 5 receives the owned
    // description and position 2 falls back to the class's second one.
    c_param_data* class_a = own_a ? class_data_at(owner, a) : data_a;
    c_param_data* class_b = own_b ? class_data_at(owner, b) : data_b;
    pa.data = own_b ? data_b : class_a;
    pb.data = own_a ? data_a : class_b;

    // The extra blocks travel with the values, and each must then be told which element now holds
    // it.
    std::swap(pa.more, pb.more);
    if (pa.more)
        pa.more->set_row(&pa);
    if (pb.more)
        pb.more->set_row(&pb);
}

void c_params::swap_param_expand(INT32 a, INT32 b)
{
    if (a == 0 || b == 0) {
        print_error("%s() can't swap param with index 0, this is a header", "c_params::swap_param_expand");
        return;
    }
    if (data == nullptr || a < 0 || b < 0 || a > nb || b > nb) {
        print_error("%s() index %d or %d out of range 1..%d", "c_params::swap_param_expand", a, b, nb);
        return;
    }
    // Values, descriptions and the remaining flags stay where they are.
    const UINT32 open_a = data[a].flags & PARAM_OPEN;
    const UINT32 open_b = data[b].flags & PARAM_OPEN;
    data[a].flags = (data[a].flags & ~PARAM_OPEN) | open_b;
    data[b].flags = (data[b].flags & ~PARAM_OPEN) | open_a;
}

c_param* c_params::get_param(INT32 i) const
{
    return data + i + 1;
}

INT32 c_params::get_index(const c_param* param) const
{
    if (data == nullptr || param == nullptr)
        return -1;
    // The header and addresses outside the array give -1. The address of data[3] gives 2.
    if (param < data + 1 || param > data + nb)
        return -1;
    return static_cast<INT32>(param - data) - 1;
}

INT32 c_params::get_index_by_name(C_PCHAR name) const
{
    if (data == nullptr || name == nullptr)
        return -1;
    const size_t length = std::strlen(name);
    for (INT32 i = 1; i <= nb; i++) {
        const c_param_data* description = data[i].data;
        if (description && name_equal_no_case(description->name, name, length))
            return i - 1;
    }
    return -1;
}

bool c_params::holds_named(const c_param* param, C_PCHAR name, size_t length) const
{
    // The range test comes before param is dereferenced, so a remembered pointer that no longer
    // lies in this array is rejected by its address alone.
    if (data == nullptr || param == nullptr || name == nullptr || param < data + 1 || param > data + nb)
        return false;
    return param->data && name_equal_no_case(param->data->name, name, length);
}

c_param* c_params::get_param_by_name(C_PCHAR name) const
{
    const INT32 index = get_index_by_name(name);
    return index < 0 ? nullptr : data + index + 1;
}

void c_params::cpy_values_from(const c_params& source, INT32 i, INT32 n)
{
    if (data == nullptr || source.data == nullptr)
        return;
    if (n < 0)
        n = nb;
    // Positions past the end of either array are not copied.
    const INT32 last = std::min(i + n, std::min(nb, source.nb));
    for (INT32 p = std::max(i + 1, 1); p <= last; p++) {
        c_param& destination = data[p];
        // A destination without storage or with a lock is skipped, and the source's position
        // advances with it, so later values still line up.
        if (destination.storage() == nullptr || destination.is_locked())
            continue;
        destination.cpy_value_from_param_type_same(&source.data[p]);
    }
}

void c_params::cpy_values_from_skip(const c_params& source, INT32 i, INT32 k)
{
    // Leaves out the first i and the last k parameters: with nb = 10, i = 2 and k = 3, n is 5 and
    // positions 3 to 7 are copied.
    cpy_values_from(source, i, nb - i - k);
}

const UINT8* read_from_mem(c_params& params, const UINT8* cursor, INT64 size, INT32 count)
{
    if (params.data == nullptr || cursor == nullptr)
        return cursor;
    // A negative size counts as an empty block.
    const UINT8* end = cursor + (size > 0 ? size : 0);
    const INT32 last = std::min(count, params.nb);
    for (INT32 p = 1; p <= last; p++) {
        c_param& param = params.data[p];
        if (param.storage() == nullptr)
            continue;
        const INT64 need = mem_size_of(param);
        // The check precedes the read, so the returned cursor points at the value that didn't fit,
        // and the parameters set before it keep their new values.
        if (end - cursor < need) {
            print_error("%s() block too short for param %s", "read_from_mem", param.get_name());
            return cursor;
        }
        cursor = param.read_from_mem(cursor);
    }
    return cursor;
}

UINT8* write_to_mem(const c_params& params, UINT8* cursor, INT64 capacity, INT32 count)
{
    if (params.data == nullptr || cursor == nullptr)
        return cursor;
    const UINT8* end = cursor + (capacity > 0 ? capacity : 0);
    const INT32 last = std::min(count, params.nb);
    for (INT32 p = 1; p <= last; p++) {
        const c_param& param = params.data[p];
        // Parameters without storage take no bytes, here as in read_from_mem, so both sides must
        // agree on which ones have storage for the block to line up.
        if (param.storage() == nullptr)
            continue;
        const INT64 need = mem_size_of(param);
        if (end - cursor < need) {
            print_error("%s() no room left for param %s", "write_to_mem", param.get_name());
            return cursor;
        }
        cursor = param.write_to_mem(cursor);
    }
    return cursor;
}

void c_params::release()
{
    if (data) {
        for (INT32 p = 1; p <= nb; p++) {
            c_param& param = data[p];
            if (!(param.flags & PARAM_REFERENCED))
                continue;
            // The map is keyed by element address. An entry left behind would outlive the array
            // and could match an unrelated parameter allocated later at the same address.
            auto found = map_ref_params.find(&param);
            if (found == map_ref_params.end()) {
                print_error("%s() don't find the param in map_ref_params", "c_obj_ui::remove_param_ref");
                continue;
            }
            // The low 24 bits hold the table index plus one: 5 means slot 4. A 0 wraps to the
            // largest UINT32 and fails the size test below. This is read before the erase, which
            // invalidates found.
            const UINT32 position = (found->second & 0xFFFFFF) - 1;
            param.flags &= ~PARAM_REFERENCED;
            map_ref_params.erase(found);
            // The slot is emptied, not removed, so the numbers of other references keep their
            // meaning.
            if (position < param_ref_table.size())
                param_ref_table[position] = nullptr;
        }
        delete[] data;
    }
    // With data null and the counts at 0, a second call, such as the destructor's, does nothing.
    data = nullptr;
    nb = 0;
    nb_used = 0;
}
