#pragma once
// Points DISPLAY at an X server of this test process's own, started on first
// use. Tests of other processes may hold the shared server (XGrabServer)
// while they send their events, which would stall a selection exchange; the
// clipboard tests run on their own server instead. At exit, before_stop runs
// (it closes what is still connected), then the server is stopped.
#include <cstdlib>

#include "common/xvfb_server.h"

inline bool own_display_use(void (*before_stop)())
{
    static xvfb_server* server = nullptr;
    static void (*stop_hook)() = nullptr;
    if (server != nullptr)
        return true;
    if (std::getenv("DISPLAY") == nullptr)
        return false;  // no X at all here: the tests say the display is missing
    server = new xvfb_server();
    if (server->name().empty()) {
        delete server;
        server = nullptr;
        return false;
    }
    setenv("DISPLAY", server->name().c_str(), 1);
    stop_hook = before_stop;
    std::atexit([] {
        if (stop_hook)
            stop_hook();
        delete server;
        server = nullptr;
    });
    return true;
}
