#pragma once
// The pictures whose headers are checked before the image library reads
// them (PNG, JPEG, TIFF, BMP, GIF): the format a file's name says, the
// format its first bytes say, and the checks of a header against what the
// library's readers cannot take, done before any of its bytes reach it.
// Any thread: pure functions of the caller's bytes.
#include <cstddef>

#include "base/types.h"

namespace picture_check {

enum class kind { none, png, jpeg, tiff, bmp, gif };

// The most pixels a picture read through the library may have (a picture of
// 16384 x 16384).
constexpr UINT64 MAX_PIXELS = 16384ull * 16384ull;

// The format a file's extension names ("png", "jpg", "jpeg", "tif", "tiff",
// "bmp", "gif", upper case as well); none for any other or none at all.
kind of_extension(C_PCHAR extension);
// The format the first bytes name; none when they name none of these.
kind of_content(const UINT8* bytes, size_t size);
// The format's name in the refusals ("PNG", "JPEG", ...; "unknown" for none).
C_PCHAR name_of(kind format);

// The header of a picture of that format against what its reader cannot
// take: 0 when the width and height are known and above 0, their product at
// most MAX_PIXELS and, for an uncompressed BMP, its rows inside the file's
// bytes; else 1 with why in *why (a static text). A header the check cannot
// find is refused too.
INT32 check_header(kind format, const UINT8* bytes, size_t size, C_PCHAR* why);

// The check of a file handed to the library as that format: 0 when its
// header passes (or the format is none: nothing is checked here), else a
// refusal printed in one line naming the file, the format and why, and 1.
INT32 check_file(kind format, const UINT8* bytes, size_t size, C_PCHAR path);

}  // namespace picture_check
