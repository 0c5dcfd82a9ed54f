#pragma once
// c_params: the parameter array of an object of the tree. Element 0 is the
// header parameter, which names the object and lets every parameter of the
// array find its owner; elements 1 .. nb are the parameters, built from the
// class's run-time descriptions. Also the process-wide map of script
// references to parameters, and the flat value block that carries values to
// a peer. View thread only.
#include <unordered_map>
#include <vector>

#include "base/types.h"

class c_obj_ui;
class c_param;

class c_params {
public:
    c_param* data = nullptr;  // header, then nb parameters; null when empty
    INT32 nb = 0;             // parameters after the header, as allocated
    INT32 nb_used = 0;        // parameters in use

    c_params() = default;
    ~c_params();
    c_params(const c_params&) = delete;
    c_params& operator=(const c_params&) = delete;

    // Allocates and fills the array from the owner's class (once per object).
    void init_for_obj(c_obj_ui* owner, INT32 nb);
    // Allocates nb + 1 empty parameters and sets both counts.
    void alloc_param(INT32 nb);
    // Sets nb_used and records it in the header's extra block.
    void set_param_nb(INT32 n);

    // Exchanges the parameters at two positions (1 .. nb).
    void swap_param(INT32 a, INT32 b);
    // Exchanges only the open bits of two positions.
    void swap_param_expand(INT32 a, INT32 b);

    c_param* get_header() const { return data; }
    // The parameter at position i + 1; callers pass a valid index.
    c_param* get_param(INT32 i) const;
    // 0-based index of a parameter after the header, or -1.
    INT32 get_index(const c_param* param) const;
    // 0-based index of the first parameter of that name (no case), or -1.
    INT32 get_index_by_name(C_PCHAR name) const;
    c_param* get_param_by_name(C_PCHAR name) const;
    // Whether param is one of this array's parameters and has that name (no
    // case; text of length bytes): the check of a remembered lookup.
    bool holds_named(const c_param* param, C_PCHAR name, size_t length) const;

    // Copies the values of positions i + 1 .. i + n (n < 0: nb) from an array
    // of the same class; locked parameters are left alone.
    void cpy_values_from(const c_params& source, INT32 i, INT32 n);
    // The same with n = nb - i - k.
    void cpy_values_from_skip(const c_params& source, INT32 i, INT32 k);

    // Drops the script references into the array, then frees it.
    void release();
};

// Parameters exchanged in one flat value block.
constexpr INT32 PARAMS_MEM_NB = 165;

// Sets parameters 1 .. count (at most nb) from a flat value block of size
// bytes; gives the position after the last value read. Stops, with a message,
// at a value that the block doesn't hold whole.
const UINT8* read_from_mem(c_params& params, const UINT8* cursor, INT64 size, INT32 count = PARAMS_MEM_NB);
// Writes parameters 1 .. count (at most nb) into a flat value block of
// capacity bytes; gives the position after the last value written. Stops,
// with a message, at a value that doesn't fit.
UINT8* write_to_mem(const c_params& params, UINT8* cursor, INT64 capacity, INT32 count = PARAMS_MEM_NB);

// Script references: parameter to its reference number, and the table that
// the references' low 24 bits minus one index (positions are never reused).
extern std::unordered_map<const c_param*, UINT32> map_ref_params;
extern std::vector<c_param*> param_ref_table;
