#pragma once
// c_multitouch_master: the touch input master. It probes the display's touch
// devices at start, turns the touch inputs the window hands it into the
// process-wide list of touch points in main-viewport coordinates (0 .. 1 from
// the left and from the bottom edge) and publishes it to the blob tracking.
// One instance, saved with the preferences ("Multitouch->"). The list and
// blob_nb are guarded by the touch lock; everything else is view thread.
#include <vector>

#include "base/types.h"
#include "bdd/point/blob.h"
#include "object/obj_ui.h"

struct touch_input_record;

// The main viewport's rectangle in window pixels (y from the bottom); set
// by the program at start, false when there is none.
extern bool (*multitouch_viewport)(INT32* x, INT32* y, INT32* width, INT32* height);

class c_multitouch_master : public c_obj_ui {
public:
    explicit c_multitouch_master(c_factory_base* factory = get_factory());
    ~c_multitouch_master() override;
    // "multitouch_master" ("Multitouch Master", extension "multitouch_master").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 14;
    static constexpr INT32 INPUT_MAX = 256;  // inputs read of one message

    void update() override;
    void param_bind() override;

    // Sets the five device flags from a digitizer word (the display's probe
    // when none is given).
    void init_digitizer();
    void init_digitizer_from(UINT32 digitizer);
    // One touch message of `count` inputs (at most INPUT_MAX are read): the
    // touch list becomes the points not up; gives 1 (the message is taken).
    INT32 receive_touch_inputs(const touch_input_record* inputs, INT32 count);
    // A window's touch or gesture message (the pre-filter's): the touch
    // message's inputs read from its handle (lparam), as many as the low 16
    // bits of wparam say. Non-zero when it was taken; 0 for the gestures, any
    // other message and a handle that names no inputs (the touch list is
    // then emptied).
    INT64 receive_touch_event_win(UINT64 window, UINT32 message, UINT64 wparam, INT64 lparam);
    // The inputs of one message without its verbose line (the callers above
    // say it with the count they were given): the touch list becomes the
    // points not up; gives 1, or 0 for a negative count or missing inputs.
    INT32 take_touch_inputs(const touch_input_record* inputs, INT32 count);

    // Asks for the window's touch input when multitouch_possible is on, with
    // the flags the parameters ask for; keeps the window.
    void attach_window(UINT64 native_window);
    // Flags -42: from the master (1 with start_non_coalesced, + 2 with
    // start_palm_detection; 0 without a master). False, with its lines, when
    // the display refuses.
    static bool register_touch_window(UINT64 native_window, INT32 flags);

    // Keeps the O key from every application of the display (unless it is
    // kept already): "Keyboard Hook installed, O will be disabled", or
    // "Can't install hook" when the display refuses; the unhook lets it go
    // ("Keyboard Unhooked") when it was kept.
    void keyboard_hook();
    void keyboard_unhook();
    bool hook_installed = false;

    static void touch_lock();
    static void touch_unlock();
    // The entry at an index (below blob_nb, the lock held).
    static c_blob* get_touch_blob(INT32 index);

    // The one instance (the program's start makes it).
    static c_multitouch_master* instance;
    // Makes the instance under the preference node and probes the devices.
    static void create_instance();

    bool start_non_coalesced = true;
    bool start_palm_detection = false;
    bool disable_win_ui_edge = false;
    bool disable_win_o = false;
    INT32 orientation = 0;  // "None", "Landscape", "Portrait", "Landscape Flipped", "Portrait Flipped"
    bool verbose_touch = false;
    bool multitouch_possible = false;
    bool multitouch_integrated = false;
    bool multitouch_external = false;
    bool pen_integrated = false;
    bool pen_external = false;
    bool verbose_gesture = false;
    INT32 blob_nb = 0;

    UINT64 window = 0;  // the window attached (0: none)
};
