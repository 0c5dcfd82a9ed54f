// The nesting depth of an XML text, walked the way TinyXML's parser walks
// it: the same nodes (declarations, comments, CDATA, unknown "<!...>" and
// "<?...>" nodes, elements and their attributes, text with its entities),
// the same white space (with the byte order marks its UTF-8 mode skips),
// and the same character steps (one byte, or the length of a UTF-8 first
// byte in UTF-8 mode, which the declaration or a byte order mark selects).
// Where the parser gives up, its parse ends there: so does the walk. What
// the walk finds after a place where the parser would have ended is never
// less deep than the parser's own nesting, so the result bounds it.
#include "base/xml_depth.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

struct named_entity {
    const char* text;
    size_t length;
    char value;
};

const named_entity named_entities[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

bool white(unsigned char c)
{
    return std::isspace(c) || c == '\n' || c == '\r';
}

// Name letters: the parser takes every byte from 127 up as one.
bool name_first(unsigned char c)
{
    return c == '_' || (c < 127 ? std::isalpha(c) != 0 : true);
}

bool name_next(unsigned char c)
{
    return c == '_' || c == '-' || c == '.' || c == ':' || (c < 127 ? std::isalnum(c) != 0 : true);
}

bool starts_no_case(const std::string& text, const char* prefix)
{
    for (size_t k = 0; prefix[k]; k++)
        if (k >= text.size() || std::tolower(static_cast<unsigned char>(text[k])) !=
                                    std::tolower(static_cast<unsigned char>(prefix[k])))
            return false;
    return true;
}

class xml_walk {
public:
    xml_walk(const char* text, size_t length) : s_(reinterpret_cast<const unsigned char*>(text)), n_(text ? length : 0)
    {
    }

    bool utf8 = false;
    size_t i = 0;

    // The byte at k; the text's end reads as the NUL that ends it.
    unsigned char at(size_t k) const { return k < n_ ? s_[k] : 0; }
    unsigned char cur() const { return at(i); }

    bool starts(const char* tag, bool no_case) const
    {
        for (size_t k = 0; tag[k]; k++) {
            unsigned char c = at(i + k);
            unsigned char t = static_cast<unsigned char>(tag[k]);
            if (no_case) {
                c = static_cast<unsigned char>(std::tolower(c));
                t = static_cast<unsigned char>(std::tolower(t));
            }
            if (c == 0 || c != t)
                return false;
        }
        return true;
    }

    void skip_white()
    {
        while (cur()) {
            if (utf8 && at(i) == 0xEF &&
                ((at(i + 1) == 0xBB && at(i + 2) == 0xBF) || (at(i + 1) == 0xBF && (at(i + 2) == 0xBE || at(i + 2) == 0xBF)))) {
                i += 3;
                continue;
            }
            if (!white(cur()))
                break;
            i++;
        }
    }

    bool read_name()
    {
        if (!name_first(cur()))
            return false;
        while (cur() && name_next(cur()))
            i++;
        return true;
    }

    // One character of a text, an entity read as one; false where the
    // parser gives up. The value is kept (single-byte mode only) when asked.
    bool character(std::string* value)
    {
        const INT32 length = utf8 ? xml_utf8_length(cur()) : 1;
        if (length == 0)
            return false;
        if (length > 1) {
            i += static_cast<size_t>(length);
            return true;
        }
        if (cur() == '&')
            return entity(value);
        if (value)
            value->push_back(static_cast<char>(cur()));
        i++;
        return true;
    }

    bool entity(std::string* value)
    {
        if (at(i + 1) == '#' && at(i + 2)) {
            const bool hex = at(i + 2) == 'x';
            if (hex && !at(i + 3))
                return false;
            size_t end = i + (hex ? 3 : 2);
            while (at(end) && at(end) != ';')
                end++;
            if (!at(end))
                return false;
            unsigned long code = 0;
            unsigned long scale = 1;
            for (size_t k = end - 1; at(k) != (hex ? 'x' : '#'); k--) {
                const unsigned char c = at(k);
                if (c >= '0' && c <= '9')
                    code += scale * (c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    code += scale * (c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    code += scale * (c - 'A' + 10);
                else
                    return false;
                scale *= hex ? 16 : 10;
            }
            if (value && !utf8)
                value->push_back(static_cast<char>(code));
            i = end + 1;
            return true;
        }
        for (const named_entity& e : named_entities) {
            if (starts(e.text, false)) {
                if (value)
                    value->push_back(e.value);
                i += e.length;
                return true;
            }
        }
        if (value)
            value->push_back('&');
        i++;
        return true;
    }

    // To past the end tag; false where the parser gives up.
    bool text_to(const char* end_tag, std::string* value)
    {
        while (cur() && !starts(end_tag, false))
            if (!character(value))
                return false;
        if (cur())
            i += std::strlen(end_tag);
        return cur() != 0;
    }

    // An element's text, up to its next "<" (left there); false where the
    // parser gives up.
    bool content_text()
    {
        skip_white();
        while (cur() && !starts("<", false)) {
            if (white(cur()))
                i++;
            else if (!character(nullptr))
                return false;
        }
        if (!cur() || !at(i + 1))
            return false;
        return true;
    }

    // name = value, the value quoted or not; false where the parser gives up.
    bool attribute(std::string* value)
    {
        skip_white();
        if (!cur() || !read_name() || !cur())
            return false;
        skip_white();
        if (cur() != '=')
            return false;
        i++;
        skip_white();
        if (!cur())
            return false;
        if (cur() == '\'' || cur() == '"') {
            const char quote[2] = {static_cast<char>(cur()), 0};
            i++;
            return text_to(quote, value);
        }
        while (cur() && !white(cur()) && cur() != '/' && cur() != '>') {
            if (cur() == '\'' || cur() == '"')
                return false;
            if (value)
                value->push_back(static_cast<char>(cur()));
            i++;
        }
        return true;
    }

    // At "<" and a name's first letter: 1 for an element left open, 0 for
    // an empty one, -1 where the parser gives up.
    int start_tag()
    {
        i++;
        skip_white();
        if (!read_name() || !cur())
            return -1;
        for (;;) {
            skip_white();
            if (!cur())
                return -1;
            if (cur() == '/') {
                i++;
                if (cur() != '>')
                    return -1;
                i++;
                return 0;
            }
            if (cur() == '>') {
                i++;
                return 1;
            }
            if (!attribute(nullptr) || !cur())
                return -1;
        }
    }

    // At "<?xml"; false where the parser gives up. `encoding` takes the
    // value of its encoding attribute.
    bool declaration(std::string& encoding)
    {
        i += 5;
        while (cur()) {
            if (cur() == '>') {
                i++;
                return true;
            }
            skip_white();
            if (starts("version", true) || starts("standalone", true)) {
                if (!attribute(nullptr))
                    return false;
            } else if (starts("encoding", true)) {
                encoding.clear();
                if (!attribute(&encoding))
                    return false;
            } else {
                while (cur() && cur() != '>' && !white(cur()))
                    i++;
            }
        }
        return false;
    }

    // An unknown node: to past the next ">".
    void unknown()
    {
        i++;
        while (cur() && cur() != '>')
            i++;
        if (cur())
            i++;
    }

private:
    const unsigned char* s_;
    size_t n_;
};

}  // namespace

INT32 xml_utf8_length(unsigned char lead)
{
    if (lead < 0xC2)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 1;
}

INT32 xml_nesting_depth(const char* text, size_t length, xml_scan_encoding encoding, INT32 stop_past)
{
    xml_walk w(text, length);
    if (encoding == xml_scan_encoding::unknown && w.at(0) == 0xEF && w.at(1) == 0xBB && w.at(2) == 0xBF)
        encoding = xml_scan_encoding::utf8;
    w.utf8 = encoding == xml_scan_encoding::utf8;
    INT32 depth = 0;
    INT32 deepest = 0;
    w.skip_white();
    while (w.cur()) {
        if (depth > 0) {
            if (w.cur() != '<') {
                if (!w.content_text())
                    break;
                continue;
            }
            if (w.starts("</", false)) {
                // The element's end tag: its name, blanks, then ">" (or
                // the parse ends there).
                while (w.cur() && w.cur() != '>')
                    w.i++;
                if (!w.cur())
                    break;
                w.i++;
                depth--;
                w.skip_white();
                continue;
            }
        } else if (w.cur() != '<') {
            // The document's top holds nothing but nodes.
            break;
        }
        if (w.starts("<?xml", true)) {
            std::string declared;
            const bool read = w.declaration(declared);
            if (depth == 0 && encoding == xml_scan_encoding::unknown) {
                const bool utf8 = declared.empty() || starts_no_case(declared, "UTF-8") || starts_no_case(declared, "UTF8");
                encoding = utf8 ? xml_scan_encoding::utf8 : xml_scan_encoding::legacy;
                w.utf8 = utf8;
            }
            if (!read)
                break;
        } else if (w.starts("<!--", false)) {
            w.i += 4;
            while (w.cur() && !w.starts("-->", false))
                w.i++;
            if (w.cur())
                w.i += 3;
        } else if (w.starts("<![CDATA[", false)) {
            w.i += 9;
            while (w.cur() && !w.starts("]]>", false))
                w.i++;
            if (w.cur())
                w.i += 3;
            if (!w.cur())
                break;
        } else if (w.starts("<!", false)) {
            w.unknown();
        } else if (name_first(w.at(w.i + 1))) {
            if (depth + 1 > deepest)
                deepest = depth + 1;
            if (deepest > stop_past)
                return stop_past + 1;
            const int tag = w.start_tag();
            if (tag < 0)
                break;
            depth += tag;
        } else {
            w.unknown();
        }
        w.skip_white();
    }
    return deepest;
}
