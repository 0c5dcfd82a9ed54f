// The application object's frame parameters bind the frame settings.
#include <gtest/gtest.h>

#include <vector>

#include "app/render_params.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "tree/app_object.h"

namespace {

using RenderParams = object_model_test;

TEST_F(RenderParams, FrameParametersOfTheApplicationBindTheFrameSettings)
{
    c_obj_ui* obj = c_app::get_factory()->create_obj();
    ASSERT_NE(obj, nullptr);
    c_app* app = static_cast<c_app*>(obj);
    ASSERT_EQ(c_app::cur, app);
    const INT32 sleep = app->_params.get_index_by_name("Sleep...");
    ASSERT_GE(sleep, 0);
    // The header sits at index + 1 (parameters counted from 1).
    INT32 index = sleep;
    // The table binds the same storage as the attach.
    const c_param* p = app->_params.get_param_by_name("frame_per_sec_average");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, static_cast<void*>(&frame_per_sec_average));
    const void* before[21];
    for (INT32 k = 1; k <= 20; k++)
        before[k] = app->_params.data[index + k].value;
    render_params_attach(&index);
    EXPECT_EQ(index, sleep + 20);
    EXPECT_STREQ(app->_params.data[sleep + 1].get_name(), "Sleep...");
    EXPECT_STREQ(app->_params.data[sleep + 8].get_name(), "Timing...");
    EXPECT_STREQ(app->_params.data[sleep + 15].get_name(), "frame_per_sec_average");
    for (INT32 k = 1; k <= 20; k++)
        if (k != 1 && k != 8) {
            EXPECT_EQ(app->_params.data[sleep + k].value, before[k]) << app->_params.data[sleep + k].get_name();
        }
    EXPECT_EQ(app->_params.data[sleep + 13].value, static_cast<void*>(&frame_per_sec));
    delete obj;
}

// A block that would end past the table's last row binds none of its rows;
// the index moves on all the same.
TEST_F(RenderParams, ABlockPastTheTablesEndBindsNothing)
{
    c_obj_ui* obj = c_app::get_factory()->create_obj();
    ASSERT_NE(obj, nullptr);
    c_app* app = static_cast<c_app*>(obj);
    const INT32 nb = app->_params.nb;
    ASSERT_GT(nb, 21);
    for (INT32 start : {nb - 20, nb - 1}) {
        std::vector<const void*> before;
        for (INT32 k = 0; k < nb; k++)
            before.push_back(app->_params.data[k].value);
        INT32 index = start;
        render_params_attach(&index);
        EXPECT_EQ(index, start + 20);
        for (INT32 k = 0; k < nb; k++)
            EXPECT_EQ(app->_params.data[k].value, before[static_cast<size_t>(k)]) << "row " << k << " from " << start;
    }
    delete obj;
}

}  // namespace
