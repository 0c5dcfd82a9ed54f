// The text modules' side of the text generation (text_generation.h): the
// hooks, the shown flags and the step. View thread only.
#include "bdd/object/text_generation.h"

text_generate_services text_generate_service;
text_generate_flags text_generate_shown;

namespace {

void flags_read()
{
    const text_generate_services& s = text_generate_service;
    text_generate_shown.generating = s.busy && s.busy();
    text_generate_shown.done = s.result && s.result() != nullptr;
}

}  // namespace

void text_generate_step(bool& trig, INT32 index, char* class_buffer, o_str& text)
{
    const text_generate_services& s = text_generate_service;
    if (trig) {
        trig = false;
        if (s.start && !(s.busy && s.busy()))
            s.start(index, class_buffer);
    }
    if (s.result && s.taken) {
        if (const char* out = s.result()) {
            if (out[0])
                text.set(out);
            else
                text.clear();
            s.taken();
        }
    }
    flags_read();
}
