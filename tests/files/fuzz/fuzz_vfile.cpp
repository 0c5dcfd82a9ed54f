// libFuzzer target: the virtual-file bundle reader on any bytes, every file
// of the table found by name and read whole through the file reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/o_str.h"
#include "base/print.h"
#include "files/file_io.h"
#include "files/object_links.h"
#include "files/vfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, files_links_plug(), true);
    (void)quiet;
    c_file::open_vfile_load_text(o_str("fuzz/show.bundle"), reinterpret_cast<const char*>(data), size);
    // The names a bundle of the program holds, and a name out of the input.
    static const char* const names[] = {"a.ftypes", "fuzz/a.ftypes", "b.txt", "Quorvel.WinPos", ""};
    c_file_io reader;
    for (const char* name : names) {
        const vfile_entry* entry = c_file::vfile_find(name);
        if (entry->data) {
            // The content and the zero after it are readable.
            volatile char last = entry->data[entry->size];
            (void)last;
            if (reader.read_file(o_str(name), 4) == 0)
                (void)std::strlen(reader.data);
            if (reader.read_file(o_str(name)) == 0)
                (void)std::strlen(reader.data);
        }
    }
    c_file::close_vfile();
    return 0;
}
