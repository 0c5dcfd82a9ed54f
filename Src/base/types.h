#pragma once
// Basic types, error codes and small helpers shared by the whole system.
#include <cstddef>
#include <cstdint>

typedef int8_t INT8;
typedef uint8_t UINT8;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef float FLOAT32;
typedef double FLOAT64;
typedef char* PCHAR;
typedef const char* C_PCHAR;
typedef const char* const C_PCHAR_C;

// Error codes returned by functions across the system.
enum : INT32 {
    QVK_OK = 0,
    ERR_ANY = -1,
    ERR_UNIMPLEMENTED_YET = -2,
    ERR_OBJ_NULL = -3,
    ERR_OUT_OF_BOUND = -4,
    ERR_HACK = -5,
    ERR_LOCKED = -6,
    ERR_DATA_INCOHERENT = -7,
    ERR_DATA_SKIPPED = -8,
    ERR_STR_EMPTY = -9,
    ERR_TYPE_UNUSED = -10,
    ERR_CANCEL = -11,
};

#if defined(__GNUC__)
#define QVK_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define QVK_PRINTF(fmt_index, first_arg)
#endif
