#pragma once
// c_bind_img<T>: a bank of images of type T (c_img_2d or c_img_3d) addressed
// by slot index, where -1 stands for the current index; a list of file
// names, one per slot, kept by a c_bind of the object tree (shown as a
// context menu and saved with it). The process-wide banks are the 2D bank
// "Texture Binds" and the 3D bank "Texture 3d Binds" (app/image_banks.h).
// The derived classes say which slot -1 stands for (get_index_cur) and which
// slot the user interface works on (get_index_ui). View thread; `mutex`
// guards the slot table only.
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

class c_bind;
class c_img_2d;
class c_img_3d;

template <class T>
class c_bind_img : public c_obj {
public:
    // Sizes the bank once (init_bank): bank_nb x bank_size slots.
    c_bind_img(INT32 bank_nb, INT32 bank_size);
    // Deletes every image under the bank mutex, destroys the bind object
    // (and the banks' grouping node when it was the last bank in it).
    ~c_bind_img() override;
    c_bind_img(const c_bind_img&) = delete;
    c_bind_img& operator=(const c_bind_img&) = delete;

    // The slot that -1 stands for, and the slot the user interface works on.
    virtual INT32 get_index_cur() = 0;
    virtual INT32 get_index_ui() = 0;
    // Nothing in the template.
    virtual void refresh();
    // Deletes every image and the bind object; the bank is then unsized.
    virtual void clear();

    // Only while bind_ui is null: size = bank_nb x bank_size, the bind object
    // "image_bind" / "tex3d_bind" made and sized, the slot table resized.
    void init_bank();

    // True for -1 .. size - 1; otherwise the "index too high" or "index too
    // low ... -1 for cur" line and false.
    bool is_index_valid(INT32 index);
    // -1 resolved to get_index_cur; a result outside 0 .. size - 1 gives 0
    // after its line.
    INT32 get_index_valid(INT32 index);

    // The slot's image, created empty (under the bank mutex) when missing;
    // null for an index that is_index_valid refuses.
    T* get_or_create(INT32 index);
    T* get_img(INT32 index) { return get_or_create(index); }
    // The slot's image without creating or loading one (-1: current); null
    // for an index outside the bank, or a current index outside it.
    T* img_at(INT32 index);
    // The image of the current slot (null when there is none).
    T* img_cur();
    // The slot's image, read from the bank's file list when the slot holds
    // nothing usable; an existing image of a slot without a file name gets
    // its no_data flag. Null for a bad index, a failed read, or an empty
    // slot without a file name.
    T* img_at_loaded(INT32 index);
    // Replaces the slot's image (the old one deleted); a null image is
    // ignored.
    void set_img(INT32 index, T* image);
    // Deletes the slot's image and empties its file name.
    void free_img(INT32 index);
    // The file name of a slot in the bind object (the list index limited to
    // the last entry, 0 for a negative index); null when there is no list.
    const o_str* get_file_name(INT32 index);
    // The file-name list index for a slot: modulo the name count, made
    // non-negative; -1 when there is no list.
    INT32 file_name_index(INT32 index) const;

    // 2D only: the slot's image sized to width x height in that format
    // (created when missing); null, with the image deleted, when the
    // allocation fails.
    T* get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format);

    // "c_bind_img<class c_img_2d>" or "c_bind_img<class c_img_3d>".
    static C_PCHAR class_name();

    qvk::c_mutex mutex;
    std::vector<T*> slots;
    c_bind* bind_ui = nullptr;
    INT32 bank_nb = 0;
    INT32 bank_size = 0;
    INT32 size = 0;
    o_str label;
    o_str prefix;
    UINT32 bind_ui_id = 0;  // id of bind_ui, to know it still lives

private:
    // is_index_valid, then -1 replaced by get_index_cur, which must lie in
    // 0 .. size - 1 (else the get_index_valid line); false when refused.
    bool resolve(INT32 index, INT32* slot);
    T* load_slot(INT32 slot);
};

template <>
C_PCHAR c_bind_img<c_img_2d>::class_name();
template <>
C_PCHAR c_bind_img<c_img_3d>::class_name();
template <>
c_img_2d* c_bind_img<c_img_2d>::get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format);
template <>
c_img_3d* c_bind_img<c_img_3d>::get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format);

extern template class c_bind_img<c_img_2d>;
extern template class c_bind_img<c_img_3d>;
