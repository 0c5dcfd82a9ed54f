#pragma once
// c_bind_img<T>: a bank of images of type T (c_img_2d or c_img_3d) addressed
// by slot index, where -1 stands for the current index; a list of file
// names, one per slot, kept by a c_bind of the object tree (shown as a
// context menu and saved with it). The process-wide banks are the 2D bank
// "Texture Binds" and the 3D bank "Texture 3d Binds" (app/image_banks.h).
// The derived classes say which slot -1 stands for (get_index_cur) and which
// slot the user interface works on (get_index_ui). View thread; `mutex`
// guards the slot table only.
#include <atomic>
#include <list>
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "files/file.h"
#include "object/obj.h"

class c_bind;
class c_img_2d;
class c_img_3d;
class c_thread;

// One load request of a bank's queue: the slot (unresolved, -1 allowed),
// the file name and the reader's option bytes.
struct bind_img_request {
    INT32 index = 0;
    o_str name;
    UINT8 option_a = 0;
    UINT8 option_b = 0;
    UINT8 option_c = 0;
    o_str asker;  // who asks the read, for its missing-picture line (img_read_asker)
    o_str place;  // the script line that asked, in front of its failure's line (img_read_place)
    UINT64 ask = 0;  // the bank's number of this read (see c_bind_img::ask_read)
};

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
    // Whether there is a layer whose slot -1 stands for (true in the
    // template).
    virtual bool has_index_cur();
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
    // nothing usable; a usable image is read again from its own file when
    // that file's time on disk changed (reread_slot; a changed file that
    // did not read is tried again only once it changes again), and given as
    // it is otherwise (a file gone leaves it); an existing image of a slot
    // without a file name gets its no_data flag. Null for a bad index, a failed read, or an empty
    // slot without a file name.
    T* img_at_loaded(INT32 index);
    // As img_at_loaded, but a usable image with a file name is read again
    // from it (the reader skips a file that did not change; a file gone
    // empties the slot): the reload of the slot asked by the user.
    T* reread_slot(INT32 index);
    // Replaces the slot's image (the old one retired: see free_retired); a
    // null image is ignored.
    void set_img(INT32 index, T* image);
    // Empties the slot (its image retired) and its file name.
    void free_img(INT32 index);
    // The file name of a slot in the bind object (the list index limited to
    // the last entry, 0 for a negative index); null when there is no list.
    const o_str* get_file_name(INT32 index);
    // The file-name list index for a slot: modulo the name count, made
    // non-negative; -1 when there is no list.
    INT32 file_name_index(INT32 index) const;
    // Sets the file name of the list entry file_name_index(index) (a null or
    // empty name empties it); the slot's image is untouched. Nothing when
    // there is no list.
    void set_file_name(INT32 index, C_PCHAR name);
    // Who a slot's entry of the list stands for in a read's missing-picture
    // line: "slot Bind_02 of <the list file>", without "of ..." while the
    // bank was read from no file; empty when there is no list.
    std::string list_asker(INT32 index);

    // --- files
    // Reads the file into the slot: -9 for an empty name (the slot is not
    // touched), -4 for an index is_index_valid refuses, -1 when the read
    // failed (the slot is then empty), 0. Unless no_ui, the slot's file name
    // becomes the image's and the bound-texture record asks for a rebind.
    // Any thread: a loader thread reads into a fresh image, replaced images
    // wait in `retired` until the view thread frees them; 1 when a read
    // asked since took the slot while the loader read (its image dropped).
    INT32 load_texture(INT32 index, C_PCHAR file_name, bool no_ui, UINT8 option_a = 0, UINT8 option_b = 0,
                       UINT8 option_c = 0);
    // Queues a request for the loader threads (started on the first one); 0.
    // `asker`, when given, names who asks in the read's missing-picture line;
    // `place`, the script line that asked, goes in front of the lines of a
    // failed read (img_read_place).
    INT32 load_texture_async(INT32 index, C_PCHAR file_name, UINT8 option_a = 0, UINT8 option_b = 0,
                             UINT8 option_c = 0, C_PCHAR asker = nullptr, C_PCHAR place = nullptr);
    // Asks every loader thread to end, joins and deletes them; the next
    // request starts a new pool.
    void stop_threads();
    // Exchanges two slots' images (both stamped) and file names.
    void swap(INT32 a, INT32 b);
    // One line a slot, first .. first + count - 1 (names past the list's end
    // give the last one, negative indices the first): 0, or -1 when the file
    // does not open.
    INT32 bank_save(INT32 first, INT32 count, C_PCHAR list_file);
    // Reads a list file into the slots' names from slot first on (the slots
    // freed; the images are read when bound). 0, or -1 when it does not open.
    INT32 bank_load_list(INT32 first, C_PCHAR list_file);
    // View thread, at the frame's start (and at the bank's end): lets go of
    // the images erased or replaced since, which a loader thread or a
    // borrower of the last frame (a module reading the slot) could still
    // use: deleted now, or, one that a module or node holds across its
    // steps (c_img_hold), by its last holder.
    void free_retired();
    // The requests waiting, and being read.
    INT64 queue_length();

    // --- background stepping (the frame start, view thread)
    // While step_on with step_count > 0: step_count times, the cursor moves
    // on by one inside step_first .. step_last (wrapping; a bound outside
    // the bank is taken as the bank's own end) and the slot at the cursor,
    // when it holds no image yet, is read from the bank's file list. A slot
    // whose read failed is tried again only once its file changes.
    bool step_on = false;
    INT32 step_count = 0;
    INT32 step_first = 0;
    INT32 step_last = -1;    // -1: the last slot
    INT32 step_cursor = -1;  // the slot stepped last; -1 before the first
    void background_step();

    // --- slot textures (view thread, GL context current)
    // Binds the slot's texture (the index resolved by get_index_valid)
    // unless it is the bound one.
    void bind_tex(INT32 index);
    // Binds the slot's texture, reads the slot's file when it has no usable
    // pixels (img_at_loaded), uploads the changed image; nothing more when
    // the slot has no image.
    void load_data_and_move_to_gpu(INT32 index);
    // 2D only: glCopyImageSubData of level 0 from one slot's texture to
    // another's, the destination redefined like the source when it differs
    // and redefine is set, its mipmaps made when asked and allowed. Without
    // the GL copy, or a source texture without format: a line, nothing done.
    void copy_tex_to_tex(INT32 source, INT32 destination, bool mipmap, bool redefine);
    // 2D only: the destination slot becomes a GPU-only image of the source
    // texture's format, its texture declared at that size.
    void init_img_from_tex(INT32 destination, INT32 source, INT32 width, INT32 height, C_PCHAR caller);
    // 2D only: writes the slot's image (img_at_loaded; "snapshot" without a
    // name) with c_img_2d::write: the writer's result, or -3 ("no image in
    // bind %d to save as %s") when there is nothing to save.
    INT32 save_img(INT32 index, C_PCHAR file_name, INT32 type);
    // The slot of (row, column) of the bank: the frame-buffer output of that
    // column for row 6 when it is set, else column + row x bank_size (no
    // range check); -1 with its line when that does not fit in 32 bits.
    INT32 special_index(INT32 row, INT32 column);

    // 2D only: the slot's image sized to width x height in that format
    // (created when missing); null, with the image deleted, when the
    // allocation fails.
    T* get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format);
    // 2D only: an image of at least (or, with exact, just) that size and
    // format in the slot, made or reallocated when needed (power-of-two
    // sizes unless non-power-of-two textures are allowed), cpu_keep set,
    // filled when a colour is given. Null when the index is refused or the
    // allocation fails (the failure is reported). The line said when a new
    // image is made names the creator.
    T* get_img(INT32 index, INT32 pixel_format, INT32 width, INT32 height, bool exact, const FLOAT32* fill_colour,
               C_PCHAR caller, C_PCHAR creator = "c_bind_img_2d::get_img");
    // 3D only: a "Red Int8" volume of at least (or, with exact, just) that
    // size in the slot, made or reallocated as the 2D form does. Null when
    // the index is refused or the allocation fails (the failure is reported).
    T* get_img(INT32 index, INT32 width, INT32 height, INT32 depth, bool exact, C_PCHAR caller);
    // 2D only: the same, an image in the red-blue twin format matching too.
    T* get_img_ignore_bgr(INT32 index, INT32 pixel_format, INT32 width, INT32 height, bool exact,
                          const FLOAT32* fill_colour);
    // The slot a parameter value names: a negative value the current slot
    // (0 with "no layer cur use bind_dst 0" when there is no current layer),
    // a value past the highest slot 0 with "bind is too high %d, max is %d",
    // else the value. Each refusal's line is printed once, then counted
    // (bind_index_error_repeat).
    INT32 build_index_from_param(INT32 index);
    // 2D only: whether an image already in a slot serves an ask of that
    // size (rounded as get_img rounds it), whatever its format.
    bool image_fits(const T* image, INT32 width, INT32 height, bool exact) const;
    // GL context current: the current slot's image (the current layer's
    // 2D or 3D slot) declared computed (file name emptied, stamped, data
    // present, kept on the CPU), the bound-texture record reset and the
    // slot uploaded; with nearest, the upload runs with nearest filtering
    // (no mipmaps) when the GL preference is off. Nothing when the current
    // slot has no image.
    void cur_img_changed(bool nearest);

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

    INT32 reader_thread_nb = 3;     // loader threads started on first use
    // ms a loader sleeps after each turn; < 0 none. Set from the settings
    // at each read asked, read by the loaders.
    std::atomic<INT32> reader_thread_sleep{1};
    INT64 waiting_nb = 0;           // requests waiting in queue
    INT32 reading_nb = 0;           // copy of reading after each change
    std::atomic<INT32> reading{0};  // requests being read now
    std::list<bind_img_request> queue;  // first in, first out
    INT64 queue_size = 0;
    qvk::c_mutex queue_mutex;       // queue, queue_size, waiting_nb, threads start
    std::vector<c_thread*> threads;
    std::vector<T*> retired;        // erased and replaced images, freed at the next frame (under mutex)
    // While set, the loaders take no request: the tests' way to order the
    // loaders' reads against the view thread's.
    std::atomic<bool> loaders_held{false};

    // One turn of a loader thread: takes the first request and reads it;
    // false when the queue was empty.
    bool loader_turn();
    // After a loader's read (or its refusal): the slot's image is no longer
    // marked loading, unless another request for the slot waits. The image
    // lock is taken inside the bank mutex.
    void clear_loading(INT32 index);

private:
    // Every read of a slot, queued or done at once, is numbered when it is
    // asked; the slot keeps the number of the last one asked (under mutex).
    // A loader's read that a later one superseded is dropped when it ends:
    // the last read asked stands, whichever finishes first.
    UINT64 ask_count_ = 0;
    std::vector<UINT64> slot_ask_;
    // A new read number for the slot (negative or past the end: a number
    // that no slot keeps).
    UINT64 ask_read(INT32 slot);
    // A later read than ask was asked for the slot (under mutex).
    bool superseded(INT32 slot, UINT64 ask) const;
    std::vector<c_file::failed_load> step_failed_;  // per slot, sized on first step
    // Per slot: the file stamp of a changed file whose read failed (img_at_loaded).
    std::vector<c_file::failed_load> reread_failed_;
    // Moves an image out of its slot's use: freed by the next free_retired
    // (under the bank mutex).
    void retire(T* image);
    // is_index_valid, then -1 replaced by get_index_cur, which must lie in
    // 0 .. size - 1 (else the get_index_valid line); false when refused.
    bool resolve(INT32 index, INT32* slot);
    T* load_slot(INT32 slot);
    // The slot's image when usable (loaded false); else what its file list
    // reads into it (loaded true; null for a bad index or a failed read).
    T* usable_or_loaded(INT32 index, INT32* slot, bool* loaded);
};

class c_print_repeat;
// The repeat rule of build_index_from_param's lines (tests reset it).
c_print_repeat& bind_index_error_repeat();

// The process-wide banks as the folders below the application reach them:
// set by the application when it makes them, null before and after.
struct bind_img_globals {
    c_bind_img<c_img_2d>* bank_2d = nullptr;
    c_bind_img<c_img_3d>* bank_3d = nullptr;
};
extern bind_img_globals bind_img_global;

template <>
C_PCHAR c_bind_img<c_img_2d>::class_name();
template <>
C_PCHAR c_bind_img<c_img_3d>::class_name();
template <>
c_img_2d* c_bind_img<c_img_2d>::get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format);
template <>
c_img_3d* c_bind_img<c_img_3d>::get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format);
template <>
c_img_2d* c_bind_img<c_img_2d>::get_img(INT32 index, INT32 pixel_format, INT32 width, INT32 height, bool exact,
                                        const FLOAT32* fill_colour, C_PCHAR caller, C_PCHAR creator);
template <>
c_img_3d* c_bind_img<c_img_3d>::get_img(INT32 index, INT32 pixel_format, INT32 width, INT32 height, bool exact,
                                        const FLOAT32* fill_colour, C_PCHAR caller, C_PCHAR creator);
template <>
c_img_2d* c_bind_img<c_img_2d>::get_img(INT32 index, INT32 width, INT32 height, INT32 depth, bool exact,
                                        C_PCHAR caller);
template <>
c_img_3d* c_bind_img<c_img_3d>::get_img(INT32 index, INT32 width, INT32 height, INT32 depth, bool exact,
                                        C_PCHAR caller);
template <>
c_img_2d* c_bind_img<c_img_2d>::get_img_ignore_bgr(INT32 index, INT32 pixel_format, INT32 width, INT32 height,
                                                   bool exact, const FLOAT32* fill_colour);
template <>
c_img_3d* c_bind_img<c_img_3d>::get_img_ignore_bgr(INT32 index, INT32 pixel_format, INT32 width, INT32 height,
                                                   bool exact, const FLOAT32* fill_colour);
template <>
bool c_bind_img<c_img_2d>::image_fits(const c_img_2d* image, INT32 width, INT32 height, bool exact) const;
template <>
bool c_bind_img<c_img_3d>::image_fits(const c_img_3d* image, INT32 width, INT32 height, bool exact) const;
template <>
void c_bind_img<c_img_2d>::cur_img_changed(bool nearest);
template <>
void c_bind_img<c_img_3d>::cur_img_changed(bool nearest);
template <>
void c_bind_img<c_img_2d>::bind_tex(INT32 index);
template <>
void c_bind_img<c_img_3d>::bind_tex(INT32 index);
template <>
void c_bind_img<c_img_2d>::load_data_and_move_to_gpu(INT32 index);
template <>
void c_bind_img<c_img_3d>::load_data_and_move_to_gpu(INT32 index);
template <>
void c_bind_img<c_img_2d>::copy_tex_to_tex(INT32 source, INT32 destination, bool mipmap, bool redefine);
template <>
void c_bind_img<c_img_3d>::copy_tex_to_tex(INT32 source, INT32 destination, bool mipmap, bool redefine);
template <>
void c_bind_img<c_img_2d>::init_img_from_tex(INT32 destination, INT32 source, INT32 width, INT32 height,
                                             C_PCHAR caller);
template <>
void c_bind_img<c_img_3d>::init_img_from_tex(INT32 destination, INT32 source, INT32 width, INT32 height,
                                             C_PCHAR caller);
template <>
INT32 c_bind_img<c_img_2d>::save_img(INT32 index, C_PCHAR file_name, INT32 type);
template <>
INT32 c_bind_img<c_img_3d>::save_img(INT32 index, C_PCHAR file_name, INT32 type);
template <>
INT32 c_bind_img<c_img_2d>::special_index(INT32 row, INT32 column);
template <>
INT32 c_bind_img<c_img_3d>::special_index(INT32 row, INT32 column);

extern template class c_bind_img<c_img_2d>;
extern template class c_bind_img<c_img_3d>;
