// The MediaPipe tracker: its factory, its parameter table, the process-wide
// values its rows show and the binding of the holistic tracking library.
// View thread only.
#include "device/mediapipe.h"

#include <cstdlib>
#include <string>

#include "base/print.h"
#include "bdd/image/bdd_img_mediapipe.h"
#include "device/device_settings.h"
#include "device/tracker_factory.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/library.h"

// Keeps one process-wide binding of the tracking library, shared by the tracker objects and the
// image modules. An active tracker's poll calls mediapipe_start, which opens the library, resolves
// its entry points and loads the model, recording progress in the two loaded flags. mediapipe_plug
// hands the image side two functions that look at this shared state at call time, so plugging may
// come before a tracker exists.
bool mediapipe_dll_loaded = false;
bool mediapipe_holistic_model_loaded = false;
bool mediapipe_verbose = false;
c_mediapipe_library mediapipe_library;

c_mediapipe_library::~c_mediapipe_library()
{
    // The entry points may no longer be valid once the library is freed, so they return to null
    // together with the flags that depend on them.
    free();
    init = nullptr;
    detect_frame_direct = nullptr;
    detect_camera = nullptr;
    release = nullptr;
    mediapipe_dll_loaded = false;
    mediapipe_holistic_model_loaded = false;
}

namespace {

// Each row: type, name, default, start value, minimum, maximum.
// Each row starts with the storage its value is bound to (null: none).
#define MEDIAPIPE_PARAMS_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&mediapipe_dll_loaded, param_type::Bool | PARAM_TYPE_LOCKED, "dll_loaded", 0, 0, 0, 1) \
    ROW(&mediapipe_holistic_model_loaded, param_type::Bool | PARAM_TYPE_LOCKED, "holistic_model_loaded", 0, 0, 0, 1) \
    ROW(&mediapipe_verbose, param_type::Bool, "verbose", 1, 0, 0, 1)

const c_param_def mediapipe_params[] = {
#define MEDIAPIPE_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    MEDIAPIPE_PARAMS_ROWS(MEDIAPIPE_PARAMS_DEF)
#undef MEDIAPIPE_PARAMS_DEF
};

static_assert(sizeof(mediapipe_params) / sizeof(mediapipe_params[0]) == c_mediapipe::PARAM_NB,
              "the MediaPipe tracker has 4 rows");

}  // namespace

c_factory_base* c_mediapipe::get_factory()
{
    static c_factory<c_mediapipe> factory("mediapipe", tracker_factory(), "mediapipe", "mediapipe", nullptr);
    return &factory;
}

c_mediapipe* c_mediapipe::cur = nullptr;

c_mediapipe::c_mediapipe(c_factory_base* factory) : c_tracker(factory)
{
    // The first object takes cur; one made while cur is set leaves it alone, here and in its
    // destructor.
    if (cur == nullptr)
        cur = this;
    param_init_with(mediapipe_params, PARAM_NB);
    // No "open" row: the tracker is always open, so an active one retries.
    want_open = true;
}

void c_mediapipe::poll()
{
    // The flag ends the retries. A failed open or a missing entry point is tried again on the next
    // poll, but a model that fails to load is not, because mediapipe_start has set the flag by
    // then.
    if (_active && start_with_mediapipe && !mediapipe_dll_loaded)
        mediapipe_start();
}

void mediapipe_folder(o_str& out)
{
    const char* env = std::getenv("QVK_MEDIAPIPE_DIR");
    // An unset and an empty variable both give the default, so folder[0] is a real character. A
    // value such as "models" is refused and leaves the result empty.
    const char* folder = (env && *env) ? env : "/opt/mediapipe";
    if (folder[0] != '/') {
        print_error("%s() the folder \"%s\" is not an absolute path", "mediapipe_folder", folder);
        out.set("");
        return;
    }
    out.set(folder);
}

void mediapipe_start()
{
    if (mediapipe_dll_loaded)
        return;
    c_mediapipe_library& lib = mediapipe_library;
    // The module may already be held from an earlier call that stopped at a missing entry point;
    // then the lookup below is repeated without opening the file again.
    if (!lib.is_loaded()) {
        o_str folder;
        mediapipe_folder(folder);
        // std::string cannot be built from null, hence the fallback to "". The default folder
        // gives "/opt/mediapipe/libMediapipeHolisticTracking.so"; an empty folder gives the bare
        // file name, which fails the leading slash test below.
        std::string path = folder.c_str() ? folder.c_str() : "";
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += MEDIAPIPE_LIBRARY_FILE;
        // A folder that is not absolute loads nothing (no search through the
        // current directory).
        void* handle = path[0] == '/' ? system_library_open(path.c_str()) : nullptr;
        if (handle == nullptr) {
            print_error("Trying to load %s", "MediapipeHolisticTracking");
            print_error("Error %s", path[0] == '/' ? system_library_error() : "no absolute folder");
            return;
        }
        lib.module = handle;
    }
    // The addresses are collected locally and published once all four are found, so a non-null
    // detect_frame_direct means the whole set was resolved.
    void* entries[4] = {};
    const C_PCHAR names[4] = {"MediapipeHolisticTrackingInit", "MediapipeHolisticTrackingDetectFrameDirect",
                              "MediapipeHolisticTrackingDetectCamera", "MediapipeHolisticTrackingRelease"};
    for (INT32 i = 0; i < 4; i++) {
        entries[i] = lib.get_proc(names[i]);
        if (entries[i] == nullptr)
            return;
    }
    lib.init = reinterpret_cast<INT32 (*)(C_PCHAR, bool, bool, bool, bool)>(entries[0]);
    lib.detect_frame_direct = reinterpret_cast<INT32 (*)(INT32, INT32, void*, void*, bool)>(entries[1]);
    lib.detect_camera = entries[2];
    lib.release = entries[3];
    mediapipe_dll_loaded = true;
    o_str folder;
    mediapipe_folder(folder);
    std::string graph = folder.c_str() ? folder.c_str() : "";
    if (!graph.empty() && graph.back() != '/')
        graph += '/';
    graph += MEDIAPIPE_GRAPH_FILE;
    // Here non-zero means success, the reverse of the trackers' open, where 0 does.
    if (lib.init(graph.c_str(), false, true, true, true) != 0) {
        print_good_news("Mediapipe : Holistic tracking model loaded %s", MEDIAPIPE_GRAPH_FILE);
        mediapipe_holistic_model_loaded = true;
    } else {
        print_error("Mediapipe : Failed to load Holistic tracking model %s", MEDIAPIPE_GRAPH_FILE);
    }
}

c_mediapipe::~c_mediapipe()
{
    if (cur == this)
        cur = nullptr;
}

void mediapipe_plug()
{
    bdd_img_mediapipe_service.ready = [] {
        return c_mediapipe::cur != nullptr && c_mediapipe::cur->_active && mediapipe_holistic_model_loaded &&
               mediapipe_library.detect_frame_direct != nullptr;
    };
    // A caller that has not asked ready first gets 0 while the library is unbound, instead of a
    // call through null.
    bdd_img_mediapipe_service.detect_frame = [](INT32 width, INT32 height, void* pixels, void* result) -> INT32 {
        if (mediapipe_library.detect_frame_direct == nullptr)
            return 0;
        return mediapipe_library.detect_frame_direct(width, height, pixels, result, false);
    };
}

void c_mediapipe::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Three of the addresses are process-wide, so switching verbose through one tracker shows in
    // the others; _active alone belongs to this object.
    void* const values[] = {
#define MEDIAPIPE_PARAMS_VALUE(storage, ...) storage,
        MEDIAPIPE_PARAMS_ROWS(MEDIAPIPE_PARAMS_VALUE)
#undef MEDIAPIPE_PARAMS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}
