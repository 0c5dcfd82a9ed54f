#pragma once
// c_pbo: streams one image into one 2D texture slot through pixel-unpack
// buffers of the pixel-buffer pool (gol/core/pbo_pool.h). The producer copies each
// new frame into a mapped buffer (load_data); the upload is then a
// buffer-sourced replacement of the texture's pixels (move_to_gpu). With
// double buffering the object holds two pool slots and alternates them, so
// the buffer being written is never the one being uploaded. View thread only.
#include <vector>

#include "base/types.h"
#include "gol/tex/pbo_users.h"
#include "object/obj.h"

class c_img_2d;

class c_pbo : public c_obj {
public:
    c_pbo() = default;
    // Gives the slots back.
    ~c_pbo() override;
    c_pbo(const c_pbo&) = delete;
    c_pbo& operator=(const c_pbo&) = delete;

    // Sets the object up for the image (slots, size, GL format) and defines
    // the texture storage of the bank slot `bind_index` (-1: the 2D bank's
    // current index).
    void alloc_for_image(c_img_2d* image, INT32 bind_index);
    // Copies the image's CPU data into the next buffer and marks it pending;
    // a change of size or format sets the object up again first.
    void load_data(c_img_2d* image, INT32 bind_index);
    // When a copied frame is pending: replaces the bound texture's pixels
    // from it, clears pending and the image's changed flag.
    void move_to_gpu(c_img_2d* image, bool generate_mipmap);
    // Every slot back to the pool; the slot array emptied.
    void dealloc();

    std::vector<INT32> slots;    // pool slot numbers, -1 when not obtained
    INT64 position = 0;          // the slot the next upload reads
    UINT32 byte_size = 0;        // image data size at setup
    INT32 bind_index = 0;        // bank / 2D texture slot
    INT32 pixel_format = 50;     // at setup
    UINT32 gl_format = 0;        // GL_INVALID_VALUE for an unsupported channel count
    INT32 width = 0;
    INT32 height = 0;
    bool pending = false;
    // The slot index whose buffer a copy has filled since the setup (one
    // flag per slot): an upload never reads a buffer nothing has filled.
    std::vector<bool> filled;
};
