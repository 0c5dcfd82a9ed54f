#pragma once
// The pictures whose format is told from their bytes before the image
// library reads them (PNG, JPEG, TIFF, BMP, GIF): the format a file's name
// says and the format its first bytes say. The library's own header read
// bounds them (image/img_picture_decode.h).
// Any thread: pure functions of the caller's bytes.
#include <cstddef>

#include "base/types.h"

namespace picture_check {

enum class kind { none, png, jpeg, tiff, bmp, gif };

// The format a file's extension names ("png", "jpg", "jpeg", "tif", "tiff",
// "bmp", "gif", upper case as well); none for any other or none at all.
kind of_extension(C_PCHAR extension);
// The format the first bytes name; none when they name none of these.
kind of_content(const UINT8* bytes, size_t size);
// The format's name in the refusals ("PNG", "JPEG", ...; "unknown" for none).
C_PCHAR name_of(kind format);

}  // namespace picture_check
