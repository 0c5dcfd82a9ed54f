// The 3D object module's SVG reader (svg_read and the parsers of bdd_tri.h):
// the document walk, group ids and hidden groups, the outlines of path,
// polygon and polyline elements as contours, shapes named after their
// groups, and the names file. View thread only.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "base/print.h"
#include "base/xml_decode.h"
#include "bdd/object/bdd_tri.h"
#include "files/file.h"
#include "object/file_io.h"

namespace {

// Commas and white space count alike, so "10,20 30" and "10 , 20,30" give the same three pieces.
inline bool is_separator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The pieces of a text split at the separators, empty ones dropped.
template <class F>
void for_each_piece(C_PCHAR text, size_t length, F f)
{
    size_t i = 0;
    while (i < length) {
        while (i < length && is_separator(text[i]))
            ++i;
        const size_t from = i;
        while (i < length && !is_separator(text[i]))
            ++i;
        if (i > from)
            f(std::string(text + from, i - from));
    }
}

// "nan" and "inf" read as numbers: they become 0, as no outline holds them.
FLOAT64 finite_or_zero(FLOAT64 v)
{
    return std::isfinite(v) ? v : 0;
}

bool is_command(char c)
{
    // strchr also finds the closing zero of its string, hence the test for 0. The letter e is not
    // in the list, so an exponent such as 1e5 stays inside its number.
    return c != 0 && std::strchr("MmLlHhVvCcSsQqTtAaZz", c) != nullptr;
}

}  // namespace

// Splits first at the separators and then inside each piece at the minus signs, since path data
// may omit the space before a negative number: "10-20,5" gives 10, -20 and 5. Values are appended
// to out.
void c_bdd_tri::svg_parse_numbers(C_PCHAR text, size_t length, std::vector<FLOAT64>& out)
{
    for_each_piece(text, length, [&out](const std::string& piece) {
        // Each "-" starts a new number that keeps the sign.
        size_t i = 0;
        while (i < piece.size()) {
            const bool negative = piece[i] == '-';
            if (negative)
                ++i;
            const size_t from = i;
            while (i < piece.size() && piece[i] != '-')
                ++i;
            // A minus with no digits after it adds nothing.
            if (i > from) {
                const std::string part = (negative ? "-" : "") + piece.substr(from, i - from);
                out.push_back(finite_or_zero(std::atof(part.c_str())));
            }
        }
    });
}

// Pairs the values in order and appends them as points with z 0: "0,0 10,0 10" gives (0,0) and
// (10,0). A null text leaves out unchanged.
void c_bdd_tri::svg_parse_points(C_PCHAR text, svg_contour& out)
{
    if (text == nullptr)
        return;
    std::vector<FLOAT64> values;
    for_each_piece(text, std::strlen(text), [&values](const std::string& piece) {
        values.push_back(finite_or_zero(std::atof(piece.c_str())));
    });
    // A last value without a partner is dropped.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        out.push_back({values[i], values[i + 1], 0});
}

// Runs through the path one command at a time, each with the numbers up to the next command
// letter, and keeps a pen position for the relative forms. Points are appended to one contour:
// "M10 10 l5 0 0 5" gives (10,10), (15,10) and (15,15). Curves contribute their end points only.
void c_bdd_tri::svg_parse_path(C_PCHAR d, svg_contour& out)
{
    if (d == nullptr)
        return;
    const size_t length = std::strlen(d);
    FLOAT64 cx = 0, cy = 0;
    auto add = [&](FLOAT64 x, FLOAT64 y) {
        // Relative steps summed past the range of numbers: no outline
        // holds the point, the pen stays where it was.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            ::print_error("Import SVG : a point outside the range of numbers is left out");
            return;
        }
        out.push_back({x, y, 0});
        cx = x;
        cy = y;
    };
    size_t i = 0;
    // Anything ahead of the first command letter is passed over.
    while (i < length && !is_command(d[i]))
        ++i;
    while (i < length) {
        const char cmd = d[i++];
        const size_t from = i;
        while (i < length && !is_command(d[i]))
            ++i;
        std::vector<FLOAT64> v;
        svg_parse_numbers(d + from, i - from, v);
        const size_t n = v.size();
        auto wrong = [] { ::print_error("Import SVG : wrong number of points"); };
        switch (cmd) {
        case 'M':
        case 'L':
        case 'T':
        case 'm':
        case 'l':
        case 't': {
            // An odd count drops the whole command, not just the last value: "M 10 20 30" adds no
            // point and the pen stays.
            if (n < 2 || n % 2 != 0) {
                wrong();
                break;
            }
            // Lower case letters come after upper case ones in the character table, so this is
            // true for the relative forms.
            const bool rel = cmd >= 'a';
            // Both sums are made before add moves the pen, so each relative pair starts from the
            // point of the pair before.
            for (size_t k = 0; k < n; k += 2)
                add(rel ? cx + v[k] : v[k], rel ? cy + v[k + 1] : v[k + 1]);
            break;
        }
        case 'H':
        case 'h':
        case 'V':
        case 'v':
            if (n < 1) {
                wrong();
                break;
            }
            for (size_t k = 0; k < n; ++k) {
                // The coordinate that the command doesn't give is taken from the pen.
                if (cmd == 'H')
                    add(v[k], cy);
                else if (cmd == 'h')
                    add(cx + v[k], cy);
                else if (cmd == 'V')
                    add(cx, v[k]);
                else
                    add(cx, cy + v[k]);
            }
            break;
        case 'C':
        case 'c':
        case 'S':
        case 's':
        case 'Q':
        case 'q': {
            // A cubic takes two control points and an end, 6 numbers; the S and Q forms take one
            // control point and an end, 4 numbers.
            const size_t group = (cmd == 'C' || cmd == 'c') ? 6 : 4;
            if (n < group || n % group != 0) {
                wrong();
                break;
            }
            const bool rel = cmd >= 'a';
            for (size_t k = 0; k < n; k += group) {
                // The last two numbers of the group are the end point: v[4] and v[5] in the first
                // group of a C. The control points before them are not used.
                const FLOAT64 x = v[k + group - 2], y = v[k + group - 1];
                add(rel ? cx + x : x, rel ? cy + y : y);
            }
            break;
        }
        case 'A':
        case 'a':
            if (n < 7 || n % 7 != 0)
                wrong();
            else
                ::print_error("SVG Import : Elliptical Arc not supported yet");
            break;
        default:
            break;  // Z, z
        }
    }
}

namespace {

// The walk of one read, on the module's members.
struct svg_walker {
    // The walker has no state of its own: the group path, the open contours and the hidden flag
    // live on the module, so handle and walk communicate through them.
    c_bdd_tri& m;

    // Processes one node without its children. A named group puts its id on the path, an outline
    // goes to the open contours, and a hidden group raises svg_hidden for walk to act on. Taking
    // the id off again is left to walk.
    void handle(const TiXmlNode* node)
    {
        if (node->Type() == TiXmlNode::TINYXML_TEXT) {
            if (m.svg_text) {
                const std::string t = node->Value() ? node->Value() : "";
                if (t.size() >= 39)
                    print_verbose("%.39s...", t.c_str());
                else
                    print_verbose("%s", t.c_str());
            }
            return;
        }
        const TiXmlElement* e = node->ToElement();
        // The document node that starts the walk is no element, so it ends here and only its
        // children matter.
        if (e == nullptr)
            return;
        const std::string name = e->Value() ? e->Value() : "";
        if (name == "text")
            m.svg_text = true;
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
            const std::string an = a->Name() ? a->Name() : "";
            C_PCHAR value = a->Value() ? a->Value() : "";
            if (name == "g" && an == "id") {
                o_str id;
                id.set(value);
                m._svg_group_path.push_back(id);
            } else if ((name == "polygon" || name == "polyline") && an == "points") {
                svg_contour c;
                c_bdd_tri::svg_parse_points(value, c);
                // An outline without a single usable point is dropped, so the contours on the list
                // are never empty.
                if (!c.empty())
                    m._svg_contours.push_back(c);
            } else if (name == "path" && an == "d") {
                svg_contour c;
                c_bdd_tri::svg_parse_path(value, c);
                if (!c.empty())
                    m._svg_contours.push_back(c);
            } else if (name == "text") {
                print_good_news("layer name : %s", group_name().c_str());
            } else if (name == "g" && an == "display" && std::strcmp(value, "none") == 0) {
                m.svg_hidden = true;
            }
        }
    }

    // Joins the ids from the outermost group inwards, each followed by an underscore: groups a and
    // b give "a_b_". Outside any named group the name is empty.
    std::string group_name() const
    {
        std::string s;
        for (const o_str& id : m._svg_group_path) {
            s += id.c_str();
            s += "_";
        }
        return s;
    }

    // Must agree with the condition under which handle pushes an id; otherwise the pops in walk
    // would remove the id of another group.
    static bool pushes_id(const TiXmlNode* node)
    {
        const TiXmlElement* e = node->ToElement();
        return e && e->Value() && std::strcmp(e->Value(), "g") == 0 && e->Attribute("id") != nullptr;
    }

    // Handles a node, then its children: those with children of their own by recursion, the others
    // by handle alone. Contours still open when the children are done become one shape, named
    // while this group's id is still on the path.
    void walk(const TiXmlNode* node, INT32 depth)
    {
        // Reset for each walked node and read right after handle, before a nested walk can reset
        // it again.
        m.svg_hidden = false;
        const size_t path_depth = m._svg_group_path.size();
        handle(node);
        const bool own_id = pushes_id(node) && m._svg_group_path.size() > path_depth;
        if (m.svg_hidden && m.ignore_hidden_layer) {
            // The early return skips the children, but the group's own id still has to come off,
            // or it would prefix the names of the groups that follow.
            if (own_id)
                m._svg_group_path.pop_back();
            return;
        }
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (child->FirstChild()) {
                walk(child, depth + 1);
            } else {
                const size_t before = m._svg_group_path.size();
                handle(child);
                // A group without children names nothing after itself.
                if (pushes_id(child) && m._svg_group_path.size() > before)
                    m._svg_group_path.pop_back();
            }
        }
        if (!m._svg_contours.empty()) {
            svg_shape shape;
            // The swap hands the contours over without copying them and leaves the shared list
            // empty for the next shape.
            shape.contours.swap(m._svg_contours);
            const std::string name = group_name();
            shape.name.set(name.c_str());
            if (m.export_layer_name && m._svg_names_file) {
                // One line per shape, in the order of _svg_shapes, with the ids kept apart: groups
                // a and b give "a;b;".
                for (const o_str& id : m._svg_group_path)
                    std::fprintf(m._svg_names_file, "%s;", id.c_str());
                std::fprintf(m._svg_names_file, "\n");
            }
            print_raw("Layer Name : %s\n", name.c_str());
            m._svg_shapes.push_back(std::move(shape));
            m._svg_contours.clear();
        }
        // Only the id this group put on the path comes off.
        if (own_id && !m._svg_group_path.empty())
            m._svg_group_path.pop_back();
    }
};

}  // namespace

// Reads the file, has it parsed, then walks the document to fill _svg_shapes; the mesh is made
// later by the caller. Returns 0, or -1 after a message. The shapes of the read before are cleared
// only once the parse has succeeded, so the result must be tested before _svg_shapes is used.
INT32 c_bdd_tri::svg_read(C_PCHAR name)
{
    c_file_io io;
    o_str n;
    n.set(name);
    TiXmlDocument doc;
    if (io.read_file(n) != 0) {
        ::print_error("3D : Error reading SVG file %s : %s", name, "can't read the file");
        return -1;
    }
    // The parse runs in the decoder helper, on the bytes read here; the
    // document comes back rebuilt, its depth bounded (the walk below goes
    // down one call per level).
    xml_parse_error parsed;
    std::string why;
    // Two separate failures: false means the decoding itself did not work and why holds the
    // reason, while parsed.error means it ran but the XML is faulty.
    if (!xml_decode(io.data, static_cast<size_t>(io.length), xml_encoding::utf8, doc, parsed, why)) {
        ::print_error("3D : Error reading SVG file %s : %s", name, why.c_str());
        return -1;
    }
    if (parsed.error) {
        ::print_error("3D : Error reading SVG file %s : %s", name, parsed.text.c_str());
        return -1;
    }
    _svg_group_path.clear();
    _svg_contours.clear();
    _svg_shapes.clear();
    svg_text = false;
    // The 8 extra characters leave room for a dot, "csv" and the closing zero even if the name has
    // no extension to replace.
    const size_t room = std::strlen(name) + 8;
    std::string names(room, '\0');
    fname::cpy_and_replace_ext(names.data(), name, "csv");
    // Cuts off the unused zeros behind the name.
    names.resize(std::strlen(names.c_str()));
    o_str names_file;
    names_file.set(names.c_str());
    // If the file can't be opened, the read goes on without it: the walk and the close below both
    // test the pointer.
    _svg_names_file = c_file::FOPEN(names_file, "wt");
    svg_walker walker{*this};
    walker.walk(&doc, 0);
    if (_svg_names_file) {
        c_file::FCLOSE(_svg_names_file);
        // Reset so that no later use meets a closed file.
        _svg_names_file = nullptr;
    }
    _svg_group_path.clear();
    return 0;
}
