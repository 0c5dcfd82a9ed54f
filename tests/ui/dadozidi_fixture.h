/*
 * Each test runs between two copies of global state. SetUp copies the overlay record and three
 * switches that live outside it, and TearDown writes them back after the base teardown, so that
 * step cannot leave its own values in them. Tests get their object from make() and look up rows
 * with param().
 */
#pragma once
// The fixture of the overlay preference tests: an object model, the overlay
// settings and the switches bound to its rows saved and put back.
#include <gtest/gtest.h>

#include "base/print.h"
#include "files/ui_settings.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "ui/dadozidi.h"

namespace dadozidi_fixture {

class Dadozidi : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_ = overlay_pref;
        saved_draw_focus_ = Draw_Focus;
        saved_keyboard_change_ = param_keyboard_change;
        saved_console_ = print_to_console;
    }
    void TearDown() override
    {
        object_model_test::TearDown();
        overlay_pref = saved_;
        Draw_Focus = saved_draw_focus_;
        param_keyboard_change = saved_keyboard_change_;
        print_to_console = saved_console_;
    }

    c_dadozidi* make()
    {
        // An ASSERT cannot be used in a function that returns a value, so a null result still
        // reaches the caller, which has to check it.
        c_dadozidi* obj = c_obj_ui::obj_new<c_dadozidi>(c_root::root);
        EXPECT_NE(obj, nullptr);
        return obj;
    }
    static c_param* param(c_obj_ui* obj, const char* name)
    {
        c_param* p = obj->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }

    overlay_pref_rec saved_;
    bool saved_draw_focus_ = false;
    bool saved_keyboard_change_ = true;
    bool saved_console_ = true;
};

}  // namespace dadozidi_fixture

using dadozidi_fixture::Dadozidi;
