// The duplicate-file finder: lists the files under a folder and reports the
// pairs of equal size that are more than 90 % alike. One thread at a time: it
// uses a process-wide list and changes the current directory.
#include "files/folders/find_dup.h"

#include <cstdio>
#include <cstring>

#include "base/o_str.h"
#include "base/print.h"
#include "files/dir.h"
#include "files/file.h"

namespace {

// Finds files with nearly the same content by walking a folder tree and sampling blocks of files
// of equal size. find_duplicates empties the shared list, lets find_dup_dive fill it recursively,
// then passes each pair of equal size to file_compare. The walk enters each folder it lists, while
// a shared prefix grows and shrinks with the depth to give each record its path. Both the current
// directory and the prefix must be back in place when a level returns, or the paths that follow
// would be wrong.
constexpr INT32 BLOCK = 64;

std::vector<dir_find_record> dup_files;
char dup_prefix[FIND_DUP_PREFIX_SIZE] = {};
// Points at the prefix's terminating zero; each level appends its folder there and puts the
// pointer back on leaving.
char* dup_prefix_end = dup_prefix;

}  // namespace

const std::vector<dir_find_record>& find_dup_files()
{
    return dup_files;
}

void find_dup_reset()
{
    dup_files.clear();
    dup_prefix_end = dup_prefix;
    *dup_prefix_end = 0;
}

void find_dup_dive(C_PCHAR folder)
{
    if (folder == nullptr || *folder == 0) {
        print_error("%s() empty folder name", "find_dup_dive");
        return;
    }
    char* level_start = dup_prefix_end;
    size_t used = static_cast<size_t>(dup_prefix_end - dup_prefix);
    size_t folder_length = strlen(folder);
    // The 2 is for the "/" and the terminating zero: with 200 bytes used, a folder name of 62
    // characters still fits in 264 and one of 63 is skipped. Nothing has been changed yet at this
    // point.
    if (used + folder_length + 2 > sizeof dup_prefix) {
        print_error("%s() path too long, skipping %s%s", "find_dup_dive", dup_prefix, folder);
        return;
    }
    memcpy(dup_prefix_end, folder, folder_length);
    dup_prefix_end += folder_length;
    if (folder[folder_length - 1] != '/')
        *dup_prefix_end++ = '/';
    *dup_prefix_end = 0;

    // Come back to this very folder afterwards ("..", taken after a
    // symbolic link, would lead elsewhere).
    o_str back(c_dir::getcwd());
    if (c_dir::change(folder, false) != QVK_OK) {
        dup_prefix_end = level_start;
        *dup_prefix_end = 0;
        return;
    }

    // Local to the level and filled before any recursion, since the listing reads the current
    // directory and deeper levels change it.
    std::vector<dir_find_record> entries;
    dir_find_list("*", entries);
    if (entries.empty())
        print_debug("%s() No files in current directory %.256s", "find_dup_dive", folder);

    for (dir_find_record& entry : entries) {
        if (fname::is_ext_nil(entry.name))
            continue;
        if (entry.attributes & DIR_ATTRIBUTE_FOLDER) {
            if (entry.name[0] != '.')
                find_dup_dive(entry.name);
            continue;
        }
        if (strcmp(entry.name, "Thumbs.db") == 0)
            continue;
        size_t used_now = static_cast<size_t>(dup_prefix_end - dup_prefix);
        size_t name_length = strlen(entry.name);
        // The record's name field is smaller than the prefix buffer, so this limit is separate:
        // the full path may take 259 characters plus its zero.
        if (used_now + name_length + 1 > sizeof entry.name) {
            print_error("%s() path too long, skipping %s%s", "find_dup_dive", dup_prefix, entry.name);
            continue;
        }
        dir_find_record record = entry;
        memcpy(record.name, dup_prefix, used_now);
        memcpy(record.name + used_now, entry.name, name_length + 1);
        dup_files.push_back(record);
    }

    // Also lets find_duplicates open the collected paths afterwards: they are relative when the
    // folder given was relative.
    c_dir::change(back.c_str(), false);
    dup_prefix_end = level_start;
    *dup_prefix_end = 0;
}

INT32 find_duplicates(C_PCHAR folder)
{
    print_good_news("compare file in directory %s", folder ? folder : "");
    find_dup_reset();
    find_dup_dive(folder);
    INT32 count = static_cast<INT32>(dup_files.size());
    print_good_news("find %d files to compare", count);
    INT32 pairs = 0;
    for (INT32 i = 0; i < count; i++) {
        // Starting at i + 1 gives each pair once and no file against itself; three files alike
        // count as three pairs.
        for (INT32 j = i + 1; j < count; j++) {
            const dir_find_record& a = dup_files[i];
            const dir_find_record& b = dup_files[j];
            if (a.size != b.size)
                continue;
            float similarity = file_compare(a.name, b.name, a.size);
            // Strictly above: 90 equal blocks out of 100 are not reported, 91 are.
            if (similarity > 0.9f) {
                print_raw("%2.1f%% (%d,%d) %d\n%s\n%s\n", similarity * 100.0, i + 1, j + 1, (int)a.size, a.name,
                          b.name);
                pairs++;
            }
        }
    }
    print_good_news("find %d similar pairs", pairs);
    return pairs;
}

float file_compare(C_PCHAR path_a, C_PCHAR path_b, UINT32 size)
{
    if (path_a == nullptr || path_b == nullptr) {
        print_error("%s() null file name", "file_compare");
        return 0;
    }
    FILE* a = c_file::fopen_by_name(path_a, "rb");
    // The second file is opened only if the first was, so on failure only the first can need
    // closing.
    FILE* b = a ? c_file::fopen_by_name(path_b, "rb") : nullptr;
    if (a == nullptr || b == nullptr) {
        print_error("Pb opening %s", a == nullptr ? path_a : path_b);
        if (a)
            c_file::FCLOSE(a);
        return 0;
    }

    float result = 0;
    // Less than one block is compared whole, so the result is 1 or 0.
    if (size < static_cast<UINT32>(BLOCK)) {
        char block_a[BLOCK];
        char block_b[BLOCK];
        if (fread(block_a, size, 1, a) != 1) {
            print_error("Pb reading in %s", path_a);
        } else if (fread(block_b, size, 1, b) != 1) {
            print_error("Pb reading in %s", path_b);
        } else {
            result = memcmp(block_a, block_b, size) == 0 ? 1.0f : 0.0f;
        }
    } else {
        // At least 1 here, as size is 64 or more, so the division below is valid.
        INT32 samples = size < 6400 ? static_cast<INT32>(size / BLOCK) : 100;
        // Bytes skipped before each block, to spread 100 blocks over the file. For size 100000,
        // 99936 / 101 is 989, less 64 gives 925, and the last block ends at 98900. For size 1000
        // the gap is clamped to 0 and 15 adjoining blocks cover the first 960 bytes.
        INT64 gap = (static_cast<INT64>(size) - BLOCK) / 101 - BLOCK;
        if (gap < 0)
            gap = 0;
        INT32 equal = 0;
        INT32 differ = 0;
        char block_a[BLOCK];
        char block_b[BLOCK];
        for (INT32 s = 0; s < samples; s++) {
            if (fseek(a, static_cast<long>(gap), SEEK_CUR) != 0) {
                print_error("Pb seeking in %s", path_a);
                break;
            }
            if (fseek(b, static_cast<long>(gap), SEEK_CUR) != 0) {
                print_error("Pb seeking in %s", path_b);
                break;
            }
            if (fread(block_a, BLOCK, 1, a) != 1) {
                print_error("Pb reading in %s", path_a);
                break;
            }
            if (fread(block_b, BLOCK, 1, b) != 1) {
                print_error("Pb reading in %s", path_b);
                break;
            }
            if (memcmp(block_a, block_b, BLOCK) == 0) {
                equal++;
            } else {
                // Gives up at the twelfth different block. At most 88 of 100 could then be equal,
                // so stopping can't change the verdict at 0.9.
                if (differ > 10)
                    break;
                differ++;
            }
        }
        // Divides by the planned number of blocks, so those left out after an error or an early
        // stop count as different.
        result = static_cast<float>(equal) / static_cast<float>(samples);
    }
    c_file::FCLOSE(a);
    c_file::FCLOSE(b);
    return result;
}
