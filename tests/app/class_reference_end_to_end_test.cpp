// docs/classes.md against the real program: for some classes of the
// reference, a user script makes an object of each, sets every symbolic row
// the reference lists to each of its numbers in turn and prints the name the
// program reads back (param.get_str); each must be the name the reference
// lists at that place, and every such row must list its names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct symbolic_row {
    std::string class_name, row;
    std::vector<std::string> names;  // as the reference lists them
};

// The cells of a Markdown table line ("| a | b |" gives a, b), trimmed.
std::vector<std::string> cells_of(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); i++) {
        if (line[i] == '|' && line[i - 1] != '\\') {
            const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The Symbolic rows of a class's section of the reference (its heading
// names the class as "(`NAME`, file ..."), the layer's own quoted rows
// left out.
std::vector<symbolic_row> symbolic_rows_of(const std::string& reference, const std::string& class_name)
{
    std::vector<symbolic_row> rows;
    const size_t at = reference.find("(`" + class_name + "`, file ");
    if (at == std::string::npos)
        return rows;
    const size_t end = reference.find("\n### ", at);
    std::istringstream in(reference.substr(at, end == std::string::npos ? std::string::npos : end - at));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = cells_of(line);
        if (cells.size() < 4 || cells[1] != "Symbolic" || cells[0].size() < 3 || cells[0][1] == '"')
            continue;
        symbolic_row r{class_name, cells[0].substr(1, cells[0].size() - 2), {}};
        std::string names = cells[3];
        for (size_t from = 0; from <= names.size();) {
            const size_t comma = names.find(", ", from);
            const std::string name = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            if (!name.empty())
                r.names.push_back(name);
            if (comma == std::string::npos)
                break;
            from = comma + 2;
        }
        rows.push_back(r);
    }
    return rows;
}

// Runs `script` as the main script of the real program, which must end
// within 90 s with exit code 0 after saying "E2E done" once; then each of
// `lines` is said once and none of `never`.
void expect_script_says(const std::string& script, const std::vector<std::string>& lines,
                        const std::vector<std::string>& never)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "E2E done"), 1) << tail_of(log);
    for (const std::string& line : lines)
        EXPECT_EQ(count_of(log, line), 1) << line << tail_of(log);
    for (const std::string& text : never)
        EXPECT_EQ(count_of(log, text), 0) << tail_of(log);
}

}  // namespace

TEST(ClassReferenceEndToEnd, SymbolicRowsListTheNamesTheProgramReads)
{
    const std::string reference = read_text(std::string(QVK_SOURCE_DIR) + "/docs/classes.md");
    ASSERT_FALSE(reference.empty());
    // Modules and deformers whose rows are axes, modes and kinds.
    std::vector<symbolic_row> rows;
    for (const char* c : {"bdd_particle", "bdd_bullet", "bdd_circle", "def_image", "def_water"}) {
        const std::vector<symbolic_row> of_class = symbolic_rows_of(reference, c);
        EXPECT_FALSE(of_class.empty()) << "no symbolic row of " << c << " in docs/classes.md";
        rows.insert(rows.end(), of_class.begin(), of_class.end());
    }
    std::string script = "if not E2E then\n  E2E = true\n  local objects = {}\n";
    for (const symbolic_row& r : rows) {
        EXPECT_GE(r.names.size(), 2u) << r.class_name << " " << r.row << ": the reference lists no names";
        if (r.names.empty())
            continue;
        script += "  objects[\"" + r.class_name + "\"] = objects[\"" + r.class_name + "\"] or qvk.obj.create_by_cid(\"" +
                  r.class_name + "\")\n";
        script += "  for k = 0, " + std::to_string(r.names.size() - 1) + " do\n    param.set(objects[\"" + r.class_name +
                  "\"], \"" + r.row + "\", k)\n    qvk.print(\"E2E " + r.class_name + " " + r.row +
                  " \" .. k .. \" \" .. param.get_str(objects[\"" + r.class_name + "\"], \"" + r.row + "\"))\n  end\n";
    }
    script += "  qvk.print(\"E2E done\")\n  qvk.os.exit(false, false)\nend\n";

    std::vector<std::string> lines;
    for (const symbolic_row& r : rows)
        for (size_t k = 0; k < r.names.size(); k++)
            lines.push_back("E2E " + r.class_name + " " + r.row + " " + std::to_string(k) + " " + r.names[k] + "\n");
    expect_script_says(script, lines, {});
}

namespace {

// The Symbolic_zero rows of a class's section: each name the reference
// lists with the number it stands for ("No (0); other numbers as they
// are").
struct named_number {
    std::string row, name;
    int number;
};

std::vector<named_number> symbolic_zero_names_of(const std::string& reference, const std::string& class_name,
                                                 std::vector<std::string>* rows)
{
    std::vector<named_number> out;
    const size_t at = reference.find("(`" + class_name + "`, file ");
    if (at == std::string::npos)
        return out;
    const size_t end = reference.find("\n### ", at);
    std::istringstream in(reference.substr(at, end == std::string::npos ? std::string::npos : end - at));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = cells_of(line);
        if (cells.size() < 4 || cells[1] != "Symbolic_zero" || cells[0].size() < 3)
            continue;
        const std::string row = cells[0].substr(1, cells[0].size() - 2);
        rows->push_back(row);
        const std::string names = cells[3].substr(0, cells[3].find("; "));
        for (size_t from = 0; from < names.size();) {
            const size_t open = names.find(" (", from), close = names.find(')', from);
            if (open == std::string::npos || close == std::string::npos || close < open)
                break;
            out.push_back({row, names.substr(from, open - from), std::atoi(names.c_str() + open + 2)});
            from = names.find(", ", close) == std::string::npos ? names.size() : names.find(", ", close) + 2;
        }
    }
    return out;
}

}  // namespace

// The Motion Capture module's network channel and the other rows of that
// kind: every number the reference names reads back as its name, and a
// number without a name as itself.
TEST(ClassReferenceEndToEnd, SymbolicZeroRowsReadTheNamesTheReferenceLists)
{
    const std::string reference = read_text(std::string(QVK_SOURCE_DIR) + "/docs/classes.md");
    ASSERT_FALSE(reference.empty());
    std::string script = "if not E2E then\n  E2E = true\n";
    std::vector<std::pair<std::string, named_number>> wanted;
    for (const char* c : {"bdd_mocap", "bdd_boid"}) {
        std::vector<std::string> rows;
        const std::vector<named_number> names = symbolic_zero_names_of(reference, c, &rows);
        EXPECT_FALSE(rows.empty()) << "no Symbolic_zero row of " << c << " in docs/classes.md";
        for (const std::string& row : rows) {
            int listed = 0;
            for (const named_number& n : names)
                if (n.row == row)
                    listed++;
            EXPECT_GE(listed, 1) << c << " " << row << ": the reference lists no names";
        }
        script += "  local o = qvk.obj.create_by_cid(\"" + std::string(c) + "\")\n";
        for (const named_number& n : names) {
            script += "  param.set(o, \"" + n.row + "\", " + std::to_string(n.number) + ")\n  qvk.print(\"E2E " + c +
                      " " + n.row + " " + std::to_string(n.number) + " \" .. param.get_str(o, \"" + n.row + "\"))\n";
            wanted.push_back({c, n});
        }
        for (const std::string& row : rows) {
            script += "  param.set(o, \"" + row + "\", 7)\n  qvk.print(\"E2E " + c + " " + row +
                      " 7 \" .. param.get_str(o, \"" + row + "\"))\n";
            wanted.push_back({c, named_number{row, "7", 7}});
        }
    }
    script += "  qvk.print(\"E2E done\")\n  qvk.os.exit(false, false)\nend\n";

    std::vector<std::string> lines;
    for (const auto& [c, n] : wanted)
        lines.push_back("E2E " + c + " " + n.row + " " + std::to_string(n.number) + " " + n.name + "\n");
    expect_script_says(script, lines, {"Huh?"});
}
