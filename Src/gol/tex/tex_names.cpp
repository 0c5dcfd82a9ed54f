// The texture tables, one per dimension: each record holds a slot's GL name
// and what was last uploaded into it. View thread only, with the GL context
// current; no lock.
#include "gol/tex/tex_names.h"

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "object/obj_ui.h"

// ---------------------------------------------------------------- records

c_tex_info::~c_tex_info()
{
    delete_name_gl();
}

// Refusing a second name keeps the first one from being overwritten, which would leave its GL
// texture with no owner to delete it. A caller that wants to replace the name has to call
// delete_name_gl first.
bool c_tex_info::set_name_gl(UINT32 gl_name)
{
    if (name != 0) {
        print_error("%s() but name already defined", "c_tex_info::set_name_gl");
        return false;
    }
    name = gl_name;
    return true;
}

void c_tex_info::delete_name_gl()
{
    if (name == 0)
        return;
    GLuint gl_name = name;
    qgl::glDeleteTextures(1, &gl_name);
    // Zero marks the record as nameless: a second call or the destructor then does nothing, and
    // set_name_gl accepts a new name.
    name = 0;
}

void c_tex_info::set_format(UINT32 format)
{
    internal_format = format;
    channel_nb = GOL::get_channel_nb_from_glenum(format);
}

void c_tex_info::add_user(c_obj_ui* user)
{
    auto found = users.find(user);
    if (found == users.end())
        users.emplace(user, 1);
    else
        found->second++;
}

void c_tex_info::remove_user(c_obj_ui* user)
{
    auto found = users.find(user);
    if (found == users.end()) {
        print_error("%s() can't find object, this should not happen", "c_tex_info::remove_user");
        return;
    }
    if (found->second <= 0) {
        print_error("%s() counter asked to be negative, this should not happen", "c_tex_info::remove_user");
        return;
    }
    found->second--;
}

void c_tex_info::erase_user(c_obj_ui* user)
{
    users.erase(user);
}

INT32 c_tex_info::get_user_count(c_obj_ui* user) const
{
    auto found = users.find(user);
    return found == users.end() ? 0 : found->second;
}

INT32 c_tex_info::notify_users(INT32 index)
{
    // A user may leave the map from its own release: walk a copy.
    std::vector<c_obj_ui*> told;
    // A user with a count of 2 is told once, and one whose count fell to 0 is skipped. Counts of
    // 2, 1 and 0 therefore give two calls and a result of 2.
    for (const auto& entry : users)
        if (entry.second > 0)
            told.push_back(entry.first);
    for (c_obj_ui* user : told)
        user->release_texture(nullptr, index);
    return static_cast<INT32>(told.size());
}

// Only the record changes here. The caller must also pass the old and new byte sizes to
// GOL::texture_memory_move, because release later subtracts the recorded sizes from the total.
void c_tex_info_1d::set_format(INT32 new_width, UINT32 format, INT32 type, INT64 size)
{
    width = new_width;
    internal_type = type;
    byte_size = size;
    c_tex_info::set_format(format);
}

void c_tex_info_2d::set_format(INT32 new_width, INT32 new_height, UINT32 format, INT32 type, INT64 size)
{
    height = new_height;
    c_tex_info_1d::set_format(new_width, format, type, size);
}

void c_tex_info_2d::set_grabbed(INT32 new_width, INT32 new_height, UINT32 format)
{
    // This has to precede set_format, which overwrites byte_size with 0 and would lose the amount
    // to subtract.
    GOL::texture_memory_move(byte_size, 0);
    set_format(new_width, new_height, format, internal_type, 0);
}

void c_tex_info_3d::set_format(INT32 new_width, INT32 new_height, INT32 new_depth, UINT32 format, INT32 type,
                               INT64 size)
{
    depth = new_depth;
    c_tex_info_2d::set_format(new_width, new_height, format, type, size);
}

// ---------------------------------------------------------------- filters, memory

namespace GOL {

const UINT32 filter_table[FILTER_NB] = {GL_NEAREST,
                                        GL_LINEAR,
                                        GL_NEAREST_MIPMAP_NEAREST,
                                        GL_LINEAR_MIPMAP_NEAREST,
                                        GL_NEAREST_MIPMAP_LINEAR,
                                        GL_LINEAR_MIPMAP_LINEAR};

// The index is 64-bit so that an unsigned 32-bit preference arrives without turning negative; a
// value such as 4000000000 is simply past the table and gives GL_LINEAR.
UINT32 filter_from_index(INT64 index)
{
    if (index < 0 || index >= FILTER_NB)
        return GL_LINEAR;
    return filter_table[index];
}

INT64 texture_memory_total = 0;

void texture_memory_move(INT64 previous, INT64 next)
{
    // Replacing 4 MiB by 1 MiB moves the total down by 3 MiB. The shift on the next line drops the
    // fraction, so a total of 1.5 MiB is displayed as 1.
    texture_memory_total += next - previous;
    memory_used_texture_MiB = static_cast<double>(texture_memory_total >> 20);
}

}  // namespace GOL

// ---------------------------------------------------------------- tables

template <class INFO, tex_min_mag_fn MIN_MAG>
INT32 c_texnd_base<INFO, MIN_MAG>::index_cur = -3;
template <class INFO, tex_min_mag_fn MIN_MAG>
INT32 c_texnd_base<INFO, MIN_MAG>::count = 0;
template <class INFO, tex_min_mag_fn MIN_MAG>
INT32 c_texnd_base<INFO, MIN_MAG>::filter_force = -1;
template <class INFO, tex_min_mag_fn MIN_MAG>
INFO* c_texnd_base<INFO, MIN_MAG>::table = nullptr;
template <class INFO, tex_min_mag_fn MIN_MAG>
bool c_texnd_base<INFO, MIN_MAG>::mipmap_generate = false;

// These references bind the table's settings directly to the GOL preferences, so a changed
// preference is seen at once through them. The derived filter_force and mipmap_generate follow
// only at the next refresh_filter_state.
template <>
bool& c_tex1d_base::force_nearest = GOL::texture_1d_force_nearest;
template <>
bool& c_tex1d_base::force_linear = GOL::texture_1d_force_linear;
template <>
UINT32& c_tex1d_base::minification = GOL::texture_1d_minification;
template <>
UINT32& c_tex1d_base::magnification = GOL::texture_1d_magnification;
template <>
bool& c_tex1d_base::mipmap_asked = GOL::texture_1d_mipmap_generate;

template <>
bool& c_tex2d_base::force_nearest = GOL::texture_2d_force_nearest;
template <>
bool& c_tex2d_base::force_linear = GOL::texture_2d_force_linear;
template <>
UINT32& c_tex2d_base::minification = GOL::texture_2d_minification;
template <>
UINT32& c_tex2d_base::magnification = GOL::texture_2d_magnification;
template <>
bool& c_tex2d_base::mipmap_asked = GOL::texture_2d_mipmap_generate;

template <>
bool& c_tex3d_base::force_nearest = GOL::texture_3d_force_nearest;
template <>
bool& c_tex3d_base::force_linear = GOL::texture_3d_force_linear;
template <>
UINT32& c_tex3d_base::minification = GOL::texture_3d_minification;
template <>
UINT32& c_tex3d_base::magnification = GOL::texture_3d_magnification;
template <>
bool& c_tex3d_base::mipmap_asked = GOL::texture_3d_mipmap_generate;

// The tag spells out the template arguments, so each dimension needs its own specialization.
template <>
C_PCHAR c_tex1d_base::alloc_tag()
{
    return "c_texnd_base<class c_tex_info_1d,&void __cdecl GOL::set_tex_1d_min_mag(unsigned int,unsigned int)>::alloc";
}
template <>
C_PCHAR c_tex2d_base::alloc_tag()
{
    return "c_texnd_base<class c_tex_info_2d,&void __cdecl GOL::set_tex_2d_min_mag(unsigned int,unsigned int)>::alloc";
}
template <>
C_PCHAR c_tex3d_base::alloc_tag()
{
    return "c_texnd_base<class c_tex_info_3d,&void __cdecl GOL::set_tex_3d_min_mag(unsigned int,unsigned int)>::alloc";
}

template <class INFO, tex_min_mag_fn MIN_MAG>
void c_texnd_base<INFO, MIN_MAG>::alloc(INT32 new_count)
{
    // The check comes before release, so a refused count leaves the existing table and its
    // textures untouched.
    if (new_count < 0) {
        debug_break("%s() count %d refused", "c_texnd_base::alloc", new_count);
        return;
    }
    // A table replaced by a new one gives its names and memory back first.
    release();
    // A negative index is outside the table, so get_cur works on the spare slot until something is
    // bound.
    index_cur = -3;
    // One record more than asked: a count of 12 gives 13 records, 0 to 11 for real indices and 12
    // as the spare.
    INT32 n = new_count + 1;
    table = new INFO[static_cast<size_t>(n)];
    GLuint* names = static_cast<GLuint*>(mem::malloc(sizeof(GLuint) * static_cast<UINT64>(n), "MALLOC"));
    // When the array cannot be had, the records keep the name 0 and bind_slot_on in texture.cpp
    // generates a name at the first bind.
    if (names != nullptr) {
        // Zeroed first, so that names GL fails to generate are stored as 0 and not as leftover
        // memory.
        for (INT32 i = 0; i < n; i++)
            names[i] = 0;
        qgl::glGenTextures(n, names);
        for (INT32 i = 0; i < n; i++)
            table[i].set_name_gl(names[i]);
        mem::free(names, alloc_tag());
    }
    // The count excludes the spare slot; it is also the index of that slot, which is why loops
    // over the whole table run to i <= count.
    count = new_count;
}

template <class INFO, tex_min_mag_fn MIN_MAG>
void c_texnd_base<INFO, MIN_MAG>::release()
{
    // The byte sizes live in the records, so they are summed, spare slot included, before the
    // table is deleted. The record destructors then call glDeleteTextures, which needs the context
    // still current. Calling this with no table only resets the fields.
    if (table != nullptr) {
        INT64 bytes = 0;
        for (INT32 i = 0; i <= count; i++)
            bytes += table[i].byte_size;
        GOL::texture_memory_move(bytes, 0);
        delete[] table;
    }
    table = nullptr;
    count = 0;
}

template <class INFO, tex_min_mag_fn MIN_MAG>
INT32 c_texnd_base<INFO, MIN_MAG>::get_cur_index()
{
    // With a count of 12, an index of 5 stays 5, while -3 and 12 both give 12, the spare slot.
    return (index_cur >= 0 && index_cur < count) ? index_cur : count;
}

template <class INFO, tex_min_mag_fn MIN_MAG>
INFO* c_texnd_base<INFO, MIN_MAG>::get_cur()
{
    if (table == nullptr)
        return nullptr;
    return &table[get_cur_index()];
}

template <class INFO, tex_min_mag_fn MIN_MAG>
INFO* c_texnd_base<INFO, MIN_MAG>::get(INT32 index)
{
    if (table == nullptr)
        return nullptr;
    return &table[(index >= 0 && index < count) ? index : count];
}

template <class INFO, tex_min_mag_fn MIN_MAG>
void c_texnd_base<INFO, MIN_MAG>::refresh_filter_state()
{
    // Generation needs the preference, the frame buffer capability and the global permission
    // together; uploads read this result and not the preference itself.
    mipmap_generate = mipmap_asked && GOL::fbo_can && GOL::texture_mipmap_generate_allow;
    // Linear wins when both preferences are set. The values 0 and 1 are also the positions of
    // GL_NEAREST and GL_LINEAR in GOL::filter_table, which apply_filtering_on relies on.
    if (force_linear)
        filter_force = 1;
    else if (force_nearest)
        filter_force = 0;
    else
        filter_force = -1;
}

// The member bodies are defined in this source file only, so other files link to these three
// instantiations. They match the extern template lines of the header; another dimension needs
// both.
template class c_texnd_base<c_tex_info_1d, GOL::set_tex_1d_min_mag>;
template class c_texnd_base<c_tex_info_2d, GOL::set_tex_2d_min_mag>;
template class c_texnd_base<c_tex_info_3d, GOL::set_tex_3d_min_mag>;

namespace GOL {

void tex_1d_alloc()
{
    c_tex1d_base::alloc(TEX_1D_COUNT);
    // The units start from a known state; 1D tables wrap around.
    reset_texture_units();
    qgl::glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
}

void tex_tables_release()
{
    // Must run while the GL context is current, since destroying the records deletes their
    // textures. A repeated call is harmless: the tables are already null.
    c_tex1d_base::release();
    c_tex2d_base::release();
    c_tex3d_base::release();
}

void tex_filter_state_refresh()
{
    c_tex1d_base::refresh_filter_state();
    c_tex2d_base::refresh_filter_state();
    c_tex3d_base::refresh_filter_state();
}

}  // namespace GOL
