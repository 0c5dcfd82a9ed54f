// The heap check walks the allocator's records of the main heap: a whole
// heap passes, and each kind of damaged record is found and named. The
// damage is made to blocks of the case's own and undone right after the
// walk (which runs in a copy of the process), before anything allocates.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/heap_check.h"
#include "common/child_start.h"

namespace {

// Blocks are handled by address: the case reads and writes the allocator's
// own words around them, which no pointer to the block may reach.
uintptr_t address_of(void* block)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(block);
    asm volatile("" : "+r"(a));
    return a;
}

// Frees a block known by its address (the compiler does not follow it).
void release(uintptr_t block)
{
    asm volatile("" : "+r"(block));
    std::free(reinterpret_cast<void*>(block));
}

size_t& word_at(uintptr_t at)
{
    return *reinterpret_cast<size_t*>(at);
}

// The two words before a block: the size of the record before it (when
// that one is free) and its own size with the flag bits.
size_t& prev_size_of(uintptr_t block)
{
    return word_at(block - 2 * sizeof(size_t));
}

size_t& size_of(uintptr_t block)
{
    return word_at(block - sizeof(size_t));
}

// The block after a block's record.
uintptr_t next_of(uintptr_t block)
{
    return block + (size_of(block) & ~size_t{7});
}

// Whether a freed block is a free record of a bin: the record after it has
// its "before is in use" bit clear and repeats its size.
bool is_free_record(uintptr_t block)
{
    return (size_of(next_of(block)) & 1) == 0 && prev_size_of(next_of(block)) == (size_of(block) & ~size_t{7});
}

// A free record of a bin that stays one: a large block (never kept for
// reuse) between two in use, freed. The blocks kept around it go to KEEP.
uintptr_t free_record_between(std::vector<void*>& keep)
{
    for (int attempt = 0; attempt < 64; attempt++) {
        void* block = std::malloc(4000);
        void* guard = std::malloc(2000);
        keep.push_back(guard);
        const uintptr_t at = address_of(block);
        if ((size_of(at) & 1) != 0 && next_of(at) == address_of(guard)) {
            release(at);
            return at;
        }
        keep.push_back(block);
    }
    return 0;
}

void free_all(std::vector<void*>& keep)
{
    for (void* block : keep)
        std::free(block);
    keep.clear();
}

// The cases that damage blocks need blocks of the main heap, the one the
// walk covers. The main thread's blocks are there unless the main heap once
// refused an allocation (a case before may have asked for more than there
// is): the allocator then moves the thread to another arena for good. So
// these cases run again in a fresh copy of this program, and the case here
// takes its result.
bool in_fresh_copy()
{
    if (std::getenv("QVK_HEAP_CHECK_FRESH") != nullptr)
        return true;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        ADD_FAILURE() << "no path of this program";
        return false;
    }
    char folder[] = "/tmp/qvk_heap_check_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        ADD_FAILURE() << "no folder for the copy's output";
        return false;
    }
    const std::string output = std::string(folder) + "/out.txt";
    std::vector<std::string> env = qvk_e2e::our_environment();
    env.push_back("QVK_HEAP_CHECK_FRESH=1");
    const pid_t pid = qvk_e2e::start_child({self, "--gtest_filter=" + name}, env, "", output);
    int status = -1;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        ADD_FAILURE() << "the copy did not run";
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("[       OK ] " + name), std::string::npos) << text;
    return false;
}

}  // namespace

TEST(HeapCheck, AWholeHeapWalksToItsBreak)
{
    if (!heap_walk_available())
        GTEST_SKIP() << "this build's allocator is a sanitizer's: " << heap_walk().why;
    if (!in_fresh_copy())
        return;
    // Blocks in use, free ones in a bin and free ones kept for reuse.
    std::vector<void*> blocks;
    for (int i = 0; i < 200; i++)
        blocks.push_back(std::malloc(16 + (size_t)(i * 37) % 3000));
    for (size_t i = 0; i < blocks.size(); i += 3)
        std::free(blocks[i]);
    const heap_walk_result r = heap_walk();
    for (size_t i = 0; i < blocks.size(); i++)
        if (i % 3 != 0)
            std::free(blocks[i]);
    EXPECT_TRUE(r.walked) << r.why;
    EXPECT_FALSE(r.damaged) << r.why;
    EXPECT_GE(r.records, 130u) << "the blocks of the case at least";
    EXPECT_GT(r.bytes, 130u * 32);
    EXPECT_GE(r.free_records, 1u) << "the large freed blocks lie in a bin";
    EXPECT_LT(r.free_bytes, r.bytes);
}

TEST(HeapCheck, EachDamagedRecordIsFound)
{
    if (!heap_walk_available())
        GTEST_SKIP() << "this build's allocator is a sanitizer's: " << heap_walk().why;
    if (!in_fresh_copy())
        return;
    // A block in use between two others, and a large block freed between
    // two in use: it goes to a bin (too large to be kept for reuse).
    struct damage_case {
        const char* name;
        void (*spoil)(uintptr_t used, uintptr_t freed, size_t* saved);  // saved: 2 words
        void (*mend)(uintptr_t used, uintptr_t freed, const size_t* saved);
        const char* found;
        // What the walk may find first instead: a cleared "before is in use"
        // bit makes the record before look free when it lies right before.
        const char* found_before = nullptr;
    };
    const damage_case cases[] = {
        {"a size that is not a multiple of the alignment",
         [](uintptr_t used, uintptr_t, size_t* s) { s[0] = size_of(used); size_of(used) += 8; },
         [](uintptr_t used, uintptr_t, const size_t* s) { size_of(used) = s[0]; }, "a size no record can have"},
        {"a size smaller than any record",
         [](uintptr_t used, uintptr_t, size_t* s) { s[0] = size_of(used); size_of(used) = (s[0] & 7) | 16; },
         [](uintptr_t used, uintptr_t, const size_t* s) { size_of(used) = s[0]; }, "a size no record can have"},
        {"a size past the break",
         [](uintptr_t used, uintptr_t, size_t* s) { s[0] = size_of(used); size_of(used) = (s[0] & 7) | (1ull << 40); },
         [](uintptr_t used, uintptr_t, const size_t* s) { size_of(used) = s[0]; }, "a size that goes past the break"},
        {"zeros over the header, as an overrun of the block before writes",
         [](uintptr_t used, uintptr_t, size_t* s) {
             s[0] = prev_size_of(used);
             s[1] = size_of(used);
             prev_size_of(used) = size_of(used) = 0;
         },
         [](uintptr_t used, uintptr_t, const size_t* s) {
             prev_size_of(used) = s[0];
             size_of(used) = s[1];
         },
         "a size no record can have", "a free record whose size the next one does not repeat"},
        {"the flag of another arena",
         [](uintptr_t used, uintptr_t, size_t* s) { s[0] = size_of(used); size_of(used) |= 4; },
         [](uintptr_t used, uintptr_t, const size_t* s) { size_of(used) = s[0]; }, "not of the main heap"},
        {"a free record whose size is not repeated",
         [](uintptr_t, uintptr_t freed, size_t* s) { s[0] = prev_size_of(next_of(freed)); prev_size_of(next_of(freed)) += 16; },
         [](uintptr_t, uintptr_t freed, const size_t* s) { prev_size_of(next_of(freed)) = s[0]; },
         "a free record whose size the next one does not repeat"},
        {"a free record linked to another place",
         [](uintptr_t, uintptr_t freed, size_t* s) { s[0] = word_at(freed); word_at(freed) = freed + 64; },
         [](uintptr_t, uintptr_t freed, const size_t* s) { word_at(freed) = s[0]; },
         "a free record whose neighbours do not link back to it"},
        {"a free record whose link points nowhere",
         [](uintptr_t, uintptr_t freed, size_t* s) { s[0] = word_at(freed + sizeof(size_t)); word_at(freed + sizeof(size_t)) = 0; },
         [](uintptr_t, uintptr_t freed, const size_t* s) { word_at(freed + sizeof(size_t)) = s[0]; },
         "a free record with links that point nowhere"},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        void* used_block = std::malloc(200);
        std::memset(used_block, 0x5a, 200);
        const uintptr_t used = address_of(used_block);
        std::vector<void*> keep;
        const uintptr_t freed = free_record_between(keep);
        ASSERT_NE(freed, 0u) << "no large block between two in use";
        ASSERT_TRUE(is_free_record(freed));
        const heap_walk_result whole = heap_walk();
        size_t saved[2] = {};
        c.spoil(used, freed, saved);
        const heap_walk_result r = heap_walk();
        c.mend(used, freed, saved);
        const heap_walk_result mended = heap_walk();
        free_all(keep);
        std::free(used_block);
        EXPECT_TRUE(whole.walked) << whole.why;
        EXPECT_FALSE(whole.damaged) << whole.why;
        EXPECT_TRUE(r.walked) << r.why;
        EXPECT_TRUE(r.damaged) << r.why;
        const std::string why = r.why;
        EXPECT_TRUE(why.find(c.found) != std::string::npos ||
                    (c.found_before != nullptr && why.find(c.found_before) != std::string::npos))
            << why;
        EXPECT_FALSE(mended.damaged) << mended.why;
    }
}

TEST(HeapCheck, AWalkLedOutOfTheHeapIsDamage)
{
    if (!heap_walk_available())
        GTEST_SKIP() << "this build's allocator is a sanitizer's: " << heap_walk().why;
    if (!in_fresh_copy())
        return;
    // A free record's link pointing at an address with nothing mapped: the
    // copy of the process dies on it, the program goes on and says so.
    std::vector<void*> keep;
    const uintptr_t freed = free_record_between(keep);
    ASSERT_NE(freed, 0u) << "no large block between two in use";
    ASSERT_TRUE(is_free_record(freed));
    const size_t saved = word_at(freed);
    word_at(freed) = 0x10;  // page zero is never mapped
    const heap_walk_result r = heap_walk();
    word_at(freed) = saved;
    free_all(keep);
    EXPECT_TRUE(r.damaged) << r.why;
    EXPECT_NE(std::string(r.why).find("led the walk out of the heap"), std::string::npos) << r.why;
}

TEST(HeapCheck, WhatIsNotWalkedIsCounted)
{
    if (!heap_walk_available())
        GTEST_SKIP() << "this build's allocator is a sanitizer's: " << heap_walk().why;
    // A block above the mapping threshold is mapped on its own.
    void* big = std::malloc(64u << 20);
    ASSERT_NE(big, nullptr);
    const heap_walk_result r = heap_walk();
    std::free(big);
    EXPECT_FALSE(r.damaged) << r.why;
    EXPECT_GE(r.mapped_records, 1u);
    EXPECT_GE(r.mapped_bytes, 64u << 20);
}
