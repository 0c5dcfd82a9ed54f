#pragma once
// c_mediapipe: the MediaPipe body tracker, made by the tracker start-up when
// start_with_mediapipe is on, and mediapipe_start, which binds the holistic
// tracking library by absolute path from its folder and loads the model. Its active flag is the object's own; whether the tracking library
// and the holistic model are loaded, and the tracker's trace switch, are
// process-wide and shared by every tracker object. View thread only.
#include "base/dll_linker.h"
#include "base/o_str.h"
#include "base/types.h"
#include "device/tracker_base.h"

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
    // Entry points, null until all four are resolved.
    INT32 (*init)(C_PCHAR graph, bool, bool, bool, bool) = nullptr;
    INT32 (*detect_frame_direct)(INT32 width, INT32 height, void* pixels, void* result, bool) = nullptr;
    void* detect_camera = nullptr;
    void* release = nullptr;
};
extern c_mediapipe_library mediapipe_library;

// The library's file and the model's graph file, looked up in the folder of
// the environment variable QVK_MEDIAPIPE_DIR (default "/opt/mediapipe").
constexpr C_PCHAR MEDIAPIPE_LIBRARY_FILE = "libMediapipeHolisticTracking.so";
constexpr C_PCHAR MEDIAPIPE_GRAPH_FILE = "holistic_tracking_cpu.pbtxt";
// The folder, absolute; empty (with an error line) when the setting is not
// an absolute path.
void mediapipe_folder(o_str& out);
// Does nothing once bound. Loads the library from the folder ("Trying to load
// %s" and "Error %s" on failure), resolves its four entry points (none
// missing: dll_loaded) and loads the holistic model from the folder's graph
// file. The current directory is never changed.
void mediapipe_start();

class c_mediapipe : public c_tracker {
public:
    explicit c_mediapipe(c_factory_base* factory = get_factory());
    ~c_mediapipe() override;
    // Registry name "mediapipe", label "mediapipe", extension "mediapipe";
    // a tracker class (super factory "tracker").
    static c_factory_base* get_factory();

    void param_bind() override;
    INT32 open() override { return 0; }
    void close() override {}
    // While active with start_with_mediapipe on and the library not bound:
    // mediapipe_start.
    void poll() override;

    static constexpr INT32 PARAM_NB = 4;
    // The first tracker object made and still alive (null: none).
    static c_mediapipe* cur;
};

// Plugs the image modules' access to the tracking: ready while the tracker
// object exists and is active and the holistic model is loaded; the frame
// detection of the bound library.
void mediapipe_plug();
