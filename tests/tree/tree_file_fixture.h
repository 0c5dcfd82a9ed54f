#pragma once
// The object file fixture (files/file_test_fixture.h) for the tests of the
// module tree: the module-tree pointers that the file reader reads are
// cleared before and after each test.
#include "files/file_test_fixture.h"
#include "tree/traxs.h"

namespace file_test {

inline void clear_tree_pointers()
{
    traxs_app_object = nullptr;
    traxs_global = nullptr;
    layers_being_loaded = nullptr;
    module_being_loaded = nullptr;
    layers_get_traxs = nullptr;
    module_get_traxs = nullptr;
    module_current = nullptr;
}

class tree_file_test : public object_file_test {
protected:
    void SetUp() override
    {
        object_file_test::SetUp();
        clear_tree_pointers();
    }

    void TearDown() override
    {
        clear_tree_pointers();
        object_file_test::TearDown();
    }
};

}  // namespace file_test
