// The GL layer's steps of the environment sequence and of the GL preferences,
// handed to the environment's and the preferences' hooks at start. View thread.
#include "gol/gol_env.h"

#include "files/env/env.h"
#include "gol/cl/cl_platform.h"
#include "gol/core/fbo.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_ui_rows.h"

namespace {

// The first report is the whole GL start; later loads report the context.
void report_context()
{
    static bool started = false;
    if (!started) {
        started = true;
        GOL::init();
    } else {
        GOL::print_context();
    }
}

void check_error(C_PCHAR where)
{
    GOL::check_point(where);
}

void swap_control_check()
{
    GOL::OS::check_swap_control();
}

// The usable colour attachments and the frame-buffer output table.
void bindings_reset()
{
    GOL::fbo_color_attachment_max_update();
    GOL::fbo_outputs_reset();
}

}  // namespace

void gol_env_plug()
{
    qvk_env::services& s = qvk_env::env_services;
    s.gl_check_error = &check_error;
    s.opencl_init = &QVK_OPENCL::c_opencl::init;
    s.opencl_allowed = [] { return static_cast<bool>(GOL::opencl_allow); };
    s.gl_report_context = &report_context;
    s.gl_update_caps = &GOL::update_caps;
    s.gl_swap_control_check = &swap_control_check;
    s.gl_debug_output_update = &GOL::debug_output_update;
    s.gl_bindings_reset = &bindings_reset;
    gol_ui_plug();
}
