#pragma once
// XML files parsed in a decoder helper: this side hands the file's bytes
// (read once by the caller) to the helper, where TinyXML's parser builds
// the document; the helper measures what it built (its depth and node
// count, base/xml_wire.h), refuses past the bounds and hands back the
// document flat, which this side rebuilds. A file that drives the parser
// past its stack or into endless work ends the helper, not the program.
// Parent side: any thread. Helper side: the helper's handler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/xml_wire.h"

class TiXmlDocument;

// How long a helper may take for one file.
constexpr double XML_DECODE_SECONDS = 60.0;

// Parses `size` bytes of text as TinyXML parses them with `encoding` (the
// parser reads up to the first zero byte it meets) and rebuilds
// `document` (emptied first) from what the parser built. True when the
// helper read it: `document` holds every node the parser built (also when
// the parse ended on an error, `error` then set as the parser gave it).
// False with `why` (one clause, without the file's name): "its elements
// nest more than 256 levels deep", "it holds more than 4194304 nodes",
// "its decoder crashed (signal 11)", "its decoder timed out after 60 s",
// "its decoder broke its reply: ...", or for the same bytes as a read that
// ended its decoder before, "its decoder crashed (signal 11) at an earlier
// read, and the file has not changed since"; `document` is then empty.
bool xml_decode(const char* text, size_t size, xml_encoding encoding, TiXmlDocument& document,
                xml_parse_error& error, std::string& why);

// Helper side: the handler of "xml" requests (the parse, the measure and
// the reply; false with the refusal's words past a bound).
bool xml_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
