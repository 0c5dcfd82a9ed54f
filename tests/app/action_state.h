#pragma once
// The process-wide values that the numbered actions change, taken when made
// and put back by restore(), so that each case of the action tests starts
// from the same settings.
#include <string>

#include "app/app_settings.h"
#include "app/input/keyboard.h"
#include "app/registrations.h"
#include "app/start_settings.h"
#include "app/thread/window_modes.h"
#include "base/clock.h"
#include "files/pref/pref.h"
#include "gol/core/gol_settings.h"
#include "object/tbuf.h"
#include "render/frame_pass.h"
#include "render/snapshot.h"
#include "ui/dadozidi.h"

// The process-wide values the actions change, put back after each case.
struct saved_state {
    INT32 camera_format_ = camera_format;
    INT32 camera_format_last_ = camera_format_last;
    UINT32 fullscreen_mode_ = fullscreen_mode;
    bool camera_edit_ = camera_edit;
    UINT32 move_type_ = move_type;
    UINT32 move_left_type_ = move_left_type;
    std::string mouse_move_label_ = mouse_move_label.c_str();
    bool clean_render_ = clean_render;
    bool edit_ = edit;
    UINT32 keyboard_country_ = keyboard_country;
    INT32 slide_index_ = slide_index;
    overlay_pref_rec overlay_ = overlay_pref;
    bool draw_focus_ = Draw_Focus;
    bool depth_allow_ = GOL::depth_allow;
    bool light_allow_ = GOL::light_allow;
    bool texture_allow_ = GOL::texture_allow;
    bool bounding_box_ = GOL::bounding_box_on_current;
    bool cursor_hide_in_render_ = cursor_hide_in_render;
    bool cursor_hide_when_static_ = cursor_hide_when_static;
    bool time_real_time_ = time_real_time;
    bool tbuf_active_ = tbuf_active;
    render_area_geometry render_geometry_ = render_geometry;
    // A snapshot asked by an action is saved at the end of the next frame,
    // which would be another case's (and in the working folder's parent).
    bool snapshot_pending_ = snapshot_save_pending();

    void restore() const
    {
        camera_format = camera_format_;
        camera_format_last = camera_format_last_;
        fullscreen_mode = fullscreen_mode_;
        camera_edit = camera_edit_;
        move_type = move_type_;
        move_left_type = move_left_type_;
        mouse_move_label.set(mouse_move_label_.c_str());
        clean_render = clean_render_;
        edit = edit_;
        keyboard_country = keyboard_country_;
        slide_index = slide_index_;
        overlay_pref = overlay_;
        Draw_Focus = draw_focus_;
        GOL::depth_allow = depth_allow_;
        GOL::light_allow = light_allow_;
        GOL::texture_allow = texture_allow_;
        GOL::bounding_box_on_current = bounding_box_;
        cursor_hide_in_render = cursor_hide_in_render_;
        cursor_hide_when_static = cursor_hide_when_static_;
        time_real_time = time_real_time_;
        tbuf_active = tbuf_active_;
        render_geometry = render_geometry_;
        if (!snapshot_pending_)
            snapshot_request_clear();
    }
};
