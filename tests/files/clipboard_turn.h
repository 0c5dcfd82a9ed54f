#pragma once
// Clipboard tests' helpers: turns between test processes sharing a display,
// the display check and the clipboard's text now.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "common/own_display.h"
#include "platform/clipboard.h"

namespace {

// Test processes sharing a display take turns with the clipboard.
class clipboard_turn {
public:
    clipboard_turn()
    {
        fd_ = open("/tmp/qvk_clipboard_test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~clipboard_turn()
    {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    clipboard_turn(const clipboard_turn&) = delete;
    clipboard_turn& operator=(const clipboard_turn&) = delete;

private:
    int fd_ = -1;
};

// An X server left without clients resets itself and refuses connections
// for a moment: a few tries tell a missing display from a resetting one.
inline void close_clipboard()
{
    system_clipboard_close();
}

inline bool display_present()
{
    if (!own_display_use(&close_clipboard))
        return false;
    for (int i = 0; i < 40; i++) {
        if (system_clipboard_open() == CLIPBOARD_OK)
            return true;
        usleep(25000);
    }
    return false;
}

inline std::string clipboard_now()
{
    std::string out;
    system_clipboard_get_text(out);
    return out;
}

}  // namespace
