#pragma once
// The XML wire: the flat byte form in which the XML decoder hands back the
// document TinyXML's parser built from a file, and the request that asks
// for it. The decoder side writes it (an iterative walk that measures the
// depth and the node count, both bounded); this side reads it, every length
// checked against the bytes there, and rebuilds a document of its own
// without parsing and without recursion. Any thread (no state).
//
// Little-endian throughout. A string is its length (u32) and its bytes.
//   request: "QXRQ" u32 version, u8 encoding (TinyXML's: 0 unknown, 1
//            UTF-8, 2 legacy), the text's bytes (the rest)
//   reply:   "QXWR" u32 version,
//            u8 parse error (0 none, 1 the parser's error below),
//            i32 error id, i32 error row, i32 error column, string error text,
//            u32 node count, the nodes in pre-order:
//              u8 kind, u32 depth (1: a node of the document itself; each
//              node at most one deeper than the one before it, and deeper
//              only below an element; an element at most the bound deep),
//              then by kind:
//              1 element:     string name (not empty), u32 attributes
//                             {string name (not empty, none twice), string value}
//              2 text:        string text
//              3 CDATA text:  string text
//              4 comment:     string text
//              5 unknown:     string text (what stands between "<" and ">")
//              6 declaration: string version, string encoding, string standalone
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/types.h"

class TiXmlDocument;

// The deepest nesting of elements a document taken from a file may have:
// the walks over it (the program's readers and the document's own
// destruction) go down one call per level.
constexpr INT32 XML_DEPTH_MAX = 256;
// The most nodes (elements, texts, comments, ...) a document taken from a
// file may hold: about four million, a file of some hundred megabytes.
constexpr UINT32 XML_NODES_MAX = 1u << 22;
// The most attributes one element may carry (the parser and the rebuild
// look each new one up among those before it), and in the whole document.
constexpr UINT32 XML_ELEMENT_ATTRIBUTES_MAX = 1024;
constexpr UINT32 XML_ATTRIBUTES_MAX = 1u << 22;

// The parser's encoding argument, as TinyXML numbers it.
enum class xml_encoding : uint8_t { unknown = 0, utf8 = 1, legacy = 2 };

// The bounds of a document (the decoder's, unless a test asks for others).
struct xml_bounds {
    UINT32 depth = XML_DEPTH_MAX;
    UINT32 nodes = XML_NODES_MAX;
    UINT32 element_attributes = XML_ELEMENT_ATTRIBUTES_MAX;
    UINT32 attributes = XML_ATTRIBUTES_MAX;
};

// The parser's own error, as the document gave it after its parse.
struct xml_parse_error {
    bool error = false;  // the parse ended on an error (the document holds what was read before it)
    INT32 id = 0;        // TinyXML's error id
    INT32 row = 0;       // 1-based row of the error, 0 when the parser gave none
    INT32 column = 0;    // 1-based column, 0 when the parser gave none
    std::string text;    // the parser's description ("Error reading end tag.")
};

// What is asked of the decoder: the text's bytes, parsed as they stand.
std::vector<uint8_t> xml_request_write(const char* text, size_t size, xml_encoding encoding);
// False, with why, when the bytes are not a whole request; `text` points
// into `bytes` then.
bool xml_request_read(const std::vector<uint8_t>& bytes, const char*& text, size_t& size, xml_encoding& encoding,
                      std::string* why);

// The decoder's side: the reply for a document the parser built and its
// error. False, with why (the refusal's words: "its elements nest more
// than 256 levels deep", "it holds more than 4194304 nodes", "an element
// of it carries more than 1024 attributes", "it holds more than 4194304
// attributes"), when the document passes a bound; `reply` is then
// unspecified.
bool xml_wire_write(const TiXmlDocument& document, const xml_bounds& bounds, std::vector<uint8_t>& reply,
                    std::string* why);

// Reads a reply into `document` (emptied first): the nodes rebuilt in
// order, the parser's error into `error`. False, with what is wrong in the
// reply in `why`, when the reply is refused (also for what the parser
// never builds: an element or attribute without a name, an attribute
// named twice in an element); the document is then empty.
bool xml_wire_read(const uint8_t* data, size_t size, const xml_bounds& bounds, TiXmlDocument& document,
                   xml_parse_error& error, std::string* why);

// Empties a node of its children without recursion, however deep they go
// (the document's own destruction goes down one call per level).
void xml_children_clear(TiXmlDocument& document);
