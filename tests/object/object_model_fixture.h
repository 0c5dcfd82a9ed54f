#pragma once
// A fresh object model for each test: the model is torn down the way the
// environment teardown does it (every object left is destroyed without
// touching its parent, then the root and the object table go) and started
// again, so that the root takes slot 1 and the global node slot 2.
#include <gtest/gtest.h>

#include "object/obj_ui.h"
#include "object/root.h"

// Destroys every object left in the object table and ends the model.
inline void object_model_stop()
{
    if (c_root::root == nullptr && obj_table == nullptr)
        return;
    c_obj_ui::class_dealloc(true);
    if (obj_table) {
        for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
            c_obj_ui* obj = obj_table[slot];
            if (obj && obj != c_root::root)
                delete obj;
        }
    }
    c_obj_ui::class_dealloc(false);
}

// Ends any running model and starts a new one.
inline void object_model_start()
{
    object_model_stop();
    c_obj_ui::c_init();
}

class object_model_test : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override { object_model_stop(); }
};
