// Loading of the movie writer's video I/O module: beside the program first,
// then in the build's own folder (the test programs run from a folder of
// their own).
#include "bdd/image/cv_video_io.h"

#include <unistd.h>

#include <mutex>

#include "platform/library.h"

namespace {

std::string executable_folder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    std::string folder(path, static_cast<size_t>(n));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "" : folder.substr(0, slash);
}

struct module_state {
    const cv_video_io* table = nullptr;
    std::string error;
};

module_state load_module()
{
    module_state state;
    std::string tried;
    std::string folders[] = {executable_folder(),
#ifdef QVK_MODULE_DIR
                             QVK_MODULE_DIR
#endif
    };
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + CV_VIDEO_IO_MODULE;
        if (access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        void* handle = system_library_open(path.c_str());
        if (handle == nullptr) {
            state.error = std::string("cannot load ") + path + ": " + system_library_error();
            return state;
        }
        auto entry = reinterpret_cast<cv_video_io_entry>(system_library_symbol(handle, "qvk_cv_video_io"));
        state.table = entry ? entry() : nullptr;
        if (state.table == nullptr)
            state.error = path + " has no video I/O table";
        return state;
    }
    state.error = std::string("no ") + CV_VIDEO_IO_MODULE + " (looked for " + tried + ")";
    return state;
}

}  // namespace

const cv_video_io* cv_video_io_get(std::string* error)
{
    static std::once_flag once;
    static module_state state;
    std::call_once(once, [] { state = load_module(); });
    if (state.table == nullptr && error != nullptr)
        *error = state.error;
    return state.table;
}
