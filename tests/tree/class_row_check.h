#pragma once
// A row of a module-class table as the catalogue describes it, and the check
// that the class is registered with that description and is made and
// destroyed by its registry name. Shared by the class-table tests.
#include <gtest/gtest.h>

#include <new>

#include "object/factory.h"
#include "object/obj_ui.h"

struct class_row {
    const char* registry;
    const char* super;
    const char* label;
    const char* short_name;
    const char* sub_menu;  // its place in the module menu; null for none
    const char* sel0;      // its second accepted name; null for none
};

// The description of the registered class, then one object created by name:
// it counts as one live object of its class, and destroying it through its
// factory (then freeing the storage) leaves none.
inline void expect_class_registered_and_made(const class_row& c)
{
    SCOPED_TRACE(c.registry);
    c_factory_base* f = c_factory_base::get_factory_by_name(c.registry);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->is_concrete());
    ASSERT_NE(f->super, nullptr);
    EXPECT_STREQ(f->super->class_name.c_str(), c.super);
    EXPECT_STREQ(f->label.c_str(), c.label);
    EXPECT_STREQ(f->short_name.c_str(), c.short_name);
    EXPECT_EQ(c_factory_base::get_factory_by_short_name(c.short_name), f);
    EXPECT_TRUE(f->is_a(c.super));
    if (c.sub_menu) {
        EXPECT_STREQ(f->get_property("sub_menu"), c.sub_menu);
    } else {
        EXPECT_EQ(f->get_property("sub_menu"), nullptr);
    }
    if (c.sel0) {
        EXPECT_STREQ(f->get_property("sel0"), c.sel0);
    } else {
        EXPECT_EQ(f->get_property("sel0"), nullptr);
    }
    const INT32 before = f->nb_obj;
    c_obj_ui* obj = c_factory_base::create_obj_by_cid(c.registry);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->_factory, f);
    EXPECT_EQ(f->nb_obj, before + 1);
    f->destroy(obj);
    ::operator delete(obj);
    EXPECT_EQ(f->nb_obj, before);
}
