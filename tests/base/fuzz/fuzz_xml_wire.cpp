// libFuzzer target: the XML decoder's reply as the program reads it from a
// helper (a crashed or compromised one hands back any bytes). Whatever
// comes, the reader refuses it with an empty document or rebuilds one whose
// elements lie within the bound; a document it took writes a reply that
// reads back to the same document, byte for byte.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/xml_wire.h"

namespace {

// The deepest element of a document, walked without recursion.
uint32_t deepest(const TiXmlDocument& document)
{
    uint32_t depth = 1, most = 0;
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr) {
        if (node->ToElement() != nullptr && depth > most)
            most = depth;
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            depth++;
            continue;
        }
        while (node != nullptr && node != &document && node->NextSibling() == nullptr) {
            node = node->Parent();
            depth--;
        }
        node = node == nullptr || node == &document ? nullptr : node->NextSibling();
    }
    return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small bounds, so that the fuzzer meets them.
    const xml_bounds bounds{8, 64};
    TiXmlDocument document;
    xml_parse_error error;
    std::string why;
    if (!xml_wire_read(data, size, bounds, document, error, &why)) {
        if (document.FirstChild() != nullptr || why.empty())
            std::abort();
        return 0;
    }
    if (deepest(document) > bounds.depth)
        std::abort();
    std::vector<uint8_t> again;
    if (!xml_wire_write(document, bounds, again, &why))
        std::abort();
    TiXmlDocument copy;
    xml_parse_error copy_error;
    if (!xml_wire_read(again.data(), again.size(), bounds, copy, copy_error, &why))
        std::abort();
    std::vector<uint8_t> twice;
    if (!xml_wire_write(copy, bounds, twice, &why) || twice != again)
        std::abort();
    return 0;
}
