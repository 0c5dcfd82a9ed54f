#pragma once
// HRC motion file sets: one text file per tracked node, numbered from 1
// (walk1.hrc, walk2.hrc ... or, when the given number starts with 0, to the
// width of its digits: walk01.hrc, walk02.hrc ...). Each file holds the key
// count after "nbkeys" and, for key i, the word "[i]" then
// "position x y z". No state between calls.
#include "base/types.h"

namespace hrc {

// The name of member `number` of the set that `name` belongs to; the name
// itself when it holds no ".".
void member_name(char* destination, INT32 size, C_PCHAR name, INT32 number);

}  // namespace hrc

// The key count (after "nbkeys" in the named file, 0 when absent) and the
// file count (1 when the file opened, then up to the highest member number
// present after the given one). A file that does not open leaves both as
// the caller set them; the set is counted all the same.
void hrc_read_info(C_PCHAR name, INT32* files, INT32* keys);

// Fills key k of node n at record k x nodes + n (x, y, z at its start, the
// other floats untouched) from members 1 .. nodes (the name itself for one
// node). 0, or -1 when a key of some file could not be read (that file's
// remaining keys are left alone; the other files are still read).
INT32 hrc_read_points(C_PCHAR name, INT32 nodes, INT32 keys, INT32 stride, FLOAT32* store);
