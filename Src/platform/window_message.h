#pragma once
// The window message that an X event of the application window stands for,
// numbered as the window code of the application core numbers its messages
// (the numbers of the system this program was first written for), with its
// two parameters. The window-message pre-filter and its trace work on these.
//
//   KeyPress / KeyRelease        0x0100 / 0x0101 (wParam: X key code)
//   ButtonPress 1, 2, 3          0x0201, 0x0207, 0x0204 (lParam: x | y << 16)
//   ButtonPress 4, 5 / 6, 7      0x020A / 0x020E (wheels)
//   ButtonPress 8, 9             0x020B
//   ButtonRelease 1, 2, 3, 8, 9  0x0202, 0x0208, 0x0205, 0x020C (wheels: none)
//   MotionNotify                 0x0200
//   EnterNotify                  0x0020 (cursor request, lParam 1: client area)
//   LeaveNotify                  0x02A3
//   FocusIn / FocusOut           0x0007 / 0x0008
//   Expose                       0x000F
//   ConfigureNotify              0x0003 (lParam: x | y << 16 of the window)
//   MapNotify / UnmapNotify      0x0018 (wParam 1 / 0)
//   CreateNotify / DestroyNotify 0x0001 / 0x0002
//   ClientMessage                0x0010 for the close request; a request made
//                                by system_window::post: its own message and
//                                parameters
// Other events stand for no message.
#include "base/types.h"

struct system_native_event;

bool window_message_of(const system_native_event& event, UINT32& message, UINT64& wparam, INT64& lparam);
