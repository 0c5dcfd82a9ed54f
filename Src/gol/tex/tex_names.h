#pragma once
// The texture tables: one process-wide table per dimension (1D, 2D, 3D) of
// c_tex_info records. A record holds the GL texture name of a slot and what
// was last uploaded into it (size, internal format, channel count, component
// type, byte size), plus the objects that share the texture with another API
// and must be told before its storage is re-specified. A 2D or 3D slot index
// is an index of the 2D or 3D image bank; each table has one spare last slot
// that takes any index out of range. Each table also carries the filtering
// state of its dimension, bound to the GL preferences and refreshed at every
// frame start. View thread only, with the GL context current; no lock.
#include <unordered_map>

#include "base/types.h"
#include "gol/core/gol_texture.h"
#include "object/obj.h"

class c_obj_ui;

class c_tex_info : public c_obj {
public:
    // Internal type of a record that received nothing yet.
    static constexpr INT32 TYPE_NONE = 9;

    c_tex_info() = default;
    // Deletes the GL name.
    ~c_tex_info() override;
    c_tex_info(const c_tex_info&) = delete;
    c_tex_info& operator=(const c_tex_info&) = delete;

    // Stores a GL name; refused ("but name already defined") when the record
    // has one. True when stored.
    bool set_name_gl(UINT32 gl_name);
    // glDeleteTextures of the name when it is not 0; the name becomes 0.
    void delete_name_gl();
    // The internal format and its channel count.
    void set_format(UINT32 format);

    // The users map: add raises a user's count (1 for a new user); remove
    // lowers it (refused for an unknown user or a count of 0 or less; an
    // entry at 0 stays); erase drops the entry whatever its count.
    void add_user(c_obj_ui* user);
    void remove_user(c_obj_ui* user);
    void erase_user(c_obj_ui* user);
    // The count of a user; 0 when it is not in the map.
    INT32 get_user_count(c_obj_ui* user) const;
    // Calls release_texture(null, index) on every user whose count is above
    // 0; the number of users told.
    INT32 notify_users(INT32 index);

    UINT32 name = 0;
    INT32 channel_nb = 4;
    UINT32 internal_format = 0;
    INT32 internal_type = TYPE_NONE;
    INT64 byte_size = 0;
    std::unordered_map<c_obj_ui*, INT32> users;
};

class c_tex_info_1d : public c_tex_info {
public:
    void set_format(INT32 new_width, UINT32 format, INT32 type, INT64 size);
    using c_tex_info::set_format;

    INT32 reserved_1d = 0;
    INT32 width = 0;
};

class c_tex_info_2d : public c_tex_info_1d {
public:
    void set_format(INT32 new_width, INT32 new_height, UINT32 format, INT32 type, INT64 size);
    using c_tex_info::set_format;
    // A copy from the frame buffer gave the texture this size and internal
    // format: recorded so (its type kept), its bytes out of the memory total.
    void set_grabbed(INT32 new_width, INT32 new_height, UINT32 format);

    INT32 reserved_2d = 0;
    INT32 height = 0;
};

class c_tex_info_3d : public c_tex_info_2d {
public:
    void set_format(INT32 new_width, INT32 new_height, INT32 new_depth, UINT32 format, INT32 type, INT64 size);
    using c_tex_info::set_format;

    INT32 reserved_3d = 0;
    INT32 depth = 0;
};

namespace GOL {

// The six filters the minification and magnification preferences index:
// NEAREST, LINEAR, NEAREST_MIPMAP_NEAREST, LINEAR_MIPMAP_NEAREST,
// NEAREST_MIPMAP_LINEAR, LINEAR_MIPMAP_LINEAR.
constexpr INT32 FILTER_NB = 6;
extern const UINT32 filter_table[FILTER_NB];
// The entry of an index; GL_LINEAR for an index outside the table.
UINT32 filter_from_index(INT64 index);

// Texture memory: total bytes of every table, and its display value in MiB
// (memory_used_texture_MiB).
extern INT64 texture_memory_total;
// Adds (new - previous) to the total and refreshes memory_used_texture_MiB.
void texture_memory_move(INT64 previous, INT64 next);

}  // namespace GOL

typedef void (*tex_min_mag_fn)(INT32 minification, INT32 magnification);

// The table and filtering state of one dimension (static, one set per
// dimension).
template <class INFO, tex_min_mag_fn MIN_MAG>
class c_texnd_base {
public:
    // A table of count + 1 records, each with a GL name (one glGenTextures of
    // count + 1 names); current index -3. A previous table is released first
    // (its records delete their names and leave the memory total).
    static void alloc(INT32 new_count);
    // Destroys the table (each record deleting its name); count 0.
    static void release();
    // The slot uploads and queries work on: the current index when
    // 0 <= index < count, else count (the spare slot). Null without a table.
    static INFO* get_cur();
    static INT32 get_cur_index();
    // The record of an index (the spare slot for an index out of range).
    static INFO* get(INT32 index);
    // mipmap generation and the filter override from the preferences.
    static void refresh_filter_state();

    static INT32 index_cur;       // -3 right after alloc
    static INT32 count;           // the last slot index
    static INT32 filter_force;    // -1 none, 0 nearest, 1 linear
    static bool& force_nearest;   // texture_Nd_force_nearest
    static bool& force_linear;    // texture_Nd_force_linear
    static INFO* table;           // count + 1 records
    static bool mipmap_generate;  // mipmap_asked AND the hardware mipmap capability
    static UINT32& minification;  // texture_Nd_minification
    static UINT32& magnification; // texture_Nd_magnification
    static bool& mipmap_asked;    // texture_Nd_mipmap_generate

    // Memory-layer tag of alloc's temporary name array.
    static C_PCHAR alloc_tag();
};

typedef c_texnd_base<c_tex_info_1d, GOL::set_tex_1d_min_mag> c_tex1d_base;
typedef c_texnd_base<c_tex_info_2d, GOL::set_tex_2d_min_mag> c_tex2d_base;
typedef c_texnd_base<c_tex_info_3d, GOL::set_tex_3d_min_mag> c_tex3d_base;

template <>
C_PCHAR c_tex1d_base::alloc_tag();
template <>
bool& c_tex1d_base::force_nearest;
template <>
bool& c_tex1d_base::force_linear;
template <>
UINT32& c_tex1d_base::minification;
template <>
UINT32& c_tex1d_base::magnification;
template <>
bool& c_tex1d_base::mipmap_asked;
template <>
C_PCHAR c_tex2d_base::alloc_tag();
template <>
bool& c_tex2d_base::force_nearest;
template <>
bool& c_tex2d_base::force_linear;
template <>
UINT32& c_tex2d_base::minification;
template <>
UINT32& c_tex2d_base::magnification;
template <>
bool& c_tex2d_base::mipmap_asked;
template <>
C_PCHAR c_tex3d_base::alloc_tag();
template <>
bool& c_tex3d_base::force_nearest;
template <>
bool& c_tex3d_base::force_linear;
template <>
UINT32& c_tex3d_base::minification;
template <>
UINT32& c_tex3d_base::magnification;
template <>
bool& c_tex3d_base::mipmap_asked;

extern template class c_texnd_base<c_tex_info_1d, GOL::set_tex_1d_min_mag>;
extern template class c_texnd_base<c_tex_info_2d, GOL::set_tex_2d_min_mag>;
extern template class c_texnd_base<c_tex_info_3d, GOL::set_tex_3d_min_mag>;

namespace GOL {

// The 1D table: always 13 records (count 12). Its start-up step also resets
// the texture units and sets GL_TEXTURE_WRAP_S to GL_REPEAT on GL_TEXTURE_1D.
constexpr INT32 TEX_1D_COUNT = 12;
void tex_1d_alloc();
// The three tables released, their pointers null and their counts 0.
void tex_tables_release();
// The filter state of the three dimensions (every frame start).
void tex_filter_state_refresh();

}  // namespace GOL
