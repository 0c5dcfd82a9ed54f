// Writes docs/classes.md from the program's own class tables: the module
// classes of the layers' class menu and the deformer kinds, each with its
// menu label, registry name, file extension, sub menu and the rows a new
// object of the class has (name, type, default, range). The classes are
// registered the way the program's start registers them (layer_plug, which
// runs bdd_plug, and net_link_modules_plug), and one object of each class is
// made and deleted to read its rows.
//
//   qvk_class_reference [--what docs/class_lines.txt]          the text on stdout
//   qvk_class_reference --check docs/classes.md [--what FILE]  status 1 when the
//                                                           file differs
//   qvk_class_reference --check-blocks FILE_OR_FOLDER...      status 1 when a
//       parameter-file recipe of the Markdown files names a class or a row the
//       tables do not have, or does not end with its "}"
//   qvk_class_reference --check-versions FILE_OR_FOLDER...    status 1 when a
//       parameter file (every file of a folder, its sub folders included) or
//       a recipe of a Markdown file carries another version than the one its
//       class's save writes, or names its class by the file's extension: a
//       shipped show must be read as the program writes it, not by the older
//       layouts' paths
//
// The recipes are the indented blocks whose first line is "    # file ...".
// Those of the first show ("file user/...", "file net/...", "file
// second: ...") are run by the end-to-end tests and left out here; those
// that are an example's file (", in examples/...") of a module or deformer
// class are checked here too (the examples' test holds them to the files
// and runs the shows). A layer's video texture (`tex_video`) is checked
// with the classes.
//
// The one line of what a class does comes from the lines file ("registry
// name: text", one a line); a class without one is listed without it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/deformer/deformer.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/root.h"
#include "net/net_link_modules.h"
#include "files/pref/gol_ui.h"
#include "files/pref/pref.h"
#include "lua/lua_wrap.h"
#include "net/net.h"
#include "net/net_link.h"
#include "object/bind.h"
#include "render/render_classes.h"
#include "sound/snd_input.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "tree/layer.h"
#include "tree/tree_plug.h"
#include "video/texture/tex_video.h"

namespace {

std::string text_or(C_PCHAR text, C_PCHAR otherwise)
{
    return text && *text ? text : otherwise;
}

// A cell's text: the table's bars and new lines kept out.
std::string cell(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

std::string number(double v)
{
    if (std::isnan(v))
        return "nan";
    char buffer[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else
        std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

bool numeric(UINT32 type)
{
    switch (type) {
    case param_type::Int8:
    case param_type::UInt8:
    case param_type::Int16:
    case param_type::Uint16:
    case param_type::Int32:
    case param_type::UInt32:
    case param_type::Int64:
    case param_type::UInt64:
    case param_type::Fp32:
    case param_type::Double:
        return true;
    default:
        return false;
    }
}

// The names a symbolic row takes, from its own names table, in the order of
// their numbers: a Symbolic row's 0, 1, 2 ... (and its second names, which
// name the same numbers again); a Symbolic_zero row's 0, -1, -2 ... and a
// Symbolic_negative row's -1, -2 ..., each number after its name, those
// rows taking any other number as it is. "" for another type or a row
// without names.
std::string names_of(const c_param_data& d)
{
    const UINT32 type = d.type & PARAM_TYPE_MASK;
    const char* const* names = d.get_names();
    if (names == nullptr)
        return "";
    INT64 first = 0, count = 0;
    if (type == param_type::Symbolic)
        count = static_cast<INT64>(d.max) + 1;
    else if (type == param_type::Symbolic_zero)
        count = static_cast<INT64>(-d.min) + 1;
    else if (type == param_type::Symbolic_negative)
        first = -1, count = static_cast<INT64>(-d.min);
    else
        return "";
    const bool two = type == param_type::Symbolic && (d.type & PARAM_TYPE_TWO_NAMES) != 0;
    std::string out;
    INT64 listed = 0;
    for (INT64 i = 0; i < count && names[i] != nullptr; i++, listed++) {
        out += (i ? ", " : "") + std::string(names[i]);
        if (type != param_type::Symbolic)
            out += " (" + std::to_string(first - i) + ")";
    }
    if (two && listed == count) {
        std::string second;
        for (INT64 i = 0; i < count && names[count + i] != nullptr; i++)
            second += (i ? ", " : "") + std::string(names[count + i]);
        if (!second.empty())
            out += "; also " + second;
    }
    if (!out.empty() && type != param_type::Symbolic)
        out += "; other numbers as they are";
    return out;
}

// The rows of a fresh object of the class, as a Markdown table.
std::string rows_of(c_factory_base* factory)
{
    c_obj_ui* obj = factory->create();
    if (obj == nullptr)
        return "The class makes no object here.\n";
    std::ostringstream out;
    out << "| Row | Type | Default | Range |\n|---|---|---|---|\n";
    const INT32 n = obj->_params.nb_used;
    std::vector<std::string> names_seen;  // lower case
    for (INT32 i = 0; i < n; i++) {
        c_param* p = obj->_params.get_param(i);
        if (p == nullptr || p->data == nullptr)
            continue;
        const UINT32 type = p->get_type();
        std::string value;
        if (type == param_type::Group || type == param_type::Group_closed) {
            value = "group of " + std::to_string(p->get_group_size());
        } else if (p->storage()) {
            o_str text;
            p->get_value_as_str(text);
            value = text.c_str() ? text.c_str() : "";
            if (p->get_kind() == param_kind::Str)
                value = "\"" + value + "\"";
        } else if (type == param_type::Bool) {
            value = p->data->def != 0 ? "ON" : "OFF";
        } else if (numeric(type)) {
            value = number(p->data->def);
        }
        std::string range;
        // The widest floats stand for no bound.
        const bool unbounded = std::fabs(p->data->min) >= 3e38f && std::fabs(p->data->max) >= 3e38f;
        if (numeric(type) && !unbounded && (p->data->min != 0 || p->data->max != 0))
            range = number(p->data->min) + " .. " + number(p->data->max);
        else
            range = names_of(*p->data);
        // A second row of a name already taken: what a name reaches.
        std::string lower = p->get_name();
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (type != param_type::Group && type != param_type::Group_closed && !lower.empty()) {
            if (std::find(names_seen.begin(), names_seen.end(), lower) != names_seen.end())
                range += std::string(range.empty() ? "" : "; ") +
                         "second row of this name: a script's name reaches the first; a file's line, the first "
                         "after the row of the line before it";
            else
                names_seen.push_back(lower);
        }
        out << "| `" << cell(p->get_name()) << "` | " << cell(param_type_name(type)) << " | " << cell(value) << " | "
            << cell(range) << " |\n";
    }
    delete obj;
    return out.str();
}

std::map<std::string, std::string> read_lines(const std::string& path)
{
    std::map<std::string, std::string> lines;
    if (path.empty())
        return lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(": ");
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return lines;
}

struct listed {
    c_factory_base* factory;
    std::string sub_menu;
};

void section(std::ostringstream& out, const std::string& title, const std::vector<listed>& classes,
             const std::map<std::string, std::string>& what)
{
    out << "## " << title << "\n\n";
    out << "| Menu label | Registry name | File extension | Sub-menu | What it does |\n|---|---|---|---|---|\n";
    for (const listed& c : classes) {
        const auto w = what.find(c.factory->class_name.c_str());
        out << "| " << cell(text_or(c.factory->label.c_str(), "")) << " | `" << c.factory->class_name.c_str()
            << "` | `" << text_or(c.factory->short_name.c_str(), "") << "` | " << cell(c.sub_menu) << " | "
            << cell(w == what.end() ? "" : w->second) << " |\n";
    }
    out << "\n";
    for (const listed& c : classes) {
        out << "### " << text_or(c.factory->label.c_str(), c.factory->class_name.c_str()) << " (`"
            << c.factory->class_name.c_str() << "`, file `." << text_or(c.factory->short_name.c_str(), "") << "`)\n\n";
        const auto w = what.find(c.factory->class_name.c_str());
        if (w != what.end())
            out << w->second << "\n\n";
        out << rows_of(c.factory) << "\n";
    }
}

std::vector<listed> concrete_under(c_factory_base* base)
{
    std::vector<c_factory_base*> all;
    if (base)
        base->collect_concrete(all);
    std::map<std::string, listed> sorted;
    for (c_factory_base* f : all) {
        const std::string sub = text_or(f->get_property("sub_menu"), "");
        sorted.emplace(sub + "\x01" + text_or(f->label.c_str(), "") + "\x01" + f->class_name.c_str(), listed{f, sub});
    }
    std::vector<listed> out;
    for (auto& [key, l] : sorted)
        out.push_back(l);
    return out;
}

std::string reference(const std::map<std::string, std::string>& what)
{
    std::ostringstream out;
    out << "# Module classes and deformer kinds\n\n"
           "Written by `build/qvk_class_reference` from the program's own class tables "
           "(`bash scripts/build.sh qvk_class_reference && build/qvk_class_reference "
           "--what docs/class_lines.txt > docs/classes.md`); the test `Guide.ClassReferenceIsCurrent` "
           "fails when this file differs from what the tool writes. Do not edit it by hand: the "
           "one-line descriptions live in `docs/class_lines.txt`.\n\n"
           "A layer's `bdd` row takes a module class by its menu label or its registry name; the "
           "module's own file is named after the layer with the class's file extension "
           "(`fx_b.bdd_gene` for layer B). Each row is `name = value ;` in that file; the default is "
           "what a new module has, the range the row's bounds where the table gives them. "
           "A symbolic row's range lists the names it takes, in the order of their numbers: a "
           "Symbolic row's names stand for 0, 1, 2 and on (after \"also\", second names for the same "
           "numbers); a Symbolic_zero or Symbolic_negative row names 0 or -1 and the numbers below, each "
           "number after its name, and takes other numbers as they are. "
           "The twelve shapes of \"Generic\" (`bdd_gene`) are the first entries of the class menu: "
           "\"Dust\", \"Faces\", \"Fractal\", \"Quake\", \"Teapot\", \"Light Box\", \"Box\", \"Cube\", "
           "\"Tetrahedron\", \"Octahedron\", \"Icosahedron\", \"Dodecahedron\".\n\n"
           "Most module classes begin with the rows `name_symbo`, `\"use_model\"` and "
           "`\"use_multiple\"`: the double quotes belong to the two names. Those two rows are not the "
           "module's own: they show the owning layer's `use_model` and `use_multiple` switches (and its "
           "model and multiple nodes) in the module's list, and are never written to the module's file.\n\n"
           "An Int32 range that ends at 2147483520 is the row's real bound: the bounds are kept as 32-bit "
           "floats, 2147483520 is the largest of them below 2^31, and a larger value given to the row "
           "becomes 2147483520.\n\n"
           "A deformer kind's file has the extension `def` and begins with its registry name "
           "(`def_rot ( Version 0 ) { ... }`); a layer's deformer node (`.dfl`) names them in order.\n\n";
    section(out, "Module classes", concrete_under(c_bdd::get_factory()), what);
    section(out, "Deformer kinds", concrete_under(c_deformer::get_factory()), what);
    return out.str();
}

struct recipe {
    std::string where, title;
    std::vector<std::string> lines;
};

std::vector<recipe> recipes_of(const std::string& path)
{
    std::vector<recipe> out;
    std::ifstream in(path);
    recipe* open = nullptr;
    INT32 number = 0;
    for (std::string line; std::getline(in, line);) {
        number++;
        if (line.rfind("    ", 0) != 0) {
            open = nullptr;
            continue;
        }
        if (open == nullptr) {
            if (line.rfind("    # file ", 0) == 0) {
                out.push_back({path + ":" + std::to_string(number), line.substr(6), {}});
                open = &out.back();
            }
            continue;
        }
        open->lines.push_back(line.substr(4));
    }
    return out;
}

std::string trimmed(const std::string& text)
{
    const size_t a = text.find_first_not_of(" \t");
    const size_t b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

// The faults of one recipe ("" none).
std::string recipe_faults(const recipe& r)
{
    if (r.lines.size() < 3)
        return "too short for a parameter file";
    const std::string head = trimmed(r.lines[0]);
    const size_t paren = head.find(" ( Version ");
    if (paren == std::string::npos)
        return "its first line is not \"class ( Version N )\": " + head;
    const std::string class_name = head.substr(0, paren);
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name.c_str());
    if (factory == nullptr || !factory->is_concrete())
        return "no class " + class_name;
    if (trimmed(r.lines[1]) != "{")
        return "no \"{\" after its first line";
    if (trimmed(r.lines.back()) != "}")
        return "it does not end with its \"}\"";
    c_obj_ui* obj = factory->create();
    if (obj == nullptr)
        return "the class " + class_name + " makes no object";
    std::string faults;
    for (size_t i = 2; i + 1 < r.lines.size(); i++) {
        const std::string row = trimmed(r.lines[i]);
        // A deformer node names its deformers' files, not rows.
        if (class_name == "def_node" && row.rfind("AddFile", 0) == 0)
            continue;
        const size_t equal = row.find(" = ");
        if (equal == std::string::npos || row.back() != ';') {
            faults += "not a row: " + row + "\n";
            continue;
        }
        const std::string name = row.substr(0, equal);
        if (obj->_params.get_index_by_name(name.c_str()) < 0)
            faults += "no row " + name + " in " + class_name + "\n";
    }
    delete obj;
    return faults;
}

// Whether the recipe's first line names a class of the tables.
bool names_module_class(const recipe& r)
{
    if (r.lines.empty())
        return false;
    const std::string head = trimmed(r.lines[0]);
    const size_t paren = head.find(" ( Version ");
    if (paren == std::string::npos)
        return false;
    c_factory_base* factory = c_factory_base::get_factory_by_name(head.substr(0, paren).c_str());
    if (factory == nullptr || !factory->is_concrete())
        return false;
    // A bank binding is known here once a module makes one of its own; a
    // bare one has no rows (its size comes with its list).
    for (const c_factory_base* f = factory; f != nullptr; f = f->super)
        if (f == c_bind_abstract::get_factory())
            return false;
    return true;
}

// Checks the recipes of the Markdown files (a folder: its *.md); the count
// of faults.
INT32 check_recipes(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& p : paths) {
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.path().extension() == ".md")
                    files.push_back(e.path().string());
        } else {
            files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    INT32 faults = 0, checked = 0;
    for (const std::string& f : files) {
        for (const recipe& r : recipes_of(f)) {
            const std::string& t = r.title;
            if (t.rfind("file user/", 0) == 0 || t.rfind("file net/", 0) == 0 || t.rfind("file first:", 0) == 0 ||
                t.rfind("file second:", 0) == 0)
                continue;
            // An example's file of a class that is not a module or deformer
            // class (a layer, a mapping node, a bank binding ...) is the
            // examples' test's alone.
            if (t.find(", in examples/") != std::string::npos && !names_module_class(r))
                continue;
            checked++;
            const std::string found = recipe_faults(r);
            if (!found.empty()) {
                std::cerr << r.where << " (" << t << "): " << found << (found.back() == '\n' ? "" : "\n");
                faults++;
            }
        }
    }
    std::cerr << checked << " recipes checked, " << faults << " with faults\n";
    return faults;
}

// The class and version of a parameter file's first line "class ( Version
// N )"; false for another text.
bool header_of(const std::string& line, std::string& class_name, INT32& version)
{
    static const std::regex head(R"(^\s*(\S+) \( Version (-?[0-9]+) \)\s*$)");
    std::smatch m;
    if (!std::regex_match(line, m, head))
        return false;
    class_name = m[1].str();
    version = static_cast<INT32>(std::stol(m[2].str()));
    return true;
}

// Checks the header of every parameter file and Markdown recipe under the
// paths: the class by its registry name, and the version an object of that
// class saves with; the count of faults. A name that is no class's is listed,
// not judged.
INT32 check_versions(const std::vector<std::string>& paths)
{
    // (where, first line) of every file and recipe.
    std::vector<std::pair<std::string, std::string>> heads;
    auto take_file = [&](const std::filesystem::path& f) {
        if (f.extension() == ".md") {
            for (const recipe& r : recipes_of(f.string()))
                if (!r.lines.empty())
                    heads.emplace_back(r.where + " (" + r.title + ")", r.lines[0]);
            return;
        }
        std::ifstream in(f, std::ios::binary);
        std::string line;
        if (std::getline(in, line))
            heads.emplace_back(f.string(), line);
    };
    for (const std::string& p : paths) {
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                take_file(f);
        } else {
            take_file(p);
        }
    }
    INT32 faults = 0, checked = 0;
    std::map<std::string, INT32> not_held;
    std::map<std::string, INT32> saved_version;
    for (const auto& [where, line] : heads) {
        std::string class_name;
        INT32 version = 0;
        if (!header_of(line, class_name, version))
            continue;
        // A module's file names its class by its registry name, not by its
        // file's extension.
        if (c_factory_base::get_factory_by_name(class_name.c_str()) == nullptr)
            if (c_factory_base* by_extension = c_factory_base::get_factory_by_short_name(class_name.c_str())) {
                const std::string registry = by_extension->class_name.c_str();
                std::cerr << where << ": \"" << class_name << "\" is the file extension of " << registry
                          << ", whose save names it \"" << registry << "\"\n";
                faults++;
                continue;
            }
        auto known = saved_version.find(class_name);
        if (known == saved_version.end()) {
            c_factory_base* factory = c_factory_base::get_factory_by_name(class_name.c_str());
            c_obj_ui* obj = factory && factory->is_concrete() ? factory->create() : nullptr;
            known = saved_version.emplace(class_name, obj ? static_cast<INT32>(obj->get_version()) : -1).first;
            delete obj;
        }
        if (known->second < 0) {
            not_held[class_name]++;
            continue;
        }
        checked++;
        if (version != known->second) {
            std::cerr << where << ": " << class_name << " ( Version " << version << " ), the program saves it as"
                      << " ( Version " << known->second << " )\n";
            faults++;
        }
    }
    for (const auto& [name, count] : not_held)
        std::cerr << "not in the tables: " << name << " (" << count << " file(s))\n";
    std::cerr << checked << " parameter files checked, " << faults << " not in the form the save writes\n";
    return checked == 0 ? 1 : faults;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string check, what_file;
    std::vector<std::string> block_paths;
    bool blocks = false, versions = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (blocks || versions)
            block_paths.push_back(a);
        else if (a == "--check-blocks")
            blocks = true;
        else if (a == "--check-versions")
            versions = true;
        else if (a == "--check" && i + 1 < argc)
            check = argv[++i];
        else if (a == "--what" && i + 1 < argc)
            what_file = argv[++i];
        else {
            std::cerr << "usage: qvk_class_reference [--what LINES] [--check FILE]\n";
            return 2;
        }
    }
    const std::map<std::string, std::string> what = read_lines(what_file);
    // The tool's own prints (the classes' start lines) go to stderr.
    std::fflush(stdout);
    const int out_fd = dup(1);
    dup2(2, 1);
    c_obj_ui::c_init();
    layer_plug();
    net_link_modules_plug();
    if (versions) {
        // The classes of the tree and of the render state too, as the
        // program's start registers them: a show's files are of those.
        tree_plug();
        render_classes_plug();
        // And the user folder's own: banks, preferences, scripts, network
        // and sound settings.
        c_bind::get_factory();
        c_gol_ui::get_factory();
        c_pref::get_factory();
        c_lua_wrap::get_factory();
        c_net::get_factory();
        c_net_link::get_factory();
        snd::c_snd_master::get_factory();
        c_snd_input::get_factory();
        c_sound_directsound::get_factory();
        std::fflush(stdout);
        const INT32 faults = check_versions(block_paths);
        return faults == 0 && !block_paths.empty() ? 0 : 1;
    }
    if (blocks) {
        // A layer's video texture has a recipe file of its own too, and so
        // have the layer groups of the tree (a group's layers_param).
        c_tex_video::get_factory();
        tree_plug();
        std::fflush(stdout);
        const INT32 faults = check_recipes(block_paths);
        return faults == 0 && !block_paths.empty() ? 0 : 1;
    }
    const std::string text = reference(what);
    std::fflush(stdout);
    dup2(out_fd, 1);
    close(out_fd);
    if (check.empty()) {
        std::cout << text << std::flush;
        // What the classes print as they go at exit is not the reference.
        dup2(2, 1);
        return 0;
    }
    dup2(2, 1);
    // A line for a class that is not listed is a stale line.
    for (const auto& [name, line] : what)
        if (text.find("`" + name + "`") == std::string::npos) {
            std::cerr << what_file << ": no class " << name << "\n";
            return 1;
        }
    std::ifstream in(check, std::ios::binary);
    std::stringstream stored;
    stored << in.rdbuf();
    if (stored.str() == text)
        return 0;
    std::cerr << check << " differs from what the class tables give: write it again with\n"
              << "  build/qvk_class_reference --what docs/class_lines.txt > docs/classes.md\n";
    // The first line that differs.
    std::istringstream a(stored.str()), b(text);
    std::string la, lb;
    for (int line = 1;; line++) {
        const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
        if (!ga && !gb)
            break;
        if (!ga || !gb || la != lb) {
            std::cerr << "line " << line << ":\n  file: " << (ga ? la : "(end)") << "\n  tool: " << (gb ? lb : "(end)")
                      << "\n";
            break;
        }
    }
    return 1;
}
