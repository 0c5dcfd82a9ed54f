#pragma once
// The X clipboard tests' other X client (x_peer), the session lock and the
// fixture SystemClipboard, shared by the platform layer's tests and the files
// layer's.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/own_display.h"
#include "common/display_required.h"
#include "platform/clipboard.h"

// The X11 clipboard layer against another X client played by the test: it
// reads what the layer serves and owns the selection with texts of its own.
// Runs only where an X display can be opened (xvfb-run). Test processes that
// share a display take a file lock, so that only one owns CLIPBOARD at a time.
namespace {

int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

class clipboard_session_lock {
public:
    clipboard_session_lock()
    {
        fd_ = open("/tmp/qvk_clipboard_test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~clipboard_session_lock()
    {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }

private:
    int fd_ = -1;
};

struct selection_data {
    bool answered = false;
    Atom type = None;
    int format = 0;
    std::string bytes;
    std::vector<Atom> atoms;
};

// Another program: its own connection and window.
class x_peer {
public:
    x_peer()
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        targets = XInternAtom(display, "TARGETS", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        incr = XInternAtom(display, "INCR", False);
        png = XInternAtom(display, "image/png", False);
        property = XInternAtom(display, "PEER_DATA", False);
        XFlush(display);
    }
    ~x_peer()
    {
        stop_serving();
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    // Asks the owner of CLIPBOARD for the target and waits for the answer.
    selection_data read(Atom target, int timeout_ms = 2000)
    {
        selection_data out;
        XDeleteProperty(display, window, property);
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XFlush(display);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != SelectionNotify)
                    continue;
                if (event.xselection.property == None)
                    return out;
                unsigned char* data = nullptr;
                unsigned long items = 0, after = 0;
                XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &out.type,
                                   &out.format, &items, &after, &data);
                out.answered = true;
                if (data) {
                    if (out.format == 32)
                        out.atoms.assign((Atom*)data, (Atom*)data + items);
                    else
                        out.bytes.assign((char*)data, items);
                    XFree(data);
                }
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return out;
    }

    // Owns CLIPBOARD and answers from a thread of its own: TARGETS with the
    // offered targets, each offered target with the text (in pieces of
    // piece_size bytes when incremental). A silent peer never answers.
    void own(std::vector<Atom> offered, const std::string& bytes, bool silent = false, bool incremental = false,
             size_t piece_size = 0)
    {
        offered_ = std::move(offered);
        text_ = bytes;
        silent_ = silent;
        incremental_ = incremental;
        piece_size_ = piece_size;
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);  // owned before the layer asks
        stop_ = false;
        thread_ = std::thread([this] { serve(); });
    }

    void stop_serving()
    {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
    }

    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = None, targets = None, utf8 = None, incr = None, png = None, property = None;

private:
    void reply(const XSelectionRequestEvent& request, Atom property_set)
    {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xselection.type = SelectionNotify;
        event.xselection.requestor = request.requestor;
        event.xselection.selection = request.selection;
        event.xselection.target = request.target;
        event.xselection.time = request.time;
        event.xselection.property = property_set;
        XSendEvent(display, request.requestor, False, NoEventMask, &event);
        XFlush(display);
    }

    void serve()
    {
        // Incremental transfer in progress.
        Window piece_window = 0;
        Atom piece_property = None, piece_type = None;
        size_t piece_at = 0;
        bool piece_done = false;
        while (!stop_) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest && !silent_) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    if (request.target == targets) {
                        std::vector<Atom> list = offered_;
                        list.insert(list.begin(), targets);
                        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                        (unsigned char*)list.data(), (int)list.size());
                        reply(request, request.property);
                    } else if (std::find(offered_.begin(), offered_.end(), request.target) != offered_.end()) {
                        if (incremental_) {
                            XSelectInput(display, request.requestor, PropertyChangeMask);
                            long size = (long)text_.size();
                            XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                            (unsigned char*)&size, 1);
                            piece_window = request.requestor;
                            piece_property = request.property;
                            piece_type = request.target;
                            piece_at = 0;
                            piece_done = false;
                        } else {
                            XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                            PropModeReplace, (const unsigned char*)text_.data(), (int)text_.size());
                        }
                        reply(request, request.property);
                    } else {
                        reply(request, None);
                    }
                } else if (event.type == PropertyNotify && piece_window && event.xproperty.window == piece_window &&
                           event.xproperty.atom == piece_property && event.xproperty.state == PropertyDelete &&
                           !piece_done) {
                    size_t n = std::min(piece_size_, text_.size() - piece_at);
                    XChangeProperty(display, piece_window, piece_property, piece_type, 8, PropModeReplace,
                                    (const unsigned char*)text_.data() + piece_at, (int)n);
                    XFlush(display);
                    piece_at += n;
                    if (n == 0) {
                        piece_done = true;
                        XSelectInput(display, piece_window, NoEventMask);
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<Atom> offered_;
    std::string text_;
    bool silent_ = false;
    bool incremental_ = false;
    size_t piece_size_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A connection kept for the whole test process: an X server without any
// client resets itself, and refuses connections while it does.
Display* open_anchor()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    // The server may be resetting after another test process left.
    for (int i = 0; i < 40; i++) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return nullptr;
}

Display*& anchor_slot()
{
    static Display* anchor = nullptr;
    return anchor;
}

// At exit, before the test's own X server stops.
void close_connections()
{
    system_clipboard_close();
    if (anchor_slot()) {
        XCloseDisplay(anchor_slot());
        anchor_slot() = nullptr;
    }
}

Display* anchor_display()
{
    static bool opened = false;
    if (!opened) {
        opened = true;
        own_display_use(&close_connections);
        anchor_slot() = open_anchor();
    }
    return anchor_slot();
}

class SystemClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (anchor_display() == nullptr)
            QVK_DISPLAY_MISSING("no X display");
        handler_before = XSetErrorHandler(ignore_x_errors);
        ASSERT_EQ(system_clipboard_open(), CLIPBOARD_OK);
        peer = std::make_unique<x_peer>();
        ASSERT_NE(peer->display, nullptr);
    }
    void TearDown() override
    {
        peer.reset();
        system_clipboard_close();
        // The process's own handler again: the platform checks its requests
        // against the errors it records.
        if (handler_before != nullptr)
            XSetErrorHandler(handler_before);
    }

    // Waits until the layer has seen that it lost the selection.
    bool wait_not_owner()
    {
        for (int i = 0; i < 500; i++) {
            if (!system_clipboard_is_owner())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    clipboard_session_lock lock;
    std::unique_ptr<x_peer> peer;
    XErrorHandler handler_before = nullptr;
};

}  // namespace

