#pragma once
// Numbers in text for the files layer. Conversions run in the C locale
// whatever the process locale (c_locale_scope switches the calling thread
// only; the process-wide locale is never touched), and the 32-bit integer
// conversions saturate as the 32-bit "long" conversions of the system's
// first platform did.
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

class c_locale_scope {
public:
    c_locale_scope()
    {
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        _previous = c_locale ? uselocale(c_locale) : static_cast<locale_t>(0);
    }
    ~c_locale_scope()
    {
        if (_previous)
            uselocale(_previous);
    }
    c_locale_scope(const c_locale_scope&) = delete;
    c_locale_scope& operator=(const c_locale_scope&) = delete;

private:
    locale_t _previous;
};

// Text to a signed 32-bit integer (base 10), clamped to the 32-bit range.
inline int32_t text_to_int32(const char* text, char** end)
{
    long long value = strtoll(text, end, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Text to an unsigned 32-bit integer (base 10): a leading "-" negates in
// 32-bit arithmetic; a magnitude beyond 32 bits gives 0xFFFFFFFF.
inline uint32_t text_to_uint32(const char* text, char** end)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = *p == '-';
    int saved = errno;
    errno = 0;
    unsigned long long magnitude = strtoull(text, end, 10);
    bool overflow = errno == ERANGE;
    errno = saved;
    if (negative) {
        // strtoull already negated in 64 bits; undo that to test the size.
        magnitude = 0ull - magnitude;
    }
    if (overflow || magnitude > UINT32_MAX)
        return UINT32_MAX;
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}
