#pragma once
// c_mediapipe: the MediaPipe body tracker, made by the tracker start-up when
// start_with_mediapipe is on. Here: the class, its factory and its parameter
// table. Its active flag is the object's own; whether the tracking library
// and the holistic model are loaded, and the tracker's trace switch, are
// process-wide and shared by every tracker object. View thread only.
#include "base/dll_linker.h"
#include "base/types.h"
#include "object/obj_ui.h"

// Read-outs: the tracking library is loaded; the holistic model is loaded.
extern bool mediapipe_dll_loaded;
extern bool mediapipe_holistic_model_loaded;
// Extra log lines of the tracker.
extern bool mediapipe_verbose;
// The binding of the tracking library: one process-wide object from program
// start to exit, which releases the library at exit when it was loaded.
class c_mediapipe_library : public c_library_shared {
public:
    c_mediapipe_library() = default;
    ~c_mediapipe_library() override;
};
extern c_mediapipe_library mediapipe_library;

class c_mediapipe : public c_obj_ui {
public:
    explicit c_mediapipe(c_factory_base* factory = get_factory());
    ~c_mediapipe() override;
    // Registry name "mediapipe", label "mediapipe", extension "mediapipe";
    // a tracker class (super factory "tracker").
    static c_factory_base* get_factory();

    void param_bind() override;

    static constexpr INT32 PARAM_NB = 4;
};
