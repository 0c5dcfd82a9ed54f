// The XML wire and its decoder: documents the parser built carried over and
// rebuilt alike (nodes, attributes in order, the parser's error and what it
// read before it), a reply written out by hand read as it says and written
// back byte for byte, every fault of a reply refused with an empty
// document, the bounds on what the parser built and their words, the clear
// without recursion, and the parse through the program's decoder helper.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/xml_deep.h"
#include "base/xml_decode.h"
#include "base/xml_wire.h"

namespace {

using qvk_test::deep_file_refused;
using qvk_test::repeated;

// The document as TinyXML prints it, and each attribute's order and value
// that the print would not show (a value holding a zero byte).
std::string shown(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    std::string out = printer.Str();
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr;) {
        if (const TiXmlElement* e = node->ToElement())
            for (const TiXmlAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next())
                out += "|" + a->NameTStr() + "=" + std::to_string(a->ValueStr().size()) + ":" + a->ValueStr();
        if (const TiXmlText* t = node->ToText())
            out += std::string("|text") + (t->CDATA() ? "[cdata]" : "") + ":" + t->ValueStr();
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            continue;
        }
        while (node != nullptr && node != &document && node->NextSibling() == nullptr)
            node = node->Parent();
        node = node == nullptr || node == &document ? nullptr : node->NextSibling();
    }
    return out;
}

void parse(TiXmlDocument& document, const std::string& text, TiXmlEncoding encoding)
{
    std::string padded = text;
    padded.append(4, '\0');
    document.Parse(padded.c_str(), nullptr, encoding);
}

struct round_trip_case {
    const char* what;
    std::string text;
    TiXmlEncoding encoding;
};

const round_trip_case round_trip_cases[] = {
    {"a plain SVG", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!DOCTYPE svg>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\"><!-- a comment -->\n<g id=\"g1\" display=\"none\">"
                    "<path d=\"M0,0 L1,1\"/><text>label &amp; more</text></g></svg>",
     TIXML_ENCODING_UTF8},
    {"attributes in their order", "<r z='1' a=\"2\" m=3 b='&lt;&#65;'/>", TIXML_ENCODING_UNKNOWN},
    {"CDATA and texts between elements", "<r>one<a/>two<![CDATA[<b>x</b>]]>three</r>", TIXML_ENCODING_UNKNOWN},
    {"an attribute holding a zero byte", "<r v='a&#0;b' w='c'/>", TIXML_ENCODING_LEGACY},
    {"several top nodes", "<?xml version='1.0'?><!-- c --><a/><b>t</b><?pi x?>", TIXML_ENCODING_UNKNOWN},
    {"a parse that ends on an error", "<r><a x='1'>text<b/></a><c></r>", TIXML_ENCODING_UNKNOWN},
    {"an end tag that does not close", "<r><a></b></a></r>", TIXML_ENCODING_UTF8},
    {"an empty text", "", TIXML_ENCODING_UNKNOWN},
    {"elements 256 deep with a text inside", repeated("<a>", 256) + "t" + repeated("</a>", 256),
     TIXML_ENCODING_UNKNOWN},
};

TEST(XmlWire, WhatTheParserBuiltIsRebuiltAlike)
{
    for (const round_trip_case& c : round_trip_cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument parsed;
        parse(parsed, c.text, c.encoding);
        std::vector<uint8_t> reply;
        std::string why;
        ASSERT_TRUE(xml_wire_write(parsed, xml_bounds{}, reply, &why)) << why;
        TiXmlDocument rebuilt;
        rebuilt.LinkEndChild(new TiXmlElement("left over"));
        xml_parse_error error;
        ASSERT_TRUE(xml_wire_read(reply.data(), reply.size(), xml_bounds{}, rebuilt, error, &why)) << why;
        EXPECT_EQ(shown(rebuilt), shown(parsed));
        EXPECT_EQ(error.error, parsed.Error());
        if (parsed.Error()) {
            EXPECT_EQ(error.id, parsed.ErrorId());
            EXPECT_EQ(error.row, parsed.ErrorRow());
            EXPECT_EQ(error.column, parsed.ErrorCol());
            EXPECT_EQ(error.text, parsed.ErrorDesc());
        }
        // The same document writes the same bytes again.
        std::vector<uint8_t> again;
        ASSERT_TRUE(xml_wire_write(rebuilt, xml_bounds{}, again, &why)) << why;
        if (!parsed.Error()) {
            EXPECT_EQ(again, reply);
        }
    }
}

// A reply written out byte by byte: <?xml version="1.0"?><r a="1" b="">hi<!--c--></r>
// after a parse error "E" (id 7 at row 2, column 3).
std::vector<uint8_t> hand_reply()
{
    return {
        'Q', 'X', 'W', 'R', 1, 0, 0, 0,  // magic, version 1
        1,                               // the parse ended on an error
        7, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,  // id 7, row 2, column 3
        1, 0, 0, 0, 'E',                     // its text
        4, 0, 0, 0,                          // four nodes
        6, 1, 0, 0, 0,                       // declaration at depth 1
        3, 0, 0, 0, '1', '.', '0', 0, 0, 0, 0, 0, 0, 0, 0,  // version "1.0", no encoding, no standalone
        1, 1, 0, 0, 0,                                        // element at depth 1
        1, 0, 0, 0, 'r', 2, 0, 0, 0,                          // named r, two attributes
        1, 0, 0, 0, 'a', 1, 0, 0, 0, '1',                     // a="1"
        1, 0, 0, 0, 'b', 0, 0, 0, 0,                          // b=""
        2, 2, 0, 0, 0, 2, 0, 0, 0, 'h', 'i',                  // text "hi" at depth 2
        4, 2, 0, 0, 0, 1, 0, 0, 0, 'c',                       // comment "c" at depth 2
    };
}

TEST(XmlWire, AReplyWrittenByHandReadsAsItSays)
{
    const std::vector<uint8_t> bytes = hand_reply();
    TiXmlDocument document;
    xml_parse_error error;
    std::string why;
    ASSERT_TRUE(xml_wire_read(bytes.data(), bytes.size(), xml_bounds{}, document, error, &why)) << why;
    EXPECT_TRUE(error.error);
    EXPECT_EQ(error.id, 7);
    EXPECT_EQ(error.row, 2);
    EXPECT_EQ(error.column, 3);
    EXPECT_EQ(error.text, "E");
    const TiXmlDeclaration* declaration = document.FirstChild() ? document.FirstChild()->ToDeclaration() : nullptr;
    ASSERT_NE(declaration, nullptr);
    EXPECT_STREQ(declaration->Version(), "1.0");
    const TiXmlElement* r = document.FirstChildElement();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ValueStr(), "r");
    const TiXmlAttribute* a = r->FirstAttribute();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->NameTStr(), "a");
    EXPECT_EQ(a->ValueStr(), "1");
    ASSERT_NE(a->Next(), nullptr);
    EXPECT_EQ(a->Next()->NameTStr(), "b");
    EXPECT_EQ(a->Next()->ValueStr(), "");
    ASSERT_NE(r->FirstChild(), nullptr);
    ASSERT_NE(r->FirstChild()->ToText(), nullptr);
    EXPECT_EQ(r->FirstChild()->ValueStr(), "hi");
    ASSERT_NE(r->LastChild()->ToComment(), nullptr);
    EXPECT_EQ(r->LastChild()->ValueStr(), "c");
    EXPECT_EQ(r->NextSibling(), nullptr);

    // The parser's document of the same text, with the same error, writes
    // these very bytes.
    TiXmlDocument same;
    parse(same, "<?xml version=\"1.0\"?><r a=\"1\" b=\"\">hi<!--c--></r>", TIXML_ENCODING_UNKNOWN);
    std::vector<uint8_t> written;
    ASSERT_TRUE(xml_wire_write(same, xml_bounds{}, written, &why)) << why;
    std::vector<uint8_t> want = bytes;
    // Without the error: flag, id, row, column and an empty text.
    const std::vector<uint8_t> no_error = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    want.erase(want.begin() + 8, want.begin() + 26);
    want.insert(want.begin() + 8, no_error.begin(), no_error.end());
    EXPECT_EQ(written, want);
}

TEST(XmlWire, ARequestWrittenByHandReadsAsItSays)
{
    const std::vector<uint8_t> bytes = {'Q', 'X', 'R', 'Q', 1, 0, 0, 0, 1, '<', 'a', '/', '>'};
    EXPECT_EQ(xml_request_write("<a/>", 4, xml_encoding::utf8), bytes);
    const char* text = nullptr;
    size_t size = 0;
    xml_encoding encoding = xml_encoding::unknown;
    std::string why;
    ASSERT_TRUE(xml_request_read(bytes, text, size, encoding, &why)) << why;
    EXPECT_EQ(std::string(text, size), "<a/>");
    EXPECT_EQ(encoding, xml_encoding::utf8);
    const std::vector<std::vector<uint8_t>> broken = {
        {},
        {'Q', 'X', 'R', 'Q', 1, 0, 0},
        {'Q', 'X', 'R', 'X', 1, 0, 0, 0, 1},
        {'Q', 'X', 'R', 'Q', 2, 0, 0, 0, 1},
        {'Q', 'X', 'R', 'Q', 1, 0, 0, 0, 3},
    };
    for (const std::vector<uint8_t>& b : broken) {
        SCOPED_TRACE(b.size());
        EXPECT_FALSE(xml_request_read(b, text, size, encoding, &why));
        EXPECT_EQ(why, "the XML request is broken");
    }
}

struct broken_case {
    const char* what;
    size_t at;                     // where the hand reply is changed
    std::vector<uint8_t> put;      // the bytes put there
    std::vector<uint8_t> appended; // bytes added after the end
    const char* why;               // a part of the refusal's words
};

// Offsets in hand_reply(): the node count at 26; the declaration's depth
// at 31; the element's kind at 50 and depth at 51; the text's depth at 84;
// the comment's depth at 95.
const broken_case broken_cases[] = {
    {"another magic", 0, {'Q', 'X', 'W', 'X'}, {}, "does not start as an XML reply"},
    {"another version", 4, {2}, {}, "another version"},
    {"an error flag of 2", 8, {2}, {}, "neither 0 nor 1"},
    {"a count past the bytes", 26, {0xff, 0xff, 0x3f, 0}, {}, "node count passes its bytes"},
    {"a count past the bound", 26, {0, 0, 0x40, 1}, {}, "more than 4194304"},
    {"one node fewer than there are", 26, {3}, {}, "bytes past its last node"},
    {"a first node at depth 2", 31, {2}, {}, "has depth 2"},
    {"a first node at depth 0", 31, {0}, {}, "has depth 0"},
    {"a kind the wire does not know", 50, {9}, {}, "no kind the wire knows (9)"},
    {"an element below nothing open", 51, {2}, {}, "has depth 2 below 0 open elements"},
    {"a node below a text", 95, {3}, {}, "has depth 3 below 1 open elements"},
    {"a text two levels below its element", 84, {3}, {}, "has depth 3 below 1 open elements"},
    {"a byte after the end", 0, {'Q'}, {0}, "1 bytes past its last node"},
    {"an attribute named twice", 78, {'a'}, {}, "element 1 names an attribute twice"},
    {"an element past the attribute bound", 60, {0x01, 0x04}, {}, "1025 attributes pass the bound"},
};

// Replies that the parser never gives, each of one element at depth 1.
std::vector<uint8_t> one_element(const std::vector<uint8_t>& element)
{
    std::vector<uint8_t> bytes = {'Q', 'X', 'W', 'R', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0};
    bytes.insert(bytes.end(), element.begin(), element.end());
    return bytes;
}

struct unmade_case {
    const char* what;
    std::vector<uint8_t> element;  // after its kind and depth
    const char* why;
};

const unmade_case unmade_cases[] = {
    {"an element without a name", {0, 0, 0, 0, 0, 0, 0, 0}, "element 0 has no name"},
    {"an attribute without a name", {1, 0, 0, 0, 'r', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'v'},
     "element 0 has an attribute without a name"},
    // TinyXML's own check of a second nameless attribute would end the
    // program: the first is refused already.
    {"two attributes without a name",
     {1, 0, 0, 0, 'r', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "element 0 has an attribute without a name"},
};

TEST(XmlWire, EveryFaultOfAReplyIsRefusedWithAnEmptyDocument)
{
    for (const broken_case& c : broken_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = hand_reply();
        std::copy(c.put.begin(), c.put.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        bytes.insert(bytes.end(), c.appended.begin(), c.appended.end());
        TiXmlDocument document;
        xml_parse_error error;
        std::string why;
        EXPECT_FALSE(xml_wire_read(bytes.data(), bytes.size(), xml_bounds{}, document, error, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(document.FirstChild(), nullptr);
    }
    for (const unmade_case& c : unmade_cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = one_element(c.element);
        TiXmlDocument document;
        xml_parse_error error;
        std::string why;
        EXPECT_FALSE(xml_wire_read(bytes.data(), bytes.size(), xml_bounds{}, document, error, &why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(document.FirstChild(), nullptr);
    }
    // Every reply cut short.
    const std::vector<uint8_t> whole = hand_reply();
    for (size_t n = 0; n < whole.size(); n++) {
        TiXmlDocument document;
        xml_parse_error error;
        std::string why;
        EXPECT_FALSE(xml_wire_read(whole.data(), n, xml_bounds{}, document, error, &why)) << "cut at " << n;
        EXPECT_EQ(document.FirstChild(), nullptr) << "cut at " << n;
    }
    // An element past the bound the reader takes.
    TiXmlDocument deep;
    parse(deep, "<a><b><c/></b></a>", TIXML_ENCODING_UNKNOWN);
    std::vector<uint8_t> reply;
    std::string why;
    ASSERT_TRUE(xml_wire_write(deep, xml_bounds{}, reply, &why)) << why;
    TiXmlDocument document;
    xml_parse_error error;
    EXPECT_FALSE(xml_wire_read(reply.data(), reply.size(), xml_bounds{2, 100}, document, error, &why));
    EXPECT_NE(why.find("lies 3 levels deep, more than 2"), std::string::npos) << why;
    EXPECT_EQ(document.FirstChild(), nullptr);
}

struct bound_case {
    const char* what;
    std::string text;
    xml_bounds bounds;
    const char* why;  // "" when it fits
};

const bound_case bound_cases[] = {
    {"elements at the depth bound", repeated("<a>", 256) + "t" + repeated("</a>", 256), xml_bounds{}, ""},
    {"one level past it", repeated("<a>", 257) + repeated("</a>", 257), xml_bounds{},
     "its elements nest more than 256 levels deep"},
    {"far past it", repeated("<a>", 5000) + repeated("</a>", 5000), xml_bounds{},
     "its elements nest more than 256 levels deep"},
    {"deep after an error", "<r>" + repeated("<a>", 300), xml_bounds{}, "its elements nest more than 256 levels deep"},
    {"nodes at the count bound", "<r>" + repeated("<a/>", 9) + "</r>", xml_bounds{256, 10}, ""},
    {"one node past it", "<r>" + repeated("<a/>", 10) + "</r>", xml_bounds{256, 10}, "it holds more than 10 nodes"},
    {"texts and comments count", "<r>" + repeated("t<!--c-->", 5) + "</r>", xml_bounds{256, 10},
     "it holds more than 10 nodes"},
    {"attributes of an element at their bound", "<r a='1' b='2' c='3'/>", xml_bounds{256, 10, 3, 10}, ""},
    {"one past it", "<r a='1' b='2' c='3' d='4'/>", xml_bounds{256, 10, 3, 10},
     "an element of it carries more than 3 attributes"},
    {"attributes of the document past theirs", "<r a='1' b='2'><s c='3' d='4'/></r>", xml_bounds{256, 10, 3, 3},
     "it holds more than 3 attributes"},
};

TEST(XmlWire, TheBoundsAreOnWhatTheParserBuilt)
{
    for (const bound_case& c : bound_cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument document;
        parse(document, c.text, TIXML_ENCODING_UNKNOWN);
        std::vector<uint8_t> reply;
        std::string why;
        const bool fits = xml_wire_write(document, c.bounds, reply, &why);
        EXPECT_EQ(fits, c.why[0] == 0) << why;
        if (!fits) {
            EXPECT_EQ(why, c.why);
        }
        xml_children_clear(document);
    }
}

TEST(XmlWire, TwoHundredThousandLevelsAreClearedWithoutRecursion)
{
    // Far past what the stack holds for a destruction that recurses.
    TiXmlDocument document;
    TiXmlNode* node = &document;
    for (int k = 0; k < 200000; k++)
        node = node->LinkEndChild(new TiXmlElement("a"));
    node->LinkEndChild(new TiXmlText("t"));
    document.LinkEndChild(new TiXmlComment("after"));
    xml_children_clear(document);
    EXPECT_EQ(document.FirstChild(), nullptr);
    std::vector<uint8_t> reply;
    std::string why;
    EXPECT_TRUE(xml_wire_write(document, xml_bounds{}, reply, &why)) << why;
}

// A text of this case's own, so that the decoder's memory of the texts
// that ended it holds nothing of another case's.
std::string own(const std::string& text)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return "<!--" + std::string(info->name()) + " " + std::to_string(getpid()) + " " +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-->" + text;
}

TEST(XmlDecode, TheHelperParsesAndTheDocumentComesBackAsTheParserBuiltIt)
{
    const std::vector<std::string> texts = {
        own("<?xml version='1.0'?><r a='1' b='2'>x<s/>y<![CDATA[<z>]]></r>"),
        own("<r><a>unclosed"),
        own(""),
        own(repeated("<a>", 256) + repeated("</a>", 256)),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        TiXmlDocument here;
        parse(here, text, TIXML_ENCODING_UNKNOWN);
        TiXmlDocument there;
        xml_parse_error error;
        std::string why;
        ASSERT_TRUE(xml_decode(text.data(), text.size(), xml_encoding::unknown, there, error, why)) << why;
        EXPECT_EQ(shown(there), shown(here));
        EXPECT_EQ(error.error, here.Error());
        if (here.Error()) {
            EXPECT_EQ(error.text, here.ErrorDesc());
        }
    }
}

TEST(XmlDecode, AFilePastTheBoundOrEndingTheHelperIsOneClause)
{
    // Past the depth bound: the helper's refusal, the helper kept.
    const std::string past = own(repeated("<a>", 257) + repeated("</a>", 257));
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlElement("left over"));
    xml_parse_error error;
    std::string why;
    EXPECT_FALSE(xml_decode(past.data(), past.size(), xml_encoding::unknown, document, error, why));
    EXPECT_EQ(why, "its elements nest more than 256 levels deep");
    EXPECT_EQ(document.FirstChild(), nullptr);
    // A declared encoding that reads as none (UTF-8 then) makes each lead
    // byte take the "<" of the end tag after it: 100,000 levels that end
    // the helper's parse, or are refused when its stack holds them.
    const std::string fooled =
        own("<?xml version=\"1.0\" encoding=\"&#0;\"?>" + repeated("<a>\xC2</a>", 100000));
    EXPECT_FALSE(xml_decode(fooled.data(), fooled.size(), xml_encoding::unknown, document, error, why));
    EXPECT_TRUE(deep_file_refused(why))
        << why;
    EXPECT_EQ(document.FirstChild(), nullptr);
    if (why.rfind("its decoder ", 0) == 0) {
        // The same bytes are not sent again.
        const std::string first = why;
        EXPECT_FALSE(xml_decode(fooled.data(), fooled.size(), xml_encoding::unknown, document, error, why));
        EXPECT_EQ(why, first + " at an earlier read, and the file has not changed since");
    }
    // The helper serves the next file.
    const std::string fine = own("<r/>");
    EXPECT_TRUE(xml_decode(fine.data(), fine.size(), xml_encoding::unknown, document, error, why)) << why;
    ASSERT_NE(document.FirstChildElement(), nullptr);
    EXPECT_EQ(document.FirstChildElement()->ValueStr(), "r");
}

}  // namespace
