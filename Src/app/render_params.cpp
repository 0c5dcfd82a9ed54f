// The application object's frame parameters (render_params.h). View thread.
#include "app/render_params.h"

#include "app/app.h"
#include "app/thread/window_thread.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "render/frame_services.h"
#include "tree/app_object.h"

void render_params_attach(INT32* index)
{
    c_app* app = c_app::cur;
    if (index == nullptr)
        return;
    const INT32 i = *index;
    *index = i + 20;
    // The block's rows are i + 2 .. i + 20: all of them must lie in the table.
    if (app == nullptr || i < 0 || i + 20 >= app->_params.nb)
        return;
    auto bind = [&](INT32 k, void* value) { app->_params.data[i + k].value = value; };
    bind(2, &sleep_render_before);
    bind(3, &sleep_render_before_millisec);
    bind(4, reinterpret_cast<void*>(&sleep_message));
    bind(5, reinterpret_cast<void*>(&sleep_message_millisec));
    bind(6, reinterpret_cast<void*>(&sleep_runner));
    bind(7, reinterpret_cast<void*>(&sleep_runner_millisec));
    bind(9, &frame_render_index);
    bind(10, &frame_render_verbose);
    bind(11, &frame_time_in_sec);
    bind(12, &frame_time_in_sec_with_swap);
    bind(13, &frame_per_sec);
    bind(14, &frame_per_sec_with_swap);
    bind(15, &frame_per_sec_average);
    bind(16, &frame_per_sec_with_swap_average);
    bind(17, &app->vbl_count_active);
    bind(18, &app->vbl_count);
    bind(19, &app->vbl_frame_count);
    bind(20, &app->vbl_frame_count_min);
}
