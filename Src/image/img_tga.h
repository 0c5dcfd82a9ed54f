#pragma once
// TGA files: the reader of whole files loaded into memory (plain and
// run-length, 8-, 15-, 16-, 24- and 32-bit pixels) and the writers (plain or
// run-length, colour or grey). Any thread: each reader works on the caller's
// own memory file and image; each write builds its bytes in its own buffer.
#include <vector>

#include "base/types.h"

class c_file_io;
class c_img_2d;
class o_str;

namespace tga {

constexpr INT32 HEADER_SIZE = 18;

// Fills the image from the file at the reader's cursor (the header start):
// 0, or 771 (short header, bad map entry size), 772 (depth, type or channel
// count refused), 769 (no 8-bit data), 1030 (identification field or colour
// map past the end, or more pixels claimed than the bytes can hold), 1025
// (pixel data that ends before the last pixel), or the sizing's own code;
// on failure the image is emptied and "Can't read tga file : retcode %d"
// printed. No pixel past the file's bytes is made up.
// Messages name file_name (the image's own name when it is null or empty).
INT32 read(c_img_2d* image, c_file_io& file, C_PCHAR file_name = nullptr);
// The same checks of the file's layout without reading pixels, for a file
// that another reader (an image library) decodes: 0 when the header, the
// identification field, the colour map and every claimed pixel are inside
// the bytes; else 771 (a file shorter than its header, a bad map entry
// size), 772 (a type or pixel depth other than those the check counts:
// types 2, 3, 10, 11 of 8, 15, 16, 24 or 32 bits, and 1, 9 of 8-bit
// indices into at most 256 map entries), 1030 (an
// identification field or map past the end, a claim the
// bytes cannot hold, a run-length packet past the last pixel, which a
// library would write past its picture) or 1025 (pixel data ending early),
// reported as read() does.
INT32 check(c_img_2d* image, const c_file_io& file, C_PCHAR file_name = nullptr);
// Loads the file into the calling thread's reader, then check(): the load's
// error (-1) or check()'s result.
INT32 check_file(c_img_2d* image, const o_str& file_name);
// Loads the file into the calling thread's reader, then read(): the load's
// error (-1) or read()'s result.
INT32 read_file(c_img_2d* image, const o_str& file_name);

// The pixel bytes as the writers put them after the header, appended to out:
// 0, 256 (not 8-bit or no data) or -2 (channel layout not writable).
INT32 write_uncompressed(const c_img_2d* image, bool grey, std::vector<UINT8>& out);
INT32 write_rle(const c_img_2d* image, bool grey, std::vector<UINT8>& out);
// The 18-byte header of an image written with that type (2, 3, 10, 11).
void write_header(const c_img_2d* image, UINT8 type, bool grey, std::vector<UINT8>& out);

}  // namespace tga
