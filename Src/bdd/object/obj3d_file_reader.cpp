// The OBJ file reader (obj3d_file_reader.h): opening by kind, the line
// walker, the counting pass and the reading pass (vertices, faces as fans,
// groups and materials). View thread only.
//
// Sections: lines and numbers; open; counting; reading.
#include "bdd/object/obj3d_file_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>

#include "base/box.h"
#include "base/print.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/tri_mesh.h"

// Turns a Wavefront OBJ text held in memory into flat point, normal, uv and corner index arrays.
// The order is open, which clears the outputs, then set_text, count_elt to learn the sizes, the
// outputs with their room, and load_data. An object is a block of vertex lines followed by a block
// of face lines, so load_data alternates read_vertex and read_tri. Both move the shared cursor,
// and next_data_line hands the group, material and other lines in between to handle_other. Running
// totals place the values of an object after those of the objects before it.
bool c_obj3d_file_reader::verbose = false;

// The file name's storage goes back to the memory layer with its member,
// then the object base lowers the live count.
c_obj3d_file_reader::~c_obj3d_file_reader() = default;

// ------------------------------------------------------------ lines and numbers

namespace {

// The id of a group whose name has no number after its first underscore. It differs from 0, which
// load_data replaces by the object's own number.
constexpr INT32 GROUP_ID_NONE = 16777216;
constexpr INT64 COUNT_MAX = std::numeric_limits<INT32>::max();

// LINE_VERTEX_OTHER stands for "v" plus another letter and a space, such as "vp ". Nothing is
// stored for such a line, but it counts as a vertex line, so it ends a face block in both passes.
enum line_kind { LINE_OTHER, LINE_POINT, LINE_NORMAL, LINE_UV, LINE_VERTEX_OTHER, LINE_FACE };

inline bool is_ctrl(char c)
{
    // Without the cast, bytes of 128 and up (UTF-8 names and comments) would be negative where
    // char is signed and would end the line.
    return static_cast<unsigned char>(c) < 32;
}

// The byte at p + i, or 0 at or past the end.
inline char at(C_PCHAR p, C_PCHAR end, INT64 i)
{
    // The 0 counts as a control byte, so a keyword cut off by the end of the text looks the same
    // as one followed by a line break.
    return p + i < end ? p[i] : 0;
}

C_PCHAR line_end(C_PCHAR p, C_PCHAR end)
{
    while (p < end && !is_ctrl(*p))
        ++p;
    return p;
}

// The start of the next line: past this line and the run of control bytes.
C_PCHAR next_line(C_PCHAR p, C_PCHAR end)
{
    p = line_end(p, end);
    // Taking the whole run passes CR LF pairs and blank lines in one go, so the result is the
    // first byte of a non-empty line or end.
    while (p < end && is_ctrl(*p))
        ++p;
    return p;
}

// Both passes classify lines through this function, which is what keeps their object boundaries
// and counts in step. The keyword must be followed by a space or a control byte: "v 1 2 3" is a
// point, "vn 0 1 0" a normal, "vertex" is LINE_OTHER.
line_kind kind_of_line(C_PCHAR p, C_PCHAR end)
{
    const char c0 = at(p, end, 0), c1 = at(p, end, 1), c2 = at(p, end, 2);
    if (c0 == 'f')
        return (c1 == ' ' || is_ctrl(c1)) ? LINE_FACE : LINE_OTHER;
    if (c0 != 'v')
        return LINE_OTHER;
    if (c1 == ' ' || is_ctrl(c1))
        return LINE_POINT;
    if (c2 == ' ' || is_ctrl(c2)) {
        if (c1 == 'n')
            return LINE_NORMAL;
        if (c1 == 't')
            return LINE_UV;
        if (c2 == ' ')
            return LINE_VERTEX_OTHER;
    }
    return LINE_OTHER;
}

inline bool is_vertex(line_kind k)
{
    return k == LINE_POINT || k == LINE_NORMAL || k == LINE_UV || k == LINE_VERTEX_OTHER;
}

// Up to n doubles from p (spaces between them) before the line end; the
// missing ones are 0.
void line_doubles(C_PCHAR p, C_PCHAR stop, double* out, INT32 n)
{
    for (INT32 k = 0; k < n; ++k) {
        out[k] = 0;
        // Spaces are skipped here and not left to strtod, which also skips line breaks and would
        // take a missing number from the next line.
        while (p < stop && *p == ' ')
            ++p;
        if (p >= stop)
            continue;
        char* e = nullptr;
        const double v = std::strtod(p, &e);
        // With p at stop the remaining values come out as 0, so "1 x 3" gives 1, 0, 0.
        if (e == p || e > stop) {
            // Not a number: the rest of the line gives nothing.
            p = stop;
            continue;
        }
        // strtod accepts "inf" and "nan" and overflows to infinity; those become 0 so that no such
        // value reaches the arrays.
        out[k] = std::isfinite(v) ? v : 0;
        p = e;
    }
}

// Words of a face line after its "f".
INT64 face_words(C_PCHAR p, C_PCHAR stop)
{
    // Words are split at spaces only, as corner_word does, so read_tri can loop on this count. "f
    // 1/1 2/2 3/3" has 3 words.
    INT64 n = 0;
    while (p < stop) {
        while (p < stop && *p == ' ')
            ++p;
        if (p >= stop)
            break;
        ++n;
        while (p < stop && *p != ' ')
            ++p;
    }
    return n;
}

// An integer field of a face word: optional sign and digits; false when
// there are no digits. Large values saturate (they are refused later).
bool word_int(C_PCHAR& p, C_PCHAR stop, INT64& out)
{
    bool negative = false;
    if (p < stop && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    INT64 v = 0;
    C_PCHAR digits = p;
    while (p < stop && *p >= '0' && *p <= '9') {
        // Once v reaches 2^40 further digits are read but not added, so v stays below about 1.1e13
        // and cannot overflow. That is still far above a 32-bit count, so resolve_index turns it
        // down.
        if (v < (INT64(1) << 40))
            v = v * 10 + (*p - '0');
        ++p;
    }
    if (p == digits)
        return false;
    out = negative ? -v : v;
    return true;
}

// One corner word: p [/ [t] [/ n]]; a missing field is FIELD_NONE.
constexpr INT64 FIELD_NONE = std::numeric_limits<INT64>::min();
// "3//5" gives 3, FIELD_NONE, 5 and "3/4" gives 3, 4, FIELD_NONE. On success p is left on the
// space after the word or at stop, where the next word's search begins.
bool corner_word(C_PCHAR& p, C_PCHAR stop, INT64 v[3])
{
    v[0] = v[1] = v[2] = FIELD_NONE;
    if (!word_int(p, stop, v[0]))
        return false;
    for (INT32 k = 1; k < 3 && p < stop && *p == '/'; ++k) {
        ++p;
        // A slash followed by another slash, a space or the line end is an empty field and keeps
        // FIELD_NONE; anything else there has to be a number.
        if (p < stop && *p != '/' && *p != ' ' && !word_int(p, stop, v[k]))
            return false;
    }
    // Left-over characters make the word bad, for example a fourth field in "1/2/3/4" or the
    // letter in "7a".
    return p >= stop || *p == ' ';
}

// A 1-based index (negative: back from the last of `known` values) as a
// 0-based one; -1 when it names no value read so far.
INT64 resolve_index(INT64 v, INT64 known)
{
    // With 8 values known, 3 gives 2, -1 gives 7, and both 9 and -9 give -1. A v of 0 is refused
    // by its own test.
    const INT64 i = v > 0 ? v - 1 : known + v;
    return (v == 0 || i < 0 || i >= known) ? -1 : i;
}

}  // namespace

// Scans from the start of the text at each call, so it is used for error messages only. Counting
// just the line feeds makes CR LF one line, the same numbering as in count_elt.
INT32 c_obj3d_file_reader::line_number(C_PCHAR p) const
{
    INT32 n = 1;
    for (C_PCHAR q = start; q < p && q < end; ++q)
        if (*q == '\n')
            ++n;
    return n;
}

void c_obj3d_file_reader::box(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    // The box takes its title from the owner's label, and from a fixed word when the reader was
    // opened without an owner.
    print_error_box_v(owner ? owner->get_label() : "Error", format, args);
    va_end(args);
}

// ------------------------------------------------------------ open

INT32 c_obj3d_file_reader::kind_of_name(C_PCHAR name)
{
    if (name == nullptr)
        return KIND_NONE;
    const size_t n = std::strlen(name);
    // The scan runs backwards, so the last dot decides: "a.obj.svg" is SVG. Meeting a slash first
    // means that the dot belongs to a folder, as in "v1.2/model".
    for (size_t i = n; i-- > 0;) {
        const char c = name[i];
        if (c == '/' || c == '\\')
            return KIND_NONE;
        if (c == '.') {
            C_PCHAR ext = name + i + 1;
            if (strcasecmp(ext, "obj") == 0)
                return KIND_OBJ;
            if (strcasecmp(ext, "svg") == 0)
                return KIND_SVG;
            // A kind of its own so that open can give this format a separate message; it is not
            // stored as the reader's kind.
            if (strcasecmp(ext, "geo") == 0)
                return 1;
            return KIND_NONE;
        }
    }
    return KIND_NONE;
}

// Clears the totals that load_data adds to, so a reader used for a second file has to pass through
// here. The text, the output capacities and the flip settings are left as they were.
INT32 c_obj3d_file_reader::open(c_bdd_tri* owner_, C_PCHAR path_)
{
    total_point_nb = total_normal_nb = total_uv_nb = total_triangle_nb = 0;
    point_nb = normal_nb = uv_nb = triangle_nb = object_nb = 0;
    set_outputs(nullptr, nullptr, nullptr);
    for (INT32 k = 0; k < 3; ++k) {
        translation[k] = 0;
        scale[k] = 1;
    }
    owner = owner_;
    path.set(path_ ? path_ : "");
    const INT32 k = kind_of_name(path_);
    // The "geo" and unknown cases leave KIND_NONE in place, which makes count_elt report zeros and
    // load_data return ERR_KIND.
    kind = KIND_NONE;
    if (k == 1) {
        print_error("3D: Quorvel don't read anymore NICHIMEN file %s", path.c_str());
    } else if (k == KIND_OBJ) {
        print_good_news("3D: Reading Alias Wavefront obj file %s", path.c_str());
        kind = KIND_OBJ;
    } else if (k == KIND_SVG) {
        print_good_news("3D : Reading SVG file %s", path.c_str());
        kind = KIND_SVG;
    } else {
        box("File %s unknown type.", path.c_str());
    }
    return kind;
}

void c_obj3d_file_reader::set_text(C_PCHAR start_, C_PCHAR end_)
{
    start = cur = start_;
    end = end_;
}

void c_obj3d_file_reader::set_outputs(FLOAT32* points, FLOAT32* uvs, FLOAT32* normals)
{
    out_points = points;
    out_uvs = uvs;
    out_normals = normals;
}

// ------------------------------------------------------------ counting

INT32 c_obj3d_file_reader::count_elt(obj3d_counts& out)
{
    // Cleared first and filled only at the end, so a failed count leaves zeros and no partial
    // result.
    out = obj3d_counts();
    if (kind != KIND_OBJ || start == nullptr)
        return 0;
    INT64 objects = 0, points = 0, normals = 0, uvs = 0, triangles = 0, faces = 0;
    bool polygons = false;
    line_kind last = LINE_OTHER;
    bool any_vertex = false;
    INT32 result = 0;
    C_PCHAR p = start;
    while (p < end && is_ctrl(*p))
        ++p;
    INT32 line = 1;
    C_PCHAR counted_to = start;
    for (; p < end; p = next_line(p, end)) {
        // The line number moves on with p and does not call line_number, which would rescan the
        // text for every line.
        for (; counted_to < p; ++counted_to)
            if (*counted_to == '\n')
                ++line;
        const line_kind k = kind_of_line(p, end);
        const C_PCHAR stop = line_end(p, end);
        if (is_vertex(k)) {
            points += k == LINE_POINT;
            normals += k == LINE_NORMAL;
            uvs += k == LINE_UV;
            last = k;
            any_vertex = true;
        } else if (k == LINE_FACE) {
            const INT64 words = face_words(p + 1, stop);
            if (words < 3) {
                box("In %s (line : %d) Bad face description.", path.c_str(), line);
                result = ERR_FACE;
                break;
            }
            // Faces need values to refer to. read_vertex refuses the same layout with the same
            // message.
            if (!any_vertex) {
                box("In %s (line : %d) Faces come before any vertex.", path.c_str(), line);
                result = ERR_FACE;
                break;
            }
            polygons = polygons || words > 3;
            // A face of n corners is cut into a fan of n - 2 triangles: 3 corners give 1, 4 give
            // 2, 6 give 4. read_tri writes exactly that many.
            triangles += words - 2;
            ++faces;
            // Only the first face after a vertex line opens an object. Group and material lines
            // leave last alone, so a block of faces split by "g" lines is still one object.
            if (last != LINE_FACE)
                ++objects;
            last = LINE_FACE;
        } else if (at(p, end, 0) == '#' && !is_ctrl(at(p, end, 1))) {
            print_good_news("\tline %d : %.*s", line, static_cast<int>(stop - p - 1), p + 1);
        }
        // Tested after every line while the sums are 64-bit, so the casts to INT32 below lose
        // nothing. Faces and objects need no test: a face adds at least one triangle, and an
        // object at least one face.
        if (points > COUNT_MAX || normals > COUNT_MAX || uvs > COUNT_MAX || triangles > COUNT_MAX) {
            box("In %s (line : %d) More elements than a model holds.", path.c_str(), line);
            result = ERR_FACE;
            break;
        }
    }
    // Puts the cursor back after a failure too, so that load_data starts from the first line.
    cur = start;
    if (result != 0)
        return result;
    out.objects = static_cast<INT32>(objects);
    out.points = static_cast<INT32>(points);
    out.normals = static_cast<INT32>(normals);
    out.uvs = static_cast<INT32>(uvs);
    out.triangles = static_cast<INT32>(triangles);
    out.faces = static_cast<INT32>(faces);
    out.polygons = polygons;
    return 0;
}

// ------------------------------------------------------------ reading

void c_obj3d_file_reader::handle_other(C_PCHAR p)
{
    const C_PCHAR stop = line_end(p, end);
    // Printed text stops at 128 bytes; the usemtl case also relies on this limit for its buffer.
    const int len = static_cast<int>(stop - p > 128 ? 128 : stop - p);
    const char c0 = at(p, end, 0);
    switch (c0) {
    case '#':
        if (verbose)
            print_good_news("comment : %.*s", len, p);
        return;
    case 'g': {
        if (is_ctrl(at(p, end, 1)) || at(p, end, 1) != ' ')
            return;
        C_PCHAR w = p + 2;
        while (w < stop && *w == ' ')
            ++w;
        C_PCHAR we = w;
        // At most 256 bytes are copied, which leaves room in word for the closing zero. A longer
        // name is cut.
        while (we < stop && *we != ' ' && we - w < 256)
            ++we;
        if (we == w)
            return;
        char word[260];
        std::memcpy(word, w, static_cast<size_t>(we - w));
        word[we - w] = 0;
        print_good_news("\tg_For_Object %s", word);
        group_name.set(word);
        group_id = GROUP_ID_NONE;
        // The number right after the first underscore becomes the id: "leg_12" gives 12, while
        // "left_leg_3" gives GROUP_ID_NONE because "leg_3" does not start with a digit.
        if (C_PCHAR under = std::strchr(word, '_')) {
            char* e = nullptr;
            const long v = std::strtol(under + 1, &e, 10);
            if (e != under + 1) {
                // long has 64 bits on some platforms, so the value is clamped before it is
                // narrowed.
                group_id = static_cast<INT32>(v > COUNT_MAX ? COUNT_MAX : (v < -COUNT_MAX ? -COUNT_MAX : v));
                print_good_news("obj id %d", group_id);
            }
        }
        return;
    }
    case 'l':
    case 'p':
        print_error("unrecognized yet : %.*s", len, p);
        return;
    case 'm':
        if (verbose)
            print_good_news("mtllib line : %.*s", len, p);
        return;
    case 'o':
        if (verbose)
            print_error("o line : %.*s", len, p);
        return;
    case 's':
        if (verbose)
            print_good_news("smooth group : %.*s", len, p);
        return;
    case 'u':
        if (stop - p >= 6 && strncasecmp(p, "usemtl", 6) == 0) {
            // A zero-terminated copy keeps sscanf inside this line; in the text itself %d could
            // skip the line break and read a number from the next line.
            char text[132];
            std::memcpy(text, p, static_cast<size_t>(len));
            text[len] = 0;
            int number = -1;
            if (std::sscanf(text, "usemtl %d", &number) != 1)
                number = -1;
            // Stays in force for later objects until another usemtl line. A material given by name
            // and not by number is stored as -1.
            material = number;
            if (verbose)
                print_good_news("usemtl line : %.*s", len, p);
        } else if (verbose) {
            print_error("u line : %.*s", len, p);
        }
        return;
    case 'v':
        return;  // a "v" line of another kind
    default:
        // Reported once a load; the others are counted.
        if (unrecognized_nb++ == 0)
            box("unrecognized yet : %.*s", len, p);
        return;
    }
}

// Stops on the data line without consuming it, so calling it twice in a row is harmless;
// read_vertex and read_tri move the cursor on themselves.
INT32 c_obj3d_file_reader::next_data_line()
{
    while (cur < end && is_ctrl(*cur))
        ++cur;
    while (cur < end) {
        const line_kind k = kind_of_line(cur, end);
        if (k == LINE_FACE || is_vertex(k))
            return 1;
        handle_other(cur);
        cur = next_line(cur, end);
    }
    return -1;
}

// Reads vertex lines up to the first face line. At the end of the text it succeeds with nothing
// read, so asking for more objects than the text holds gives empty ones.
INT32 c_obj3d_file_reader::read_vertex()
{
    if (next_data_line() < 0)
        return 0;
    if (kind_of_line(cur, end) == LINE_FACE) {
        box("In %s (line : %d) Faces come before any vertex.", path.c_str(), line_number(cur));
        return ERR_READ;
    }
    while (next_data_line() > 0) {
        const line_kind k = kind_of_line(cur, end);
        if (k == LINE_FACE)
            break;
        const C_PCHAR stop = line_end(cur, end);
        double v[3];
        if (k == LINE_POINT || k == LINE_NORMAL) {
            line_doubles(cur + (k == LINE_POINT ? 1 : 2), stop, v, 3);
            const INT64 index = k == LINE_POINT ? INT64(total_point_nb) + point_nb : INT64(total_normal_nb) + normal_nb;
            // A zero normal has no direction and could not be scaled to length 1, so it becomes
            // (0, 1, 0) before the flips are applied.
            if (k == LINE_NORMAL && v[0] == 0 && v[1] == 0 && v[2] == 0) {
                print_debug("normal with index %lld is NULL", static_cast<long long>(index));
                v[1] = 1;
            }
            FLOAT32 x = static_cast<FLOAT32>(flip_x ? -v[0] : v[0]);
            FLOAT32 y = static_cast<FLOAT32>(v[1]);
            FLOAT32 z = static_cast<FLOAT32>(v[2]);
            // A quarter turn about x and not a plain swap: (1, 2, 3) becomes (1, 3, -2).
            if (flip_yz) {
                const FLOAT32 t = y;
                y = z;
                z = -t;
            }
            FLOAT32* out = k == LINE_POINT ? out_points : out_normals;
            const INT64 cap = k == LINE_POINT ? cap_points : cap_normals;
            // Normals are brought to length 1 and are not translated, being directions; points
            // take the translation after the flips, so it is given in the flipped axes.
            if (k == LINE_NORMAL) {
                const FLOAT64 len = std::sqrt(FLOAT64(x) * x + FLOAT64(y) * y + FLOAT64(z) * z);
                if (len > 0) {
                    x = static_cast<FLOAT32>(x / len);
                    y = static_cast<FLOAT32>(y / len);
                    z = static_cast<FLOAT32>(z / len);
                }
            } else {
                x += translation[0];
                y += translation[1];
                z += translation[2];
            }
            // A missing output skips the store but not the count below, so indices and totals stay
            // right when only some kinds are wanted.
            if (out) {
                if (index >= cap) {
                    box("In %s (line : %d) More vertices than counted.", path.c_str(), line_number(cur));
                    return ERR_READ;
                }
                out[3 * index] = x;
                out[3 * index + 1] = y;
                out[3 * index + 2] = z;
            }
            if (k == LINE_POINT)
                ++point_nb;
            else
                ++normal_nb;
        } else if (k == LINE_UV) {
            line_doubles(cur + 2, stop, v, 2);
            const INT64 index = INT64(total_uv_nb) + uv_nb;
            if (out_uvs) {
                if (index >= cap_uvs) {
                    box("In %s (line : %d) More vertices than counted.", path.c_str(), line_number(cur));
                    return ERR_READ;
                }
                out_uvs[2 * index] = static_cast<FLOAT32>(v[0]);
                out_uvs[2 * index + 1] = static_cast<FLOAT32>(v[1]);
            }
            ++uv_nb;
        }
        cur = next_line(cur, end);
    }
    return 0;
}

// Reads one block of face lines. With store off the lines are passed over unchecked and
// triangle_nb stays 0.
INT32 c_obj3d_file_reader::read_tri(bool store)
{
    if (next_data_line() < 0)
        return 0;
    // OBJ indices run through the whole text, so corners are checked against the totals plus this
    // object's values, not against this object alone. These sums hold for the whole block, since a
    // vertex line ends it.
    const INT64 known_points = INT64(total_point_nb) + point_nb;
    const INT64 known_normals = INT64(total_normal_nb) + normal_nb;
    const INT64 known_uvs = INT64(total_uv_nb) + uv_nb;
    while (next_data_line() > 0 && kind_of_line(cur, end) == LINE_FACE) {
        const C_PCHAR stop = line_end(cur, end);
        if (!store) {
            cur = next_line(cur, end);
            continue;
        }
        C_PCHAR p = cur + 1;
        const INT64 words = face_words(p, stop);
        if (words < 3) {
            box("Pb reading triangle data");
            return ERR_READ;
        }
        INT64 corner0[3] = {0, 0, 0}, previous[3] = {0, 0, 0};
        for (INT64 w = 0; w < words; ++w) {
            while (p < stop && *p == ' ')
                ++p;
            INT64 v[3];
            if (!corner_word(p, stop, v)) {
                box("In %s (line : %d) Bad face corner.", path.c_str(), line_number(cur));
                return ERR_READ;
            }
            INT64 c[3] = {resolve_index(v[0], known_points), 0, 0};
            bool ok = c[0] >= 0;
            // A corner without a uv takes index 0. That passes even when no uv has been read,
            // because the limit is then 1; a uv that is named must exist. Normals follow the same
            // rule.
            if (mesh_has_uvs) {
                c[1] = v[1] == FIELD_NONE ? 0 : resolve_index(v[1], known_uvs);
                ok = ok && c[1] >= 0 && c[1] < (known_uvs > 0 ? known_uvs : 1);
            }
            if (mesh_has_normals) {
                c[2] = v[2] == FIELD_NONE ? 0 : resolve_index(v[2], known_normals);
                ok = ok && c[2] >= 0 && c[2] < (known_normals > 0 ? known_normals : 1);
            }
            if (!ok) {
                box("In %s (line : %d) Face index past the values read.", path.c_str(), line_number(cur));
                return ERR_READ;
            }
            if (w == 0) {
                // The first corner is shared by the whole fan and from the third on each corner
                // closes a triangle: corners 0 1 2 3 give (0, 1, 2) and (0, 2, 3).
                std::memcpy(corner0, c, sizeof(c));
            } else if (w >= 2) {
                const INT64 t = INT64(total_triangle_nb) + triangle_nb;
                // Tested before any of the three corners is written, so a triangle is stored whole
                // or not at all.
                if (t >= cap_triangles || out_corner_point == nullptr) {
                    box("In %s (line : %d) More triangles than counted.", path.c_str(), line_number(cur));
                    return ERR_READ;
                }
                const INT64* corners[3] = {corner0, previous, c};
                for (INT32 j = 0; j < 3; ++j) {
                    out_corner_point[3 * t + j] = static_cast<INT32>(corners[j][0]);
                    if (mesh_has_uvs && out_corner_uv)
                        out_corner_uv[3 * t + j] = static_cast<INT32>(corners[j][1]);
                    if (mesh_has_normals && out_corner_normal)
                        out_corner_normal[3 * t + j] = static_cast<INT32>(corners[j][2]);
                }
                ++triangle_nb;
            }
            std::memcpy(previous, c, sizeof(c));
        }
        cur = next_line(cur, end);
    }
    if (store)
        faces_read = true;
    return 0;
}

// The text is read on from the cursor and the totals are not cleared here, so values land after
// those already read since open.
INT32 c_obj3d_file_reader::load_data(INT32 n, tri_object* first)
{
    if (kind != KIND_OBJ)
        return ERR_KIND;
    if (n <= 0)
        return 1024;
    material = -1;
    group_id = 0;
    object_nb = 0;
    unrecognized_nb = 0;
    // A reader whose cursor was never set begins at the start of the text.
    if (cur == nullptr)
        cur = start;
    INT32 result = 0;
    for (INT32 i = 1; i <= n && result == 0; ++i) {
        group_name.clear();
        point_nb = normal_nb = uv_nb = triangle_nb = 0;
        result = read_vertex();
        if (result == 0)
            result = read_tri(read_faces);
        if (result != 0)
            break;
        // Objects past record_cap are still read into the arrays; only their record is left out.
        if (first && i - 1 < record_cap) {
            tri_object& r = first[i - 1];
            r.first_point = total_point_nb;
            r.point_nb = point_nb;
            r.first_triangle = total_triangle_nb;
            r.triangle_nb = triangle_nb;
            r.material = material;
            r.index = i - 1;
            // A group_id of 0 means that no group gave a number, so the object's 1-based position
            // serves as its id.
            r.id = group_id == 0 ? i : group_id;
            for (INT32 k = 0; k < 3; ++k)
                r.legend_offset[k] = 0;
            r.legend_scale = 1;
            r.name.set(group_name.c_str());
        }
        // Added only after the record is filled, since first_point and first_triangle are the
        // totals before this object. A failed object returns earlier and leaves the totals
        // unchanged.
        total_point_nb += point_nb;
        total_normal_nb += normal_nb;
        total_uv_nb += uv_nb;
        total_triangle_nb += triangle_nb;
        print_good_news("\tLoaded Object(%d) : %d pt, %d nor, %d uv, %d tri.", i, point_nb, normal_nb, uv_nb,
                        triangle_nb);
        ++object_nb;
    }
    // The first unknown line was shown in full by handle_other, so only the repeats are counted: 5
    // such lines print 4.
    if (unrecognized_nb > 1)
        print_error("unrecognized yet : (repeated %d times)", unrecognized_nb - 1);
    return result;
}
