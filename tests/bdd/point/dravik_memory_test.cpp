// The names ring's three point arrays come from the memory layer and go
// back to it under the module's own tag: the memory log shows three frees
// named "c_bdd_dravik_2003tm::dealloc" when the module lets them go.
#include <gtest/gtest.h>

#include <string>

#include "base/mem.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/point/point_modules.h"
#include "object/factory.h"

TEST(DravikMemory, ThePointArraysAreFreedUnderTheModulesTag)
{
    ASSERT_NE(c_bdd::ensure_base(), nullptr);
    auto* m = static_cast<c_bdd_dravik_2003tm*>(c_bdd_dravik_2003tm::get_factory()->create());
    ASSERT_NE(m, nullptr);
    m->alloc();
    ASSERT_NE(m->phases, nullptr);
    const bool verbose = verbose_memory;
    const INT32 size_min = verbose_memory_size_min;
    verbose_memory = true;
    verbose_memory_size_min = 0;
    int frees = 0, named = 0;
    {
        print_probe probe;
        m->dealloc();
        for (const std::string& line : probe.lines())
            if (line.find("MEM FREE(") != std::string::npos) {
                ++frees;
                named += line.find(") c_bdd_dravik_2003tm::dealloc : ") != std::string::npos;
            }
    }
    verbose_memory = verbose;
    verbose_memory_size_min = size_min;
    EXPECT_EQ(frees, 3);
    EXPECT_EQ(named, 3);
    EXPECT_EQ(m->phases, nullptr);
    delete m;
}
