// The EXR module: OpenEXR's file reading and writing behind the table the
// image code loads (built as libqvk_exr.so, not part of the program's link).
// Every library failure (an exception) becomes a false answer with its text.
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>

#include <exception>

#include "image/exr_calls.h"

// Opens, reads, closes and writes EXR pictures through a table of four functions handed out by
// qvk_exr. An open yields the library's file object as an untyped pointer and fills in the pixel
// window and channel list; that pointer then goes to the read and finally to the close. Writing is
// one call that needs no open.
static_assert(EXR_UINT == static_cast<INT32>(Imf::UINT) && EXR_HALF == static_cast<INT32>(Imf::HALF) &&
                  EXR_FLOAT == static_cast<INT32>(Imf::FLOAT),
              "the sample types are the library's numbers");

namespace {

// The library finds pixel (x, y) at base + x * x_stride + y * y_stride, in data window
// coordinates: with strides 16 and 1600, pixel (2, 1) lies 1632 bytes after base. The fill value
// goes to a requested channel that the file lacks.
Imf::FrameBuffer frame_of(const exr_slice* slices, INT32 count)
{
    Imf::FrameBuffer frame;
    for (INT32 k = 0; k < count; k++) {
        const exr_slice& s = slices[k];
        frame.insert(s.name, Imf::Slice(static_cast<Imf::PixelType>(s.type), s.base, s.x_stride, s.y_stride, 1, 1,
                                        s.fill));
    }
    return frame;
}

// The entries are matched to the fields of exr_calls by position, so their order must follow that
// struct.
const exr_calls calls = {
    [](C_PCHAR path, exr_header* header, std::string* error) -> void* {
        Imf::InputFile* file = nullptr;
        try {
            file = new Imf::InputFile(path, Imf::globalThreadCount());
            // Both corners are inclusive: min.x 0 and max.x 1919 mean 1920 columns.
            const Imath::Box2i window = file->header().dataWindow();
            header->min_x = window.min.x;
            header->min_y = window.min.y;
            header->max_x = window.max.x;
            header->max_y = window.max.y;
            header->channels.clear();
            const Imf::ChannelList& channels = file->header().channels();
            for (Imf::ChannelList::ConstIterator it = channels.begin(); it != channels.end(); ++it)
                header->channels.push_back({it.name(), static_cast<INT32>(it.channel().type)});
            return file;
        } catch (const std::exception& e) {
            // Still null when the constructor itself threw; otherwise this frees a file whose
            // header could not be copied out.
            delete file;
            if (error)
                *error = e.what();
            return nullptr;
        }
    },
    [](void* file, const exr_slice* slices, INT32 count, INT32 min_y, INT32 max_y, std::string* error) {
        try {
            auto* input = static_cast<Imf::InputFile*>(file);
            input->setFrameBuffer(frame_of(slices, count));
            input->readPixels(min_y, max_y);
            return true;
        } catch (const std::exception& e) {
            if (error)
                *error = e.what();
            return false;
        }
    },
    [](void* file) { delete static_cast<Imf::InputFile*>(file); },
    [](C_PCHAR path, INT32 width, INT32 height, const exr_slice* slices, INT32 count, std::string* error) {
        try {
            Imf::Header header(width, height, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
            // Channels must be declared before the output file is constructed, because the
            // constructor writes the header. The same slices supply the pixels below, so each
            // declared channel has its data.
            for (INT32 k = 0; k < count; k++)
                header.channels().insert(slices[k].name,
                                         Imf::Channel(static_cast<Imf::PixelType>(slices[k].type), 1, 1, false));
            Imf::OutputFile output(path, header, Imf::globalThreadCount());
            output.setFrameBuffer(frame_of(slices, count));
            output.writePixels(height);
            return true;
        } catch (const std::exception& e) {
            if (error)
                *error = e.what();
            return false;
        }
    },
};

}  // namespace

extern "C" const void* qvk_exr()
{
    return &calls;
}
