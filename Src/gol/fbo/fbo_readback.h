#pragma once
// The end of rendering into the current frame-buffer-object module
// (fbo::leave): mipmaps and filters of the colour attachments, the slots
// written published in the frame-buffer output table, the colour and depth
// outputs read back into the bank images on demand (directly, or through a
// pair of pixel-pack buffers of the pool per output, so that the copy runs
// one leave behind the GPU), the window bound again and the texture binding
// it disturbed restored. View thread only, with the GL context current.
#include "base/types.h"

// Image preferences read by the read-back (rows of the image master):
// read through pixel-pack buffers, and read colour with red and blue
// exchanged against the image's own order.
extern bool move_from_gpu_use_pbo;
extern bool move_from_gpu_bgr;

namespace fbo {

// Ends rendering into c_fbo::current; nothing at all while frame buffers
// cannot be used. Without a current module only the window is bound. The
// caller then makes the current module the previous one.
void leave();

// The GL transfer format of a pixel format for a read: GL_DEPTH_COMPONENT
// (formats 43 to 45), GL_DEPTH_STENCIL (46, 47), else the format of its
// channel count, blue first when the format's own order and
// move_from_gpu_bgr differ. GL_INVALID_VALUE when there is none.
UINT32 read_format(INT32 pixel_format);

}  // namespace fbo
