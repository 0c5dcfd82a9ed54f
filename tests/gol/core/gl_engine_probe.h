#pragma once
// Probe GL items that log their passes, the guard of the item counters and
// the list type the engine tests compare logs with.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "gol/core/gl_engine.h"
#include "gol/core/gol_settings.h"

namespace gl_engine_probe {

// Calls of the probe items, in order, from any thread.
struct call_log {
    std::mutex lock;
    std::vector<std::string> lines;
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

class probe_item : public gl::item {
public:
    probe_item(std::string tag_, call_log* log_, bool* deleted_ = nullptr) : tag(std::move(tag_)), log(log_), deleted(deleted_) {}
    ~probe_item() override
    {
        if (deleted)
            *deleted = true;
    }
    C_PCHAR type_name() const override { return "probe"; }
    void define_buffer() override
    {
        log->add(tag + ".define");
        if (on_define)
            on_define();
    }
    void update_ogl() override { log->add(tag + ".update"); }
    void delete_ogl() override { log->add(tag + ".delete"); }

    std::string tag;
    call_log* log;
    bool* deleted;
    std::function<void()> on_define;
};

// Keeps the item counters of the process as they were.
struct item_counts_guard {
    INT32 current = GOL::gl_item_nb_current;
    INT32 generated = GOL::gl_item_nb_generated;
    ~item_counts_guard()
    {
        GOL::gl_item_nb_current = current;
        GOL::gl_item_nb_generated = generated;
    }
};

using strings = std::vector<std::string>;

}  // namespace gl_engine_probe

using gl_engine_probe::call_log;
using gl_engine_probe::item_counts_guard;
using gl_engine_probe::probe_item;
using gl_engine_probe::strings;
