// Touch messages over the network (touch_osc.h): building, reading.
#include "bdd/multitouch/touch_osc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/print.h"
#include "base/print_repeat.h"

// Builds outgoing OSC messages argument by argument and reads received ones in order, checking
// each tag. The add functions append one tagged argument and return the message, so calls chain.
// Each typed read goes through take, which moves the position on and reports a missing or
// mismatched argument through report; end_check and values_finite then judge the message as a
// whole. While the arg_error hook is null, report falls back to print_error.
touch_net_services touch_net_service;

touch_osc_message& touch_osc_message::add_int32(INT32 value)
{
    touch_osc_arg arg;
    arg.tag = 'i';
    arg.i = value;
    args.push_back(std::move(arg));
    return *this;
}

touch_osc_message& touch_osc_message::add_float(FLOAT32 value)
{
    touch_osc_arg arg;
    arg.tag = 'f';
    arg.f = value;
    args.push_back(std::move(arg));
    return *this;
}

touch_osc_message& touch_osc_message::add_string(C_PCHAR text)
{
    touch_osc_arg arg;
    arg.tag = 's';
    arg.s = text ? text : "";
    args.push_back(std::move(arg));
    return *this;
}

touch_osc_message& touch_osc_message::add_bool(bool value)
{
    touch_osc_arg arg;
    arg.tag = value ? 'T' : 'F';
    args.push_back(std::move(arg));
    return *this;
}

std::string touch_osc_message::tags() const
{
    std::string out;
    for (const touch_osc_arg& arg : args)
        out += arg.tag;
    return out;
}

namespace {

void report(C_PCHAR text)
{
    if (touch_net_service.arg_error)
        touch_net_service.arg_error(text);
    else
        print_error("OSC received message : %s", text);
}

}  // namespace

// A wrong tag still uses up its argument, since next_ moves before the check: an int32 read from
// tags "fi" reports and gives 0, and the next read gets the 'i'. The pointer is into the message's
// own list, so it holds only while that list is unchanged.
const touch_osc_arg* touch_osc_reader::take(char tag, char other)
{
    if (at_end()) {
        report("Missing Argument");
        return nullptr;
    }
    const touch_osc_arg& arg = message_.args[next_++];
    if (arg.tag != tag && (other == 0 || arg.tag != other)) {
        report("Wrong Argument");
        return nullptr;
    }
    return &arg;
}

std::string touch_osc_reader::read_string()
{
    const touch_osc_arg* arg = take('s');
    return arg ? arg->s : std::string();
}

INT32 touch_osc_reader::read_int32()
{
    const touch_osc_arg* arg = take('i');
    return arg ? arg->i : 0;
}

FLOAT32 touch_osc_reader::read_float()
{
    const touch_osc_arg* arg = take('f');
    // The value is still returned as it came; the flag stays set for the reader's life, so ask
    // values_finite before using what was read.
    if (arg && !std::isfinite(arg->f))
        not_finite_ = true;
    return arg ? arg->f : 0.0f;
}

bool touch_osc_reader::read_bool()
{
    const touch_osc_arg* arg = take('T', 'F');
    return arg ? arg->tag == 'T' : false;
}

void touch_osc_reader::end_check() const
{
    if (!at_end())
        report("too many arguments");
}

bool touch_osc_reader::values_finite(std::initializer_list<FLOAT32> more) const
{
    bool finite = !not_finite_;
    for (FLOAT32 value : more)
        finite = finite && std::isfinite(value);
    if (!finite)
        report("Not a finite number");
    return finite;
}

c_print_repeat& touch_peer_errors()
{
    // Allocated once and not deleted, so it stays usable while other statics are destroyed.
    static auto* rule = new c_print_repeat();
    return *rule;
}

void touch_peer_error(C_PCHAR format, C_PCHAR where, C_PCHAR text)
{
    auto tell = [](C_PCHAR site, C_PCHAR line, INT32 repeats) {
        print_error("%s (repeated %d times)", c_print_repeat::named(site, line), repeats);
    };
    char line[512];
    // snprintf cuts a longer line to 511 characters and the terminator.
    std::snprintf(line, sizeof line, format, where, text);
    if (touch_peer_errors().admit(std::string(where) + " " + format, tell, line))
        print_error("%s", line);
}

void print_tuio(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_line_prefixed_v("### TUIO -> ", format, args);
    va_end(args);
}
