// Loading of the program's modules: beside the program first, then in the
// build's own folder (the test programs run from a folder of their own).
#include "platform/program_module.h"

#include <unistd.h>

#include "platform/library.h"
#include "platform/process_list.h"

namespace {

std::string executable_folder()
{
    std::string folder;
    if (!process_exe_path(static_cast<UINT32>(getpid()), folder))
        return "";
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "" : folder.substr(0, slash);
}

const void* module_open(C_PCHAR file, C_PCHAR entry, std::string* error)
{
    std::string tried;
    const std::string folders[] = {executable_folder(),
#ifdef QVK_MODULE_DIR
                                   QVK_MODULE_DIR
#endif
    };
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + file;
        if (access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        void* handle = system_library_open(path.c_str());
        if (handle == nullptr) {
            if (error)
                *error = std::string("cannot load ") + path + ": " + system_library_error();
            return nullptr;
        }
        using entry_fn = const void* (*)();
        auto get = reinterpret_cast<entry_fn>(system_library_symbol(handle, entry));
        const void* table = get ? get() : nullptr;
        if (table == nullptr && error)
            *error = path + " has no " + entry;
        return table;
    }
    if (error)
        *error = std::string("no ") + file + " (looked for " + tried + ")";
    return nullptr;
}

}  // namespace

const void* program_module::table(std::string* error)
{
    std::call_once(once_, [this] { table_ = module_open(file_, entry_, &error_); });
    if (table_ == nullptr && error != nullptr)
        *error = error_;
    return table_;
}
