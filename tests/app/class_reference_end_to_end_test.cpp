// docs/classes.md against the real program: for some classes of the
// reference, a user script makes an object of each, sets every symbolic row
// the reference lists to each of its numbers in turn and prints the name the
// program reads back (param.get_str); each must be the name the reference
// lists at that place, and every such row must list its names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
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

    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    ASSERT_EQ(count_of(log, "E2E done"), 1) << tail_of(log);
    for (const symbolic_row& r : rows)
        for (size_t k = 0; k < r.names.size(); k++) {
            const std::string line = "E2E " + r.class_name + " " + r.row + " " + std::to_string(k) + " " + r.names[k] + "\n";
            EXPECT_EQ(count_of(log, line), 1) << line;
        }
}
