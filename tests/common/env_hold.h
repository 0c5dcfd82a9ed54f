#pragma once
// An environment variable set for the length of a scope (a test's HOME for
// the program it starts), then put back as it was.
#include <cstdlib>
#include <string>

namespace qvk_e2e {

struct env_hold {
    std::string name;
    std::string old;
    bool had = false;
    env_hold(const std::string& n, const std::string& value) : name(n)
    {
        const char* v = std::getenv(n.c_str());
        had = v != nullptr;
        old = v ? v : "";
        setenv(n.c_str(), value.c_str(), 1);
    }
    ~env_hold()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    env_hold(const env_hold&) = delete;
    env_hold& operator=(const env_hold&) = delete;
};

}  // namespace qvk_e2e
