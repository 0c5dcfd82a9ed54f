// The check that keeps file names from the network inside the user folders
// (files/folders/user_path.h). Any thread; reads the folder texts set at start.
#include "files/folders/user_path.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "files/dir.h"
#include "files/folders/folders.h"

namespace {

namespace fs = std::filesystem;

// The path made absolute and resolved as far as it exists; empty on failure.
fs::path resolved(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    std::error_code error;
    fs::path path = fs::absolute(fs::path(text), error);
    if (error)
        return {};
    path = fs::weakly_canonical(path, error);
    if (error)
        return {};
    return path.lexically_normal();
}

bool inside(const fs::path& path, const o_str& folder)
{
    if (folder.len <= 0)
        return false;
    const fs::path base = resolved(folder.c_str());
    if (base.empty())
        return false;
    std::string b = base.string();
    while (b.size() > 1 && b.back() == '/')
        b.pop_back();
    const std::string p = path.string();
    if (p == b)
        return true;
    return p.size() > b.size() && p.compare(0, b.size(), b) == 0 && (b == "/" || p[b.size()] == '/');
}

}  // namespace

bool path_stays_below(C_PCHAR name)
{
    if (name == nullptr || name[0] == 0)
        return true;
    if (name[0] == '/' || name[0] == '\\' || name[0] == '~' || name[1] == ':')
        return false;
    for (const char* p = name; *p;) {
        const char* e = p;
        while (*e && *e != '/' && *e != '\\')
            ++e;
        if (e - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *e ? e + 1 : e;
    }
    return true;
}

bool path_inside_user_folders(C_PCHAR name)
{
    if (name == nullptr || name[0] == 0)
        return false;
    const fs::path path = resolved(name);
    if (path.empty())
        return false;
    return inside(path, dir_user) || inside(path, dir_net) || inside(path, dir_app);
}
