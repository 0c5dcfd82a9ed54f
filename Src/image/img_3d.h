#pragma once
// c_img_3d: the volume image, and the hook through which the image layer's
// file reader fills one from a file.
#include "image/img_base.h"

class c_img_3d : public c_img_base {
public:
    c_img_3d();
    ~c_img_3d() override;

    // "image_bind_3d(%d) : %s" (the GL layer's current 3D slot, the file
    // name) and the size line.
    void print() override;

    // Sizes the header (when width, height, depth or format differ) and
    // makes sure the CPU block holds stride x height x depth bytes: 0, or -1
    // when it cannot, the volume then without pixels and of size 0 x 0 x 0.
    INT32 set_format_and_alloc(INT32 new_width, INT32 new_height, INT32 new_depth, qvk::PIXEL_FORMAT pixel_format,
                               C_PCHAR tag);

    // An 8-bit single-channel volume ("Red Int8") of that size; with memory
    // the image views it (size bytes, or width x height x depth when 0), not
    // owned; without, only the size check.
    void init_from_mem(INT32 new_width, INT32 new_height, INT32 new_depth, void* memory, UINT32 size);
    // Into the current 3D texture when the volume changed (or the GL
    // preferences force reloads). View thread, GL context current.
    void move_to_gpu();
    // Every voxel gets the colour (the rules of the 2D fill).
    static void fill_rgba(c_img_3d* image, const FLOAT32 colour[4]);

    // --- volume files (image/format_3d/volume_file.cpp)
    // Loads the file into the image's own whole-file reader and reads it by
    // extension ("vtk", "pvm", "dds", else a raw cube): 0; -1 no reader or
    // content refused; 1029 the file was not loadable. The flag is ignored.
    INT32 read_from_existing_file(const o_str& name, INT32 flag = 0);
    INT32 read_raw();
    INT32 read_dds();
    INT32 read_vtk();
    INT32 read_pvm(const o_str& name);
    // Saves a "Red Int8" volume as "<name>.vtk": 0, 769 (no data), 773.
    INT32 write(const o_str& name);
    INT32 write_vtk(const o_str& name);

    INT32 depth = 0;
    FLOAT32 inv_depth = 0;
    void* file_reader = nullptr;
};

// The image layer's file reader for volumes (the two option bytes go to the
// reader unchanged); null when reading failed on no image given. While no
// reader is set, img_read_3d gives the image given, marked without data.
typedef c_img_3d* (*img_read_3d_fn)(c_img_3d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b);
extern img_read_3d_fn img_read_3d_reader;
c_img_3d* img_read_3d(c_img_3d* image, C_PCHAR file_name, UINT8 option_a = 0, UINT8 option_b = 0);
// Gives an image's whole-file reader back (file_reader null); set by the
// volume files (image/format_3d), nothing while unset.
extern void (*img_3d_reader_release)(c_img_3d* image);
