// XML files parsed in a decoder helper (base/xml_decode.h): this side's
// call and rebuild, the memory of the texts that ended a helper, and the
// helper's handler (the parse, the measure, the reply). Parent side: any
// thread (the memory takes its mutex). Helper side: the helper's thread.
#include "base/xml_decode.h"

#include <tinyxml.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/decoder_host.h"

namespace {

// The texts whose parse ended a helper (crashed, timed out, broke its
// reply), by size and hash of their bytes: the same bytes are not sent
// again. Any thread (its mutex).
struct xml_ended_context {
    std::mutex mutex;
    std::map<std::pair<size_t, uint64_t>, std::string> texts;  // why each ended its helper
};
xml_ended_context g_xml_ended;

// Past this many remembered texts the memory starts again.
constexpr size_t XML_ENDED_MAX = 256;

uint64_t text_hash(const char* text, size_t size)
{
    // FNV-1a, 64 bits.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; i++) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

bool xml_decode(const char* text, size_t size, xml_encoding encoding, TiXmlDocument& document,
                xml_parse_error& error, std::string& why)
{
    xml_children_clear(document);
    error = xml_parse_error{};
    why.clear();
    const std::pair<size_t, uint64_t> key{size, text_hash(text, size)};
    {
        std::lock_guard<std::mutex> hold(g_xml_ended.mutex);
        const auto found = g_xml_ended.texts.find(key);
        if (found != g_xml_ended.texts.end()) {
            why = found->second + " at an earlier read, and the file has not changed since";
            return false;
        }
    }
    const decoder_reply_view view = [&](const uint8_t* reply, size_t reply_size, std::string& broken) {
        std::string wrong;
        if (xml_wire_read(reply, reply_size, xml_bounds{}, document, error, &wrong))
            return true;
        broken = "its decoder broke its reply: " + wrong;
        return false;
    };
    std::string failed;
    if (decoder_call_view("xml", xml_request_write(text, size, encoding), view, failed, XML_DECODE_SECONDS))
        return true;
    xml_children_clear(document);
    error = xml_parse_error{};
    if (decoder_call_ended_helper()) {
        why = "its decoder " + failed;
        std::lock_guard<std::mutex> hold(g_xml_ended.mutex);
        if (g_xml_ended.texts.size() >= XML_ENDED_MAX)
            g_xml_ended.texts.clear();
        g_xml_ended.texts[key] = why;
    } else if (failed.rfind("could not start", 0) == 0) {
        why = "its decoder " + failed;
    } else {
        why = failed;
    }
    return false;
}

bool xml_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    const char* text = nullptr;
    size_t size = 0;
    xml_encoding encoding = xml_encoding::unknown;
    if (!xml_request_read(request, text, size, encoding, &error))
        return false;
    // A UTF-8 first byte at the very end makes the parser step over the
    // text's end: the places it may step to read as ends too.
    std::string padded(text, size);
    padded.append(4, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, static_cast<TiXmlEncoding>(encoding));
    const bool fits = xml_wire_write(document, xml_bounds{}, reply, &error);
    // The document's own destruction goes down one call per level.
    xml_children_clear(document);
    return fits;
}
