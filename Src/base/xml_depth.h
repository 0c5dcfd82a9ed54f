#pragma once
// How deep the elements of an XML text nest, as TinyXML's parser would meet
// them, found by one pass over the text without building anything. The
// parser (and the document's destruction) recurses once per level, so a
// text nested past a bound is refused before it is parsed. Any thread.
#include <cstddef>

#include "base/types.h"

// The deepest nesting the loaders parse.
constexpr INT32 XML_DEPTH_MAX = 256;

// The parser's encoding argument: its "unknown" (found from a byte order
// mark or the declaration), UTF-8, or a single-byte one.
enum class xml_scan_encoding { unknown, utf8, legacy };

// The deepest level of elements in the text (bytes from `text`, the parser
// stopping at the first NUL it reads, as it does), never less than the
// parser's own; the count stops once it passes `stop_past` (gives
// stop_past + 1 then).
INT32 xml_nesting_depth(const char* text, size_t length, xml_scan_encoding encoding, INT32 stop_past);

// The bytes a UTF-8 character takes from its first byte, as the parser
// counts them.
INT32 xml_utf8_length(unsigned char lead);
