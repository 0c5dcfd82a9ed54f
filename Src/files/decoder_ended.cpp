// The files whose decoding ended a decoder helper (files/decoder_ended.h).
// Any thread, under the context's mutex.
#include "files/decoder_ended.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// Keyed by the decoder's kind and the file's name. Any thread, under `mutex`.
struct decoder_ended_context {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::pair<c_file::stamp, std::string>> files;
};
decoder_ended_context g_decoder_ended;

}  // namespace

bool decoder_ended_before(const char* kind, const c_file::stamp& stamp, std::string& why)
{
    std::lock_guard<std::mutex> hold(g_decoder_ended.mutex);
    const auto found = g_decoder_ended.files.find({kind != nullptr ? kind : "", stamp.name});
    if (found == g_decoder_ended.files.end())
        return false;
    if (!(found->second.first == stamp)) {
        g_decoder_ended.files.erase(found);
        return false;
    }
    why = found->second.second;
    return true;
}

void decoder_ended_note(const char* kind, const c_file::stamp& stamp, const std::string& why)
{
    std::lock_guard<std::mutex> hold(g_decoder_ended.mutex);
    g_decoder_ended.files[{kind != nullptr ? kind : "", stamp.name}] = {stamp, why};
}

void decoder_ended_forget()
{
    std::lock_guard<std::mutex> hold(g_decoder_ended.mutex);
    g_decoder_ended.files.clear();
}
