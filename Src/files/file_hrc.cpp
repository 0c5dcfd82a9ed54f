// HRC motion file sets (file_hrc.h).
#include "files/file_hrc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/box.h"
#include "base/print.h"
#include "base/strnum.h"
#include "files/file.h"
#include "files/file_csv.h"

namespace hrc {

namespace {

// prefix, number (its value and digit count, 0 when none) and extension.
struct cut_name {
    std::string prefix, extension;
    INT32 number = 0, digits = 0;
    bool has_dot = false, zero_padded = false;
};

// Splits at the last dot and takes the digits just before it: "walk07.hrc" gives prefix "walk",
// number 7, digits 2, zero_padded. Without a dot the whole name becomes the prefix and number
// stays 0, even when the name ends in digits.
cut_name cut(C_PCHAR name)
{
    cut_name c;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) {
        c.prefix = name;
        return c;
    }
    c.has_dot = true;
    c.extension = dot + 1;
    const char* first = dot;
    // At most nine digits are taken, so the number, 999,999,999 at most, fits an INT32; digits
    // further left stay in the prefix.
    while (first > name && first[-1] >= '0' && first[-1] <= '9' && dot - first < 9)
        first--;
    c.digits = static_cast<INT32>(dot - first);
    c.prefix.assign(name, static_cast<size_t>(first - name));
    c.zero_padded = c.digits > 0 && *first == '0';
    for (const char* p = first; p < dot; p++)
        c.number = c.number * 10 + (*p - '0');
    return c;
}

// Inverse of cut with another number: for 12, "walk07.hrc" gives "walk12.hrc", and "walk.hrc",
// which has no digits, also gives "walk12.hrc".
std::string member_of(const cut_name& c, INT32 number)
{
    if (!c.has_dot)
        return c.prefix;
    char digits[32] = {};
    // Leading zeros to the width of the given digits when they start with 0.
    if (c.zero_padded) {
        strnum::make(digits, c.digits, number);
        digits[c.digits] = 0;
    } else {
        std::snprintf(digits, sizeof digits, "%d", number);
    }
    return c.prefix + digits + "." + c.extension;
}

}  // namespace

void member_name(char* destination, INT32 size, C_PCHAR name, INT32 number)
{
    if (destination == nullptr || size <= 0)
        return;
    // A null name yields an empty text; a name too long for the destination is cut to size - 1
    // characters.
    const std::string m = name ? member_of(cut(name), number) : std::string();
    std::snprintf(destination, static_cast<size_t>(size), "%s", m.c_str());
}

}  // namespace hrc

void hrc_read_info(C_PCHAR name, INT32* files, INT32* keys)
{
    if (name == nullptr || files == nullptr || keys == nullptr)
        return;
    if (FILE* f = c_file::fopen_by_name(name, "rt")) {
        hrc_read_nbkeys(f, *files, *keys);
        c_file::FCLOSE(f);
    } else {
        print_error("Can't Open hrc file %s.", name);
    }
    const hrc::cut_name c = hrc::cut(name);
    // Number 0 means there is no set to count. This also keeps names without a dot out of the loop
    // below, where member_of would return the same existing name forever.
    if (c.number == 0)
        return;
    INT32 last = c.number;
    // Counts upward from the given member and stops at the first gap: given member 3, with 4, 5
    // and 7 present, the result is 5.
    for (;;) {
        const std::string next = hrc::member_of(c, last + 1);
        if (!c_file::is_exist(next.c_str()) || fname::is_ext_nil(next.c_str()))
            break;
        last++;
    }
    *files = last;
    print_verbose("found %d files", last);
}

// With several nodes the number in the given name only sets the digit width, since members are
// built from n + 1. A member that is skipped or does not open leaves its records untouched.
INT32 hrc_read_points(C_PCHAR name, INT32 nodes, INT32 keys, INT32 stride, FLOAT32* store)
{
    if (name == nullptr || store == nullptr || nodes <= 0 || stride < 3)
        return -1;
    const hrc::cut_name c = hrc::cut(name);
    INT32 result = 0;
    for (INT32 n = 0; n < nodes; n++) {
        const std::string file = nodes == 1 ? std::string(name) : hrc::member_of(c, n + 1);
        if (nodes != 1 && fname::is_ext_nil(file.c_str()))
            continue;
        FILE* f = c_file::fopen_by_name(file.c_str(), "rt");
        if (f == nullptr) {
            print_error("Can't Open hrc file %s.", name);
            continue;
        }
        char word[256];
        char key[32];
        for (INT32 k = 0; k < keys; k++) {
            std::snprintf(key, sizeof key, "[%d]", k);
            bool found = false;
            // The scan only moves forward, so keys must stand in ascending order in the file.
            // Whole words are compared, so "[1]" does not stop at "[10]".
            while (std::fscanf(f, "%255s", word) == 1)
                if (std::strcmp(word, key) == 0) {
                    found = true;
                    break;
                }
            double x = 0, y = 0, z = 0;
            if (!found || std::fscanf(f, " position %lf %lf %lf", &x, &y, &z) != 3) {
                print_error_box("pb reading hrc file");
                result = -1;
                // Leaves the key loop only, so the file is still closed below and the next node is
                // read.
                break;
            }
            // With 3 nodes and stride 4, key 2 of node 1 starts at float (2 * 3 + 1) * 4 = 28. The
            // product is formed in size_t so that large sets do not overflow INT32.
            FLOAT32* r = store + (static_cast<size_t>(k) * static_cast<size_t>(nodes) + static_cast<size_t>(n)) *
                                     static_cast<size_t>(stride);
            r[0] = static_cast<FLOAT32>(x);
            r[1] = static_cast<FLOAT32>(y);
            r[2] = static_cast<FLOAT32>(z);
        }
        c_file::FCLOSE(f);
    }
    return result;
}
