#pragma once
// Snapshots: the drawn frame read back into one process-wide RGBA image,
// saved under a given or the next numbered name ("QVKSnap_000001", ...),
// or sent to the printer. View thread only, with the GL context current.
#include "base/o_str.h"
#include "base/types.h"

class c_img_2d;

// The rectangle (window pixels, origin lower left) of a GL buffer read into
// the snapshot image, made or resized as needed: its alpha is the frame's,
// or 255 when the frame buffer has no alpha bits (the picture looks like the
// window). Null when it can't be sized (the image is then dropped).
c_img_2d* img_snapshot(INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer);
// The same, with one more leading argument that is ignored.
c_img_2d* img_snapshot(INT32 unused, INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer);
// The same over the render area.
c_img_2d* img_snapshot_render_area(UINT32 read_buffer);
// Frees the snapshot image (with the global render nodes).
void snapshot_image_release();

// Saves the render area (or, with image_save_from_texture, the 2D bank
// image of image_save_from_texture_bind) under the name, or under the next
// numbered name when none is given. False when nothing was written (no
// free number, no image, or the writer failed; each is reported).
bool snapshot_save(C_PCHAR name, UINT32 read_buffer, bool verbose);
// The same for a window rectangle (no bank branch; no name: "snapshot.tga").
bool snapshot_save_rect(C_PCHAR name, INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer,
                        bool verbose);
// How a snapshot print places its picture on the page, as the print master
// says: its dialog mode (0 default printer, 1 print dialog, 2 print-setup
// dialog), its scales (scale_factor x scale_x, scale_factor x scale_y) and
// its justification (-1 left or top, 0 centred, 1 right or bottom).
struct snapshot_print_place {
    INT32 mode = 0;
    FLOAT32 scale_x = 1, scale_y = 1;
    FLOAT32 justify_x = 0, justify_y = 0;
};
// The print master's placement, read at each print; set by the program at
// start. Null, or false (no print master): the default printer, scales 1,
// centred.
extern bool (*snapshot_print_place_get)(snapshot_print_place* out);
// The printer of the snapshot prints: the image printer (img_print), 0
// when the page was sent; replaced by the tests.
extern INT32 (*snapshot_printer)(c_img_2d* image, INT32 mode, FLOAT32 scale_x, FLOAT32 scale_y,
                                 FLOAT32 justify_x, FLOAT32 justify_y);
// Read-back sent to the printer, placed as the print master says, and
// "Image Sent to Printer" said; false when it was not sent (no image, or
// the printer refused it and said why).
bool snapshot_print_render_area(UINT32 read_buffer);
bool snapshot_print_rect(INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer);

// The next free numbered name (folder image_save_dir, plain or dated form),
// without extension; image_save_index keeps its number. A number is free
// when no file of the folder starts with its name. The folder is listed
// once per call. False (name left empty, index kept) when every number
// is taken: an existing snapshot is never overwritten.
bool build_snap_filename(o_str& out);

// A save of the next frame under the next numbered name (the snapshot
// key): asked from any event between frames, made at the frame's end from
// the buffer drawn into, before the swap.
void snapshot_request_save();
// Whether a save is asked for the next frame's end; the request dropped
// (a frame loop of its own starting, tests).
bool snapshot_save_pending();
void snapshot_request_clear();
void snapshot_frame_end(UINT32 draw_buffer);

// The 2D bank image of a slot, for the save from texture; set by the
// application at start, null: that save reports it can't be done.
extern c_img_2d* (*snapshot_bank_image)(INT32 slot);
