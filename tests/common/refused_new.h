#pragma once
// An allocation refused on purpose: this header replaces the executable's
// operator new and delete, and the next plain block of the size armed in
// refused_block_size (with new or with new (std::nothrow)) is refused once.
// Include it in one source of a test executable only (it defines the
// replacements); the case that arms it puts 0 back in its TearDown.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qvk_test {

// The size of the next block to refuse (0: none); refused once.
inline std::atomic<std::size_t> refused_block_size{0};

}  // namespace qvk_test

// This executable's blocks come from malloc and go back to free, every
// plain form of new and delete alike (a block of one form may be freed by
// another's delete under a sanitizer's checks; the compiler can not tell
// that the replacements belong together). The aligned forms stay the
// library's, paired among themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace qvk_test {

inline void* block_of(std::size_t size)
{
    std::size_t armed = size;
    if (size != 0 && refused_block_size.compare_exchange_strong(armed, 0))
        return nullptr;
    return std::malloc(size ? size : 1);
}

}  // namespace qvk_test

void* operator new(std::size_t size)
{
    if (void* p = qvk_test::block_of(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = qvk_test::block_of(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return qvk_test::block_of(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return qvk_test::block_of(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#pragma GCC diagnostic pop
