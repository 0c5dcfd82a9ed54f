#pragma once
// The spot pattern simulation on images of the 2D bank: its start on an
// image, its field C read from an image's brightness, and its display into
// the simulation image. The simulation itself is math/spots.h. Only RGBA
// 8-bit images of at most 512 x 512 pixels are taken. View thread only.
#include "base/types.h"
#include "image/img_hold.h"

class c_img_2d;

namespace n_spots {

// The image the simulation was started on or last loaded from (held: the
// bank may erase its slot meanwhile); null before.
extern c_img_hold<c_img_2d> sim_image;

// Starts model 1 (five_field) or model 2 on the image; an image without data
// is first sized like the current simulation image (nothing happens when
// there is none). Images over 512 pixels wide or high, or not RGBA 8-bit,
// are refused with a message.
void start(c_img_2d* image, bool five_field);
// Field C from the image's brightness; the image becomes the simulation
// image. Refused with a message when it is not RGBA 8-bit.
void init_from_image(c_img_2d* image);
// The displayed field into the simulation image, which is stamped as
// changed; the image written, or null when nothing was written.
c_img_2d* show();
// Forgets the simulation image if it is this one (the image is going away).
void forget(const c_img_2d* image);

}  // namespace n_spots
