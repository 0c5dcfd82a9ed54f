#pragma once
// The pixel-conversion kit: converters from packed 4:2:2 (YUYV, UYVY) and
// v210 rows to BGRA 8-bit, picked from a table by formats and flags, each
// with its colour matrix (full range, BT.601 or BT.709 studio range), chroma
// resampling (nearest or averaged) and code level. A converter is created for
// a size, run over rows by its first member, and destroyed. Any thread; a
// converter is used by one thread at a time.
#include "base/types.h"

// Format codes.
constexpr INT32 PIXFC_YUYV = 0;
constexpr INT32 PIXFC_UYVY = 1;
constexpr INT32 PIXFC_V210 = 4;
constexpr INT32 PIXFC_BGRA = 6;

// Flags.
constexpr INT32 PIXFC_NONSSE_ONLY = 1;
constexpr INT32 PIXFC_SSE2_ONLY = 2;
constexpr INT32 PIXFC_SSE2_SSSE3_ONLY = 4;
constexpr INT32 PIXFC_BT601 = 0x80;
constexpr INT32 PIXFC_BT709 = 0x100;
constexpr INT32 PIXFC_NNB_RESAMPLING = 0x4000;

// Status codes of creation.
constexpr INT32 PIXFC_OK = 0;
constexpr INT32 PIXFC_NULL_OUT = -1;
constexpr INT32 PIXFC_NO_CONVERSION = -2;
constexpr INT32 PIXFC_NO_MEMORY = -3;
constexpr INT32 PIXFC_BAD_WIDTH = -4;
constexpr INT32 PIXFC_BAD_ROW_SIZE = -5;
constexpr INT32 PIXFC_NO_CPU = -6;

struct pixfc_conv;
typedef void (*pixfc_convert_fn)(const pixfc_conv* converter, const void* source, void* destination);

struct pixfc_conv {
    pixfc_convert_fn convert;  // first member: converts height rows
    INT32 source_format;
    INT32 destination_format;
    UINT32 width;
    UINT32 height;
    UINT32 row_bytes;
    INT32 flags;
    INT32 entry;  // index of the chosen conversion in the table
};

// 0 and *out set on success; a negative status otherwise (nothing stored).
INT32 pixfc_create(pixfc_conv** out, INT32 source_format, INT32 destination_format, UINT32 width, UINT32 height,
                   UINT32 row_bytes, INT32 flags);
void pixfc_destroy(pixfc_conv* converter);
// The name of the chosen conversion ("uyvy_to_bgra_bt601_nnb_sse2" ...).
C_PCHAR pixfc_name(const pixfc_conv* converter);
