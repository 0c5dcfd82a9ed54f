// The repeat rule of the modules' per-frame errors (bdd/bdd_errors.h): a
// site for each place, object and message, and a bound on the objects of
// one place and message. Any thread: one lock for the places, the rule's own.
#include "bdd/bdd_errors.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/print.h"
#include "base/print_repeat.h"
#include "object/obj_ui.h"

namespace {

c_print_repeat& frame_error_rule()
{
    static c_print_repeat rule;
    return rule;
}

// The objects said of each place and message within the quiet time.
struct frame_error_place_rec {
    INT32 objects = 0;   // objects said in full since since_ns
    INT64 since_ns = 0;  // the first of them
};
struct frame_error_places_rec {
    std::mutex lock;
    std::unordered_map<std::string, frame_error_place_rec> places;
};
frame_error_places_rec& frame_error_places()
{
    static frame_error_places_rec kept;
    return kept;
}
constexpr size_t FRAME_ERROR_PLACES_KEPT_MAX = 1024;

// True when one more object of the place may be said (it is counted).
bool frame_error_place_has_room(const std::string& place)
{
    frame_error_places_rec& all = frame_error_places();
    std::lock_guard<std::mutex> hold(all.lock);
    const INT64 now = print_repeats_now();
    if (all.places.size() >= FRAME_ERROR_PLACES_KEPT_MAX && all.places.find(place) == all.places.end()) {
        std::erase_if(all.places,
                      [now](const auto& entry) { return now - entry.second.since_ns >= c_print_repeat::QUIET_NS; });
        if (all.places.size() >= FRAME_ERROR_PLACES_KEPT_MAX)
            return false;
    }
    frame_error_place_rec& rec = all.places[place];
    if (rec.objects == 0 || now - rec.since_ns >= c_print_repeat::QUIET_NS)
        rec = {0, now};
    if (rec.objects >= BDD_ERROR_OBJECTS_PER_PLACE)
        return false;
    rec.objects++;
    return true;
}

// "<message>" PRINT_UNIT_SEPARATOR "<whose>" is told as "<message> (repeated
// N times)<whose>".
void frame_error_tell(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    const std::string named = c_print_repeat::named(site, text);
    const size_t cut = named.find(PRINT_UNIT_SEPARATOR);
    if (cut == std::string::npos)
        print_error("%s (repeated %d times)", named.c_str(), repeats);
    else
        print_error("%s (repeated %d times)%s", named.substr(0, cut).c_str(), repeats, named.c_str() + cut + 1);
}

// The key a call of one object, place and format made last, with its text:
// the same text again costs its formatting and one count, not the key's
// making. One for each object (its id, in case its address is taken again).
struct frame_error_last_rec {
    UINT32 id = 0;
    C_PCHAR site = nullptr;
    C_PCHAR format = nullptr;
    std::string text;
    std::string key;
};
constexpr size_t FRAME_ERROR_LAST_MAX = 4096;

std::string frame_error_key_of(c_obj_ui* obj, const std::string& place)
{
    std::string key = place;
    key += '|';
    if (obj)
        key += std::to_string(obj->_id);
    return key;
}

}  // namespace

void bdd_frame_error_v(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    c_print_repeat& rule = frame_error_rule();
    thread_local std::unordered_map<const void*, frame_error_last_rec> last_calls;
    frame_error_last_rec* last = nullptr;
    if (obj) {
        if (last_calls.size() >= FRAME_ERROR_LAST_MAX && last_calls.find(obj) == last_calls.end())
            last_calls.clear();
        last = &last_calls[obj];
        if (last->id == obj->_id && last->site == site && last->format == format && last->text == text &&
            rule.count_if_seen(last->key))
            return;
    }
    std::string place = site ? site : "";
    place += '|';
    place += c_print_repeat::form_of(text);
    std::string key = frame_error_key_of(obj, place);
    if (last) {
        *last = {obj->_id, site, format, text, key};
        if (rule.count_if_seen(key))
            return;
    }
    // A line in full: its count line's text is the one kept with it.
    std::string counted = text;
    counted += PRINT_UNIT_SEPARATOR;
    if (obj && frame_error_place_has_room(place)) {
        counted += " in object ";
        counted += obj->make_info_str();
    } else if (obj) {
        // Past the objects said of this place: counted with the others.
        key = place + "|\n";
        if (last)
            last->key = key;
        counted += " in the objects past the first ";
        counted += std::to_string(BDD_ERROR_OBJECTS_PER_PLACE);
    }
    if (!rule.admit(key, frame_error_tell, counted))
        return;
    if (obj)
        obj->print_error("%s", text);
    else
        print_error("%s", text);
}

void bdd_frame_error(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    bdd_frame_error_v(obj, site, format, args);
    va_end(args);
}

void bdd_frame_error_reset()
{
    frame_error_rule().reset();
    frame_error_places_rec& all = frame_error_places();
    std::lock_guard<std::mutex> hold(all.lock);
    all.places.clear();
}
