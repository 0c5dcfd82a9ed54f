#pragma once
// Message boxes and developer dialogs. One box is shown at a time; a box
// asked for while another is open prints a line and answers at once.
#include <atomic>
#include <cstdarg>
#include "base/types.h"

extern std::atomic<INT32> dialog_open_count;
extern std::atomic<bool> dialog_in_use;

// The one-box rule for any modal box of the system: takes the box slot when
// no box is open (test and increment in one step) and gives true, or gives
// false when a box is already open. Every successful take is paired with
// dialog_open_leave.
bool dialog_open_try_enter();
void dialog_open_leave();
// The modal flag for any modal box or dialog: set from the first enter to the
// last leave, so that a box that ends does not clear the flag while another
// is still up.
void dialog_in_use_enter();
void dialog_in_use_leave();

void print_error_box(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_error_box_titled(C_PCHAR title, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_error_box_v(C_PCHAR title, C_PCHAR format, va_list args) QVK_PRINTF(2, 0);
void print_warning_box(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_good_news_box(C_PCHAR format, ...) QVK_PRINTF(1, 2);
bool box_warning_ok_cancel(C_PCHAR title, C_PCHAR format, ...) QVK_PRINTF(2, 3);
// Run before each box is shown: the application core sets it at start to
// settle the pending context-menu attachments; while null, nothing is done.
extern void (*box_before_show)();

// style: BOX_* flags of platform/box.h; the box is always brought to the
// foreground and takes the input focus (BOX_SETFOREGROUND is added). While
// another box is open: "dialog already used will return %d", busy_answer.
int box_with_flags(void* owner, C_PCHAR text, C_PCHAR title, UINT32 style, int busy_answer);

bool box_error_no_more(C_PCHAR title, C_PCHAR format, ...) QVK_PRINTF(2, 3);
int box_message_other(C_PCHAR title, C_PCHAR format, ...) QVK_PRINTF(2, 3);

// Developer dialog settings, set before each developer dialog.
struct box_dev_settings {
    const char* title;
    const char* text;
    bool other;
    int picture;
};
extern box_dev_settings box_dev_current;
