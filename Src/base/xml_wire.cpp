// The XML wire (base/xml_wire.h): the request, the decoder side's measure
// and write of a parsed document, this side's checked read and its rebuild
// without recursion, and the iterative clear. Any thread (no state).
#include "base/xml_wire.h"

#include <tinyxml.h>

#include <cstring>
#include <memory>

namespace {

// Four bare characters with no terminating NUL, so these are copied and compared by an explicit
// size of 4, not as C strings. Request and reply begin differently, so one handed to the other's
// reader is refused at its first bytes.
constexpr char XML_REQUEST_MAGIC[4] = {'Q', 'X', 'R', 'Q'};
constexpr char XML_REPLY_MAGIC[4] = {'Q', 'X', 'W', 'R'};
constexpr uint32_t XML_WIRE_VERSION = 1;

// These values are the bytes on the wire, so both sides must agree on them. 0 is left out: it is
// what a failed u8() gives, and it falls to the reader's default case.
enum xml_wire_kind : uint8_t {
    XML_WIRE_ELEMENT = 1,
    XML_WIRE_TEXT = 2,
    XML_WIRE_CDATA = 3,
    XML_WIRE_COMMENT = 4,
    XML_WIRE_UNKNOWN = 5,
    XML_WIRE_DECLARATION = 6,
};

// ------------------------------------------------------------ writing

struct xml_out {
    // The caller's vector, held by reference: whatever is written is appended behind what it
    // already holds.
    std::vector<uint8_t>& bytes;

    void raw(const void* data, size_t size)
    {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
    }
    void u8(uint8_t v) { bytes.push_back(v); }
    // Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    void u32(uint32_t v)
    {
        for (int k = 0; k < 4; k++)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // The length goes first and no NUL follows, so a string with NUL bytes inside keeps its full
    // length.
    void str(const std::string& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    // A null pointer is written as an empty string, four zero bytes of length.
    void str(const char* s) { str(std::string(s != nullptr ? s : "")); }
};

// One node's record; false for a kind the wire does not carry (none that
// the parser makes).
bool node_write(xml_out& out, const TiXmlNode* node, uint32_t depth)
{
    if (const TiXmlElement* element = node->ToElement()) {
        out.u8(XML_WIRE_ELEMENT);
        out.u32(depth);
        out.str(element->ValueStr());
        // The attributes are a linked list and their count stands before them on the wire, so the
        // list is walked twice.
        uint32_t count = 0;
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            count++;
        out.u32(count);
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
            out.str(a->NameTStr());
            out.str(a->ValueStr());
        }
        return true;
    }
    if (const TiXmlText* text = node->ToText()) {
        // CDATA text is still a TiXmlText; the kind byte alone carries the difference, and the
        // reader sets the flag again from it.
        out.u8(text->CDATA() ? XML_WIRE_CDATA : XML_WIRE_TEXT);
        out.u32(depth);
        out.str(text->ValueStr());
        return true;
    }
    if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
        out.u8(XML_WIRE_DECLARATION);
        out.u32(depth);
        out.str(declaration->Version());
        out.str(declaration->Encoding());
        out.str(declaration->Standalone());
        return true;
    }
    if (node->ToComment() != nullptr || node->ToUnknown() != nullptr) {
        out.u8(node->ToComment() != nullptr ? XML_WIRE_COMMENT : XML_WIRE_UNKNOWN);
        out.u32(depth);
        out.str(node->ValueStr());
        return true;
    }
    return false;
}

// ------------------------------------------------------------ reading

struct xml_in {
    // A cursor over bytes owned by the caller; `at` never passes `end`, which keeps left() from
    // wrapping.
    const uint8_t* at;
    const uint8_t* end;
    // Stays set once a read falls short: each later read then gives zero or an empty string and
    // moves nothing. A caller may therefore read several fields in a row and test once, before
    // relying on the values.
    bool failed = false;

    size_t left() const { return static_cast<size_t>(end - at); }
    bool take(void* to, size_t size)
    {
        if (failed || left() < size) {
            failed = true;
            return false;
        }
        // With no bytes to copy the pointers may be null (the data of an empty vector), which
        // memcpy does not allow even for size 0.
        if (size > 0)
            std::memcpy(to, at, size);
        at += size;
        return true;
    }
    uint8_t u8()
    {
        uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    uint32_t u32()
    {
        uint8_t b[4] = {};
        if (!take(b, 4))
            return 0;
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // A string, its length checked against the bytes there.
    std::string str()
    {
        const uint32_t size = u32();
        // The length is compared with what is left before the string is made, so a length of 4
        // billion in a short reply costs no allocation.
        if (failed || left() < size) {
            failed = true;
            return std::string();
        }
        std::string s(reinterpret_cast<const char*>(at), size);
        at += size;
        return s;
    }
};

// Refuses a reply: the document emptied, why said.
bool refuse(TiXmlDocument& document, std::string* why, const std::string& what)
{
    xml_children_clear(document);
    if (why != nullptr)
        *why = what;
    return false;
}

}  // namespace

std::vector<uint8_t> xml_request_write(const char* text, size_t size, xml_encoding encoding)
{
    std::vector<uint8_t> bytes;
    // 9 is the head: 4 bytes of magic, 4 of version, 1 of encoding.
    bytes.reserve(9 + size);
    xml_out out{bytes};
    out.raw(XML_REQUEST_MAGIC, 4);
    out.u32(XML_WIRE_VERSION);
    out.u8(static_cast<uint8_t>(encoding));
    if (size > 0)
        out.raw(text, size);
    return bytes;
}

bool xml_request_read(const std::vector<uint8_t>& bytes, const char*& text, size_t& size, xml_encoding& encoding,
                      std::string* why)
{
    // Nothing is copied: on success `text` points into `bytes` and holds only while that vector
    // lives unchanged. On failure the three outputs keep their former values.
    xml_in in{bytes.data(), bytes.data() + bytes.size()};
    char magic[4] = {};
    const bool headed = in.take(magic, 4) && std::memcmp(magic, XML_REQUEST_MAGIC, 4) == 0;
    const uint32_t version = in.u32();
    const uint8_t asked = in.u8();
    // 2 is the last value of xml_encoding, so the cast below can only give a named one. An empty
    // text is accepted, with size 0.
    if (!headed || in.failed || version != XML_WIRE_VERSION || asked > 2) {
        if (why != nullptr)
            *why = "the XML request is broken";
        return false;
    }
    encoding = static_cast<xml_encoding>(asked);
    text = reinterpret_cast<const char*>(in.at);
    size = in.left();
    return true;
}

bool xml_wire_write(const TiXmlDocument& document, const xml_bounds& bounds, std::vector<uint8_t>& reply,
                    std::string* why)
{
    reply.clear();
    xml_out out{reply};
    out.raw(XML_REPLY_MAGIC, 4);
    out.u32(XML_WIRE_VERSION);
    // A document whose parse failed is still written, error first and then the nodes it holds.
    // Without an error the same fields go out as zeros and an empty string, so the head keeps one
    // layout.
    out.u8(document.Error() ? 1 : 0);
    out.i32(document.Error() ? document.ErrorId() : 0);
    out.i32(document.Error() ? document.ErrorRow() : 0);
    out.i32(document.Error() ? document.ErrorCol() : 0);
    out.str(document.Error() ? document.ErrorDesc() : "");
    // The node count is known only after the walk, so four bytes are held for it here. The place
    // is kept as an index because the vector may move its storage as it grows.
    const size_t count_at = reply.size();
    out.u32(0);
    // Pre-order without a stack: down to the first child, else on to the
    // next sibling of the nearest node that has one. The bound is on
    // elements (a text inside the deepest element lies one deeper).
    uint32_t count = 0;
    uint64_t attributes = 0;
    uint32_t depth = 1;
    const TiXmlNode* node = document.FirstChild();
    while (node != nullptr) {
        // With a bound of 256, an element at depth 257 is refused while a text at 257, inside the
        // deepest element, passes.
        if (depth > bounds.depth && node->ToElement() != nullptr) {
            if (why != nullptr)
                *why = "its elements nest more than " + std::to_string(bounds.depth) + " levels deep";
            return false;
        }
        // Tested before the node is written, so a document of exactly `bounds.nodes` nodes passes
        // and the next one is refused.
        if (count >= bounds.nodes) {
            if (why != nullptr)
                *why = "it holds more than " + std::to_string(bounds.nodes) + " nodes";
            return false;
        }
        if (const TiXmlElement* element = node->ToElement()) {
            uint32_t carried = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
                carried++;
            // The element's own bound is tested before its count joins the total, and both before
            // node_write, so an element past either adds no bytes.
            if (carried > bounds.element_attributes) {
                if (why != nullptr)
                    *why = "an element of it carries more than " + std::to_string(bounds.element_attributes) +
                           " attributes";
                return false;
            }
            attributes += carried;
            if (attributes > bounds.attributes) {
                if (why != nullptr)
                    *why = "it holds more than " + std::to_string(bounds.attributes) + " attributes";
                return false;
            }
        }
        if (node_write(out, node, depth))
            count++;
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            depth++;
            continue;
        }
        // Climbs while there is no next sibling, one depth less per step. In <a><b/></a><c/>, b at
        // depth 2 has none, so the walk goes up to a at depth 1 and on to c, also at 1. Reaching
        // the document ends the walk.
        while (node != nullptr && node != &document && node->NextSibling() == nullptr) {
            node = node->Parent();
            depth--;
        }
        node = node == nullptr || node == &document ? nullptr : node->NextSibling();
    }
    // Fills the held place in the same byte order as u32().
    for (int k = 0; k < 4; k++)
        reply[count_at + static_cast<size_t>(k)] = static_cast<uint8_t>(count >> (8 * k));
    return true;
}

bool xml_wire_read(const uint8_t* data, size_t size, const xml_bounds& bounds, TiXmlDocument& document,
                   xml_parse_error& error, std::string* why)
{
    // Emptied before anything is checked, so nodes from an earlier use never mix with the rebuilt
    // ones, and each return of false leaves the document empty.
    xml_children_clear(document);
    error = xml_parse_error{};
    if (data == nullptr)
        return refuse(document, why, "the reply is empty");
    xml_in in{data, data + size};
    char magic[4] = {};
    if (!in.take(magic, 4) || std::memcmp(magic, XML_REPLY_MAGIC, 4) != 0)
        return refuse(document, why, "the reply does not start as an XML reply");
    if (in.u32() != XML_WIRE_VERSION)
        return refuse(document, why, "the reply is of another version");
    const uint8_t failed = in.u8();
    error.id = in.i32();
    error.row = in.i32();
    error.column = in.i32();
    error.text = in.str();
    const uint32_t count = in.u32();
    // One test covers all the head's fields, since a failed read makes those after it fail too.
    // The flag and the count are judged only after it.
    if (in.failed)
        return refuse(document, why, "the reply ends inside its head");
    if (failed > 1)
        return refuse(document, why, "the reply's error flag is neither 0 nor 1");
    error.error = failed == 1;
    if (count > bounds.nodes)
        return refuse(document, why, "the reply holds " + std::to_string(count) + " nodes, more than " +
                                         std::to_string(bounds.nodes));
    // Each record takes at least 9 bytes (kind, depth and a string's length).
    if (count > in.left() / 9)
        return refuse(document, why, "the reply's node count passes its bytes");
    // The open elements, one per level: open[0] is the document.
    std::vector<TiXmlNode*> open;
    open.reserve(16);
    // 64 bits wide, so adding any 32-bit count read from the reply cannot wrap round to a small
    // total before it is compared.
    uint64_t attributes = 0;
    open.push_back(&document);
    for (uint32_t n = 0; n < count; n++) {
        const uint8_t kind = in.u8();
        const uint32_t depth = in.u32();
        if (in.failed)
            return refuse(document, why, "the reply ends inside node " + std::to_string(n));
        // Only elements are pushed on `open`, so a node can't be placed below a text or a comment.
        // Depth 0 would leave no parent at all.
        if (depth == 0 || depth > open.size())
            return refuse(document, why, "node " + std::to_string(n) + " has depth " + std::to_string(depth) +
                                             " below " + std::to_string(open.size() - 1) + " open elements");
        if (kind == XML_WIRE_ELEMENT && depth > bounds.depth)
            return refuse(document, why, "element " + std::to_string(n) + " lies " + std::to_string(depth) +
                                             " levels deep, more than " + std::to_string(bounds.depth));
        // Closes the elements the walk has left; the parent is then the last entry. With document,
        // a and b open, a node of depth 2 drops b and becomes a child of a. The test above means
        // this only ever shrinks the list.
        open.resize(depth);
        // Owns the node until it is linked, so a refusal in between frees it.
        std::unique_ptr<TiXmlNode> made;
        switch (kind) {
        case XML_WIRE_ELEMENT: {
            const std::string name = in.str();
            // The name is judged only if it was read whole; a cut-off one also comes back empty
            // and is reported below as a reply that ends too soon.
            if (!in.failed && name.empty())
                return refuse(document, why, "element " + std::to_string(n) + " has no name");
            auto element = std::make_unique<TiXmlElement>(name);
            const uint32_t carried = in.u32();
            attributes += carried;
            if (!in.failed && (carried > bounds.element_attributes || attributes > bounds.attributes))
                return refuse(document, why, "element " + std::to_string(n) + "'s " + std::to_string(carried) +
                                                 " attributes pass the bound");
            // An attribute takes at least 8 bytes, the lengths of its two strings: 20 bytes left
            // allow no more than 2.
            if (in.failed || carried > in.left() / 8)
                return refuse(document, why, "node " + std::to_string(n) + "'s attributes pass the reply's bytes");
            for (uint32_t a = 0; a < carried && !in.failed; a++) {
                const std::string key = in.str();
                const std::string value = in.str();
                if (in.failed)
                    break;
                // The parser makes neither (and TinyXML's own check of a
                // second nameless attribute ends the program).
                if (key.empty())
                    return refuse(document, why, "element " + std::to_string(n) + " has an attribute without a name");
                // SetAttribute overwrites the value when the name is already there and appends
                // otherwise. An unchanged last attribute therefore means a repeated name; for the
                // first attribute `last` is null and the new one differs from it.
                const TiXmlAttribute* last = element->LastAttribute();
                element->SetAttribute(key, value);
                if (element->LastAttribute() == last)
                    return refuse(document, why, "element " + std::to_string(n) + " names an attribute twice");
            }
            made = std::move(element);
            break;
        }
        case XML_WIRE_TEXT:
        case XML_WIRE_CDATA: {
            auto text = std::make_unique<TiXmlText>(in.str());
            text->SetCDATA(kind == XML_WIRE_CDATA);
            made = std::move(text);
            break;
        }
        case XML_WIRE_COMMENT:
        case XML_WIRE_UNKNOWN: {
            if (kind == XML_WIRE_COMMENT)
                made = std::make_unique<TiXmlComment>();
            else
                made = std::make_unique<TiXmlUnknown>();
            made->SetValue(in.str());
            break;
        }
        case XML_WIRE_DECLARATION: {
            // Read into locals one by one because C++ does not fix the order in which call
            // arguments are evaluated; reading inside the call could swap the three.
            const std::string version = in.str();
            const std::string encoding = in.str();
            const std::string standalone = in.str();
            made = std::make_unique<TiXmlDeclaration>(version, encoding, standalone);
            break;
        }
        default:
            return refuse(document, why, "node " + std::to_string(n) + " is of no kind the wire knows (" +
                                             std::to_string(kind) + ")");
        }
        // Catches the strings read in the switch: a cut-off one gave an empty value, and the node
        // made from it is dropped here before it is linked.
        if (in.failed)
            return refuse(document, why, "the reply ends inside node " + std::to_string(n));
        // Asked before release() empties `made`. LinkEndChild takes ownership of the node, so it
        // must not be freed here afterwards.
        const bool element = made->ToElement() != nullptr;
        TiXmlNode* linked = open.back()->LinkEndChild(made.release());
        if (linked == nullptr)
            return refuse(document, why, "node " + std::to_string(n) + " could not be linked");
        if (element)
            open.push_back(linked);
    }
    // The count and the bytes must end together; leftovers mean the two disagree, and the whole
    // rebuilt document is given up.
    if (in.left() != 0)
        return refuse(document, why, "the reply has " + std::to_string(in.left()) + " bytes past its last node");
    return true;
}

void xml_children_clear(TiXmlDocument& document)
{
    // Down to a last leaf, which is removed (a node without children: its
    // deletion goes no deeper), then on from its parent.
    TiXmlNode* node = &document;
    for (;;) {
        // For a document holding a, with children b and c, the removals run c, b, a. An empty
        // document ends the loop on its first turn.
        if (TiXmlNode* last = node->LastChild()) {
            node = last;
            continue;
        }
        if (node == &document)
            break;
        // The parent is fetched first because RemoveChild deletes the node.
        TiXmlNode* parent = node->Parent();
        parent->RemoveChild(node);
        node = parent;
    }
}
