// The BASS binder and the BASS error tables.
#include "sound/dll_bass.h"

#include <cstring>

#include "base/print.h"

// Binds the BASS functions by name into typed pointers and translates BASS error codes into names
// and texts. One macro list, QVK_BASS_ENTRIES, produces both the names looked up and the members
// filled, so position i means the same function in both. resolve() must have succeeded before a
// member is called. The error lookups use only a constant table and work without the library.
c_dll_bass& dll_bass = *new c_dll_bass();

namespace {

// The macro turns each entry of the list into its quoted name. A list longer than ENTRY_NB fails
// to compile, while a shorter one would leave null names at the end.
const C_PCHAR bass_entry_names[c_dll_bass::ENTRY_NB] = {
#define QVK_BASS_NAME(fn, result, args) #fn,
    QVK_BASS_ENTRIES(QVK_BASS_NAME)
#undef QVK_BASS_NAME
};

struct bass_error_row {
    INT32 code;
    C_PCHAR name;
    C_PCHAR text;
};

const bass_error_row bass_errors[] = {
    {0, "BASS_OK", "all is OK"},
    {1, "BASS_ERROR_MEM", "memory error"},
    {2, "BASS_ERROR_FILEOPEN", "can't open the file"},
    {3, "BASS_ERROR_DRIVER", "can't find a free/valid driver"},
    {4, "BASS_ERROR_BUFLOST", "the sample buffer was lost"},
    {5, "BASS_ERROR_HANDLE", "invalid handle"},
    {6, "BASS_ERROR_FORMAT", "unsupported sample format"},
    {7, "BASS_ERROR_POSITION", "invalid position"},
    {8, "BASS_ERROR_INIT", "BASS_Init has not been successfully called"},
    {9, "BASS_ERROR_START", "BASS_Start has not been successfully called"},
    {14, "BASS_ERROR_ALREADY", "already initialized/paused/whatever"},
    {18, "BASS_ERROR_NOCHAN", "can't get a free channel"},
    {19, "BASS_ERROR_ILLTYPE", "an illegal type was specified"},
    {20, "BASS_ERROR_ILLPARAM", "an illegal parameter was specified"},
    {21, "BASS_ERROR_NO3D", "no 3D support"},
    {22, "BASS_ERROR_NOEAX", " no EAX support"},
    {23, "BASS_ERROR_DEVICE", "illegal device number"},
    {24, "BASS_ERROR_NOPLAY", "not playing"},
    {25, "BASS_ERROR_FREQ", "illegal sample rate"},
    {27, "BASS_ERROR_NOTFILE", "the stream is not a file stream"},
    {29, "BASS_ERROR_NOHW", "no hardware voices available"},
    {31, "BASS_ERROR_EMPTY", "the MOD music has no sequence data"},
    {32, "BASS_ERROR_NONET", "no internet connection could be opened"},
    {33, "BASS_ERROR_CREATE", " couldn't create the file"},
    {34, "BASS_ERROR_NOFX", "effects are not available"},
    {37, "BASS_ERROR_NOTAVAIL", "requested data is not available"},
    {38, "BASS_ERROR_DECODE", " the channel is a \"decoding channel\""},
    {39, "BASS_ERROR_DX", "a sufficient DirectX version is not installed"},
    {40, "BASS_ERROR_TIMEOUT", "connection timeout"},
    {41, "BASS_ERROR_FILEFORM", "unsupported file format"},
    {42, "BASS_ERROR_SPEAKER", " unavailable speaker"},
    {43, "BASS_ERROR_VERSION", "invalid BASS version (used by add-ons)"},
    {44, "BASS_ERROR_CODEC", "codec is not available/supported"},
    {45, "BASS_ERROR_ENDED", "the channel/file has ended"},
    {46, "BASS_ERROR_BUSY", "the device is busy"},
    {-1, "BASS_ERROR_UNKNOWN", "some other mystery problem"},
};

// A plain search by value, since the codes have gaps (9 is followed by 14) and include -1, so they
// can't serve as indexes. Null when the code has no row.
const bass_error_row* bass_error_find(INT32 code)
{
    for (const bass_error_row& row : bass_errors)
        if (row.code == code)
            return &row;
    return nullptr;
}

}  // namespace

bool c_dll_bass::resolve(bool load)
{
    // Starts all null, so an entry that resolve_entries leaves unfilled ends as a null member and
    // replaces any older pointer.
    void* entries[ENTRY_NB] = {};
    const bool result = resolve_entries(load, "bass", bass_entry_names, entries, ENTRY_NB);
    // Each entry into its typed member, in the binding order.
    INT32 i = 0;
// The bytes are copied because a void* has no portable conversion to a function pointer; the
// assertion checks that the sizes agree. i starts at 0 with BASS_GetVersion and ends at 35 with
// BASS_StreamCreate.
#define QVK_BASS_STORE(fn, result_type, args) \
    static_assert(sizeof(fn) == sizeof(void*)); \
    std::memcpy(&fn, &entries[i++], sizeof(void*));
    QVK_BASS_ENTRIES(QVK_BASS_STORE)
#undef QVK_BASS_STORE
    return result;
}

C_PCHAR bass_error_name(INT32 code)
{
    // Code 10 has no row and gives "UNKNOWN", whereas -1 has one and gives "BASS_ERROR_UNKNOWN".
    const bass_error_row* row = bass_error_find(code);
    return row ? row->name : "UNKNOWN";
}

C_PCHAR bass_error_text(INT32 code)
{
    const bass_error_row* row = bass_error_find(code);
    return row ? row->text : "UNKNOWN";
}
