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
// map past the end), or the sizing's own code; on failure the image is
// emptied and "Can't read tga file : retcode %d" printed. Pixel data that
// ends early is reported and the pixels read stay (0).
INT32 read(c_img_2d* image, c_file_io& file);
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
