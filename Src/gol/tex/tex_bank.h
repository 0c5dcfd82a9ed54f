#pragma once
// What the GL textures and frame buffers use of the 2D image bank and its
// images, which live above the GL layer: the bank plugs these when it is
// made (start-up phase 3). A null entry reads as no bank. View thread only.
#include "base/types.h"

class c_img_2d;

struct tex_bank_2d_service {
    // The 2D bank exists.
    bool (*present)() = nullptr;
    // The bank slot of an asked index (-1 the current slot; out of range 0
    // after the bank's line).
    INT32 (*index_valid)(INT32 asked) = nullptr;
    // Banks, slots per bank, slots in all.
    INT32 (*bank_nb)() = nullptr;
    INT32 (*bank_size)() = nullptr;
    INT32 (*size)() = nullptr;
    // The slot's image: as it is (null when none), loaded from its file when
    // named, made when missing, or made / reallocated to that size and
    // pixel format (null when refused).
    c_img_2d* (*img_at)(INT32 slot) = nullptr;
    c_img_2d* (*img_at_loaded)(INT32 slot) = nullptr;
    c_img_2d* (*get_img)(INT32 slot) = nullptr;
    c_img_2d* (*get_with_image_size)(INT32 slot, INT32 width, INT32 height, INT32 pixel_format) = nullptr;
    // The bank display forgets the file name listed for the slot.
    void (*clear_slot_name)(INT32 slot) = nullptr;

    // The image's members the GL layer reads and writes.
    void (*image_shape)(const c_img_2d* image, INT32& width, INT32& height, INT32& pixel_format) = nullptr;
    C_PCHAR (*image_file_name)(const c_img_2d* image) = nullptr;
    bool (*image_is_valid)(const c_img_2d* image) = nullptr;
    // Pixels (null when none) and their size in bytes.
    void* (*image_data)(c_img_2d* image, UINT32& data_size) = nullptr;
    void (*image_lock)(c_img_2d* image, bool lock) = nullptr;
    // New pixels were written: a new change id, data present.
    void (*image_filled)(c_img_2d* image) = nullptr;
    // The image and the GPU texture agree: changed cleared.
    void (*image_unchanged)(c_img_2d* image) = nullptr;
    // Size and format set without pixels, no upload.
    void (*image_define)(c_img_2d* image, INT32 width, INT32 height, INT32 pixel_format) = nullptr;
};
extern tex_bank_2d_service tex_bank_2d;

// The bank exists and has plugged itself.
inline bool tex_bank_2d_present()
{
    return tex_bank_2d.present != nullptr && tex_bank_2d.present();
}
