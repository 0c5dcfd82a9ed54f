// Numbers as fixed-width digits.
#include "base/strnum.h"

#include "base/print.h"

namespace strnum {

INT32 digit_count(INT64 value)
{
    // Starts at 1 so that 0 counts as one digit; 1234 shrinks to 123, 12, 1 and gives 4.
    INT32 n = 1;
    while (value >= 10) {
        value /= 10;
        n++;
    }
    return n;
}

void make(PCHAR buffer, INT32 n, INT32 value)
{
    if (!buffer) {
        debug_break("NUll string passed to %s()", "strnum::make");
        return;
    }
    if (value < 0) {
        debug_break("number negative in %s()", "strnum::make");
        return;
    }
    // Filled from the last place backwards, because value % 10 yields the lowest digit first: with
    // n = 4, 57 becomes "0057".
    for (INT32 i = n - 1; i >= 0; i--) {
        buffer[i] = (char)('0' + value % 10);
        value /= 10;
    }
    // One digit more than n is dropped silently.
    if (value >= 10)
        debug_break("number too big in %s()", "strnum::make");
}

void make_with_blank(PCHAR buffer, INT32 value)
{
    if (!buffer) {
        debug_break("NUll string passed to %s()", "strnum::make_with_blank");
        return;
    }
    if (value < 0) {
        debug_break("number negative in %s()", "strnum::make_with_blank");
        return;
    }
    if (value >= 10000)
        debug_break("number too big in strnum::make()");
    // Each place is blanked by the size of the whole value, not by its own digit, so 105 keeps its
    // inner zero while 7 gets two blanks before it.
    buffer[0] = value >= 100 ? (char)('0' + (value / 100) % 10) : ' ';
    buffer[1] = value >= 10 ? (char)('0' + (value / 10) % 10) : ' ';
    buffer[2] = value >= 1 ? (char)('0' + value % 10) : ' ';
}

INT32 sprint(PCHAR buffer, INT32 value)
{
    if (!buffer) {
        debug_break("NUll string passed to %s()", "strnum::sprint");
        return 0;
    }
    if (value < 0) {
        debug_break("number negative in %s()", "strnum::sprint");
        return 0;
    }
    // 0 is written as the digit 0.
    INT32 n = digit_count(value);
    // The digits are counted first so they can be written backwards into their final places. The
    // buffer needs n + 1 bytes, 11 for the largest INT32.
    for (INT32 i = n - 1; i >= 0; i--) {
        buffer[i] = (char)('0' + value % 10);
        value /= 10;
    }
    buffer[n] = 0;
    return n;
}

}  // namespace strnum
