// The nesting depth read before an XML text is parsed, against TinyXML's
// own: the parser's tree is never deeper than the depth read (on texts made
// of the pieces that steer its walk: tags, quotes, entities, comments,
// CDATA, declarations with their encodings, UTF-8 first bytes and byte
// order marks), equal to it on well-formed texts, and what only looks like
// nesting (in comments, CDATA, attribute values, entities) is not counted.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/xml_depth.h"

namespace {

// The deepest element of the parsed tree (the document at 0).
INT32 tree_depth(const TiXmlNode* top)
{
    INT32 deepest = 0;
    std::vector<std::pair<const TiXmlNode*, INT32>> todo = {{top, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            todo.push_back({child, child->ToElement() ? depth + 1 : depth});
    }
    return deepest;
}

INT32 parsed_depth(const std::string& text, TiXmlEncoding encoding)
{
    std::string padded = text;
    padded.append(4, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, encoding);
    return tree_depth(&document);
}

INT32 read_depth(const std::string& text, xml_scan_encoding encoding)
{
    return xml_nesting_depth(text.data(), text.size(), encoding, 1 << 20);
}

std::string nested(int levels)
{
    std::string text;
    for (int k = 0; k < levels; k++)
        text += "<a>";
    for (int k = 0; k < levels; k++)
        text += "</a>";
    return text;
}

}  // namespace

TEST(XmlDepth, Utf8LengthsAreTheParsers)
{
    for (int lead = 0; lead < 256; lead++)
        EXPECT_EQ(xml_utf8_length(static_cast<unsigned char>(lead)), TiXmlBase::utf8ByteTable[lead]) << lead;
}

TEST(XmlDepth, WellFormedTextsReadAsTheParserBuildsThem)
{
    const struct {
        const char* name;
        std::string text;
        INT32 depth;
    } cases[] = {
        {"empty", "", 0},
        {"one element", "<a/>", 1},
        {"nested", nested(40), 40},
        {"declaration and attributes", "<?xml version=\"1.0\"?><r a='1' b=\"2\"><s t='x'/><s>text</s></r>", 2},
        {"comment holding tags", "<r><!--" + nested(50) + "--><s/></r>", 2},
        {"CDATA holding tags", "<r><![CDATA[" + std::string(50, '<') + "a>]]><s/></r>", 2},
        {"attribute holding tags", "<r v='<a><a><a>' w=\"</r><a>\"><s/></r>", 2},
        {"entity holding tags", "<r>&#<a><a><a>#65;<s/></r>", 2},
        {"hex entity holding tags", "<r>&#x<a><a>x41;<s/></r>", 2},
        {"doctype", "<!DOCTYPE r SYSTEM 'r.dtd'><r><s/></r>", 2},
        {"doctype ended at its first '>'", "<!DOCTYPE r [ <!ELEMENT r ANY> ]><r><s/></r>", 0},
        {"svg-like", "<svg><g id='l1'><g id='l2'><path d='M 0 0 L 1 1'/></g></g></svg>", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed_depth(c.text, TIXML_DEFAULT_ENCODING), c.depth);
        EXPECT_EQ(read_depth(c.text, xml_scan_encoding::unknown), c.depth);
        EXPECT_EQ(read_depth(c.text, xml_scan_encoding::utf8), parsed_depth(c.text, TIXML_ENCODING_UTF8));
    }
}

TEST(XmlDepth, TheCountStopsPastTheBound)
{
    std::string text;
    for (int k = 0; k < 300000; k++)
        text += "<a>";
    EXPECT_EQ(xml_nesting_depth(text.data(), text.size(), xml_scan_encoding::unknown, XML_DEPTH_MAX),
              XML_DEPTH_MAX + 1);
    const std::string at_bound = nested(XML_DEPTH_MAX);
    EXPECT_EQ(xml_nesting_depth(at_bound.data(), at_bound.size(), xml_scan_encoding::unknown, XML_DEPTH_MAX),
              XML_DEPTH_MAX);
    EXPECT_EQ(xml_nesting_depth(nullptr, 10, xml_scan_encoding::unknown, XML_DEPTH_MAX), 0);
}

// Texts made at random of the pieces that steer the parser's walk: the
// depth read is never below the tree the parser builds, in each of its
// encodings.
TEST(XmlDepth, RandomTextsNeverNestDeeperThanRead)
{
    const std::vector<std::string> pieces = {
        "<a>", "<a>", "<a>", "<b x='1'>", "<c y=\"", "</a>", "</a>", "</b>", "<a/>", "/>", ">", "<", "</",
        "'", "\"", "=", " ", "\n", "text", "&amp;", "&#65;", "&#x41;", "&#", "&#x", "x1;", "#1;", ";", "&",
        "<!--", "-->", "<![CDATA[", "]]>", "<!", "<?xml", "<?xml version='1.0' encoding='UTF-8'?>",
        "<?xml encoding=\"latin1\"?>", "<?xml?>", "encoding=", "\xef\xbb\xbf", "\xef\xbf\xbe", "\xf0", "\xc3",
        "\xe2\x82", "\xc3\xa9", "\x7f", "_", "a", ":", "-", "<_u>", "<\xc3\xa9>", "\t", std::string(1, '\0'),
    };
    std::mt19937 random(20260101u);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 80);
    const std::pair<TiXmlEncoding, xml_scan_encoding> encodings[] = {
        {TIXML_ENCODING_UNKNOWN, xml_scan_encoding::unknown},
        {TIXML_ENCODING_UTF8, xml_scan_encoding::utf8},
        {TIXML_ENCODING_LEGACY, xml_scan_encoding::legacy},
    };
    int deeper_seen = 0;
    for (int round = 0; round < 100000; round++) {
        // Mostly inside an element, where the walk has most to follow.
        std::string text = round % 4 == 0 ? "" : "<r>";
        const int n = count(random);
        for (int k = 0; k < n; k++)
            text += pieces[piece(random)];
        for (const auto& [parser, walk] : encodings) {
            const INT32 parsed = parsed_depth(text, parser);
            const INT32 read = read_depth(text, walk);
            ASSERT_GE(read, parsed) << "round " << round << " text: " << testing::PrintToString(text);
            deeper_seen += parsed > 2;
        }
    }
    // The texts did nest: the comparison met deep trees.
    EXPECT_GT(deeper_seen, 10000) << deeper_seen;
}
