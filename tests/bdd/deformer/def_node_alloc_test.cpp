// The deformer node when its parameter table can not be allocated: it says
// so at error level and builds no parameters, and the next node builds them.
// The allocation is refused by this executable's own operator new, armed for
// one block of the table's size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/print_probe.h"
#include "bdd/deformer/def_node.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// The size of the next block to refuse (0: none); refused once.
std::atomic<std::size_t> refuse_size{0};

}  // namespace

// This executable's blocks come from malloc and go back to free, every
// plain form of new and delete alike (a block of one form may be freed by
// another's delete under a sanitizer's checks; the compiler can not tell
// that the replacements belong together). The aligned forms stay the
// library's, paired among themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

void* block_of(std::size_t size)
{
    std::size_t armed = size;
    if (size != 0 && refuse_size.compare_exchange_strong(armed, 0))
        return nullptr;
    return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = block_of(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = block_of(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return block_of(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return block_of(size);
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

namespace {

class DefNodeAlloc : public object_model_test {
protected:
    void TearDown() override
    {
        refuse_size = 0;
        object_model_test::TearDown();
    }
};

TEST_F(DefNodeAlloc, RefusedTableLeavesNoParametersAndSaysSo)
{
    print_probe probe;
    refuse_size = sizeof(c_param_def) * static_cast<std::size_t>(c_def_node::PARAM_NB);
    c_def_node* node = nullptr;
    ASSERT_NO_THROW(node = c_obj_ui::obj_new<c_def_node>(nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(refuse_size.load(), 0u) << "the table was never asked for";
    EXPECT_TRUE(probe.has("Can't allocate params in c_node_list_ui"));
    EXPECT_EQ(node->_params.nb, 0);
    EXPECT_EQ(node->_params.data, nullptr);
    delete node;

    // Nothing is refused now: the next node has its rows.
    c_def_node* next = c_obj_ui::obj_new<c_def_node>(nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->_params.nb, c_def_node::PARAM_NB);
    ASSERT_NE(next->_params.get_param(4), nullptr);
    EXPECT_STREQ(next->_params.get_param(4)->get_name(), "def_00");
    delete next;
}

}  // namespace
