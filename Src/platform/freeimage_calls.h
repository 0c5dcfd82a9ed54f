#pragma once
// FreeImage's C calls, bound at run time ("libfreeimage.so.3", the version
// the image code is built against): the library (and the codec libraries it
// brings) is loaded the first time an image file goes through it, not at
// every start of the program. Its types and constants come from its header.
#include <FreeImage.h>

#include <string>

#include "platform/library.h"

#define FREEIMAGE_CALLS(F)            \
    F(FreeImage_GetFormatFromFIF)     \
    F(FreeImage_GetVersion)           \
    F(FreeImage_ConvertFromRawBits)   \
    F(FreeImage_ConvertFromRawBitsEx) \
    F(FreeImage_ConvertTo24Bits)      \
    F(FreeImage_Save)                 \
    F(FreeImage_Unload)               \
    F(FreeImage_GetFIFCount)          \
    F(FreeImage_GetFIFExtensionList)  \
    F(FreeImage_GetFIFDescription)    \
    F(FreeImage_GetFileType)          \
    F(FreeImage_GetFileTypeFromMemory) \
    F(FreeImage_GetFIFFromFilename)   \
    F(FreeImage_FIFSupportsReading)   \
    F(FreeImage_Load)                 \
    F(FreeImage_OpenMemory)           \
    F(FreeImage_LoadFromMemory)       \
    F(FreeImage_CloseMemory)          \
    F(FreeImage_GetWidth)             \
    F(FreeImage_GetHeight)            \
    F(FreeImage_GetBPP)               \
    F(FreeImage_GetPitch)             \
    F(FreeImage_GetImageType)         \
    F(FreeImage_GetBits)              \
    F(FreeImage_GetColorType)         \
    F(FreeImage_IsTransparent)        \
    F(FreeImage_ConvertTo32Bits)      \
    F(FreeImage_ConvertToGreyscale)   \
    F(FreeImage_FIFSupportsNoPixels)  \
    F(FreeImage_HasPixels)

struct freeimage_call_table {
    FREEIMAGE_CALLS(LIBRARY_CALL_MEMBER)
};

// Loads the library on the first call (any thread; once for the process,
// kept to its end): true when every call is bound. Otherwise false, with
// why in *error (the same text at every call).
bool freeimage_load(std::string* error);

// The bound calls: only after freeimage_load returned true.
const freeimage_call_table& freeimage();
