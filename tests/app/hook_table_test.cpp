// The hook list against the sources: every function pointer that a header
// of Src/ declares as a global, a class's static or a member of a table is
// a row of the hook list (app/hook_rows.h), or belongs to an owner that the
// list names as no hook. A new hook that the list lacks fails here by name
// (a new member of a listed table already fails to build).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/hook_table.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last name of a qualified row name ("a::b.c" -> "c").
std::string tail(const std::string& name)
{
    const size_t at = name.find_last_of(".:");
    return at == std::string::npos ? name : name.substr(at + 1);
}

struct declaration {
    std::string header;
    std::string owner;  // the struct or class around it, "-" for none
    std::string name;
};

// Function-pointer declarations of a header: "(*name)(" statements that are
// no typedef, with the struct or class they sit in.
std::vector<declaration> declarations_of(const fs::path& path, const std::string& shown)
{
    std::vector<declaration> found;
    std::istringstream in(read_all(path));
    const std::regex pointer(R"(\(\s*\*\s*([A-Za-z_0-9]+)\s*\)\s*\()");
    const std::regex opening(R"(^\s*(struct|class)\s+([A-Za-z_0-9]+)[^;]*$)");
    std::vector<std::pair<std::string, int>> owners;
    int depth = 0;
    std::string pending;
    for (std::string line; std::getline(in, line);) {
        const size_t comment = line.find("//");
        if (comment != std::string::npos)
            line.erase(comment);
        std::smatch m;
        if (std::regex_search(line, m, opening))
            pending = m[2];
        if (!pending.empty() && line.find('{') != std::string::npos) {
            owners.emplace_back(pending, depth);
            pending.clear();
        }
        // A parameter of a function ("f(void (*cb)(int))") is no declaration.
        const bool found_pointer = std::regex_search(line, m, pointer);
        const std::string before = found_pointer ? line.substr(0, static_cast<size_t>(m.position(0))) : "";
        const bool in_parameters = std::count(before.begin(), before.end(), '(') >
                                   std::count(before.begin(), before.end(), ')');
        if (found_pointer && !in_parameters && line.find("typedef") == std::string::npos &&
            line.find("using") == std::string::npos && line.find(';') != std::string::npos) {
            const std::string owner = owners.empty() ? "-" : owners.back().first;
            // A global must be extern; a class member must be a static or a
            // table member (anything with "= nullptr" or inside a struct).
            if (owner != "-" || line.find("extern") != std::string::npos)
                found.push_back({shown, owner, m[1]});
        }
        for (char c : line) {
            if (c == '{')
                depth++;
            else if (c == '}')
                depth--;
        }
        while (!owners.empty() && depth <= owners.back().second)
            owners.pop_back();
    }
    return found;
}

// The names that headers give function-pointer types ("typedef R (*name)(",
// "using name = R (*)(").
std::set<std::string> pointer_types_of(const std::string& text)
{
    std::set<std::string> names;
    const std::regex typedef_form(R"(typedef[^;]*\(\s*\*\s*([A-Za-z_0-9]+)\s*\)\s*\()");
    const std::regex using_form(R"(using\s+([A-Za-z_0-9]+)\s*=[^;]*\(\s*\*\s*\)\s*\()");
    for (const std::regex* form : {&typedef_form, &using_form})
        for (std::sregex_iterator it(text.begin(), text.end(), *form), end; it != end; ++it)
            names.insert((*it)[1]);
    return names;
}

// Globals of a header declared through such a type, plain or atomic:
// "extern type name;", "extern std::atomic<type> name;".
std::vector<declaration> typed_globals_of(const fs::path& path, const std::string& shown,
                                          const std::set<std::string>& types)
{
    std::vector<declaration> found;
    std::istringstream in(read_all(path));
    const std::regex global(R"(^\s*extern\s+(?:std::atomic<\s*([A-Za-z_0-9:]+)\s*>|([A-Za-z_0-9:]+))\s+([A-Za-z_0-9]+)\s*(\[|;|=))");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, global))
            continue;
        const std::string type = m[1].matched ? m[1].str() : m[2].str();
        if (types.count(tail(type)))
            found.push_back({shown, "-", m[3]});
    }
    return found;
}

}  // namespace

TEST(HookTable, EveryFunctionPointerOfTheHeadersIsListed)
{
    const fs::path src = fs::path(QVK_SOURCE_DIR) / "Src";
    INT32 count = 0;
    const hook_row* rows = hook_rows(count);
    ASSERT_GT(count, 0);
    std::set<std::string> listed;
    for (INT32 i = 0; i < count; i++)
        listed.insert(tail(rows[i].name));
    // The owners the list names as no hook, and the table types it lists.
    std::set<std::string> not_hooks;
    std::set<std::string> tables;
    const std::string list = read_all(src / "app" / "hook_rows.h");
    const std::regex not_hook(R"(^NOT_HOOK\(([A-Za-z_0-9:]+),)");
    const std::regex table(R"(^HOOK_TABLE\(([A-Za-z_0-9:]+),)");
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, not_hook))
            not_hooks.insert(tail(m[1]));
        if (std::regex_search(line, m, table))
            tables.insert(tail(m[1]));
    }
    std::vector<declaration> all;
    std::vector<fs::path> headers;
    std::set<std::string> pointer_types;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (entry.path().extension() != ".h")
            continue;
        headers.push_back(entry.path());
        const std::set<std::string> types = pointer_types_of(read_all(entry.path()));
        pointer_types.insert(types.begin(), types.end());
    }
    for (const fs::path& header : headers) {
        const std::string shown = fs::relative(header, src).string();
        const std::vector<declaration> found = declarations_of(header, shown);
        all.insert(all.end(), found.begin(), found.end());
        // The hooks declared through a function-pointer type (the window
        // message pre-filter's device handlers among them).
        const std::vector<declaration> typed = typed_globals_of(header, shown, pointer_types);
        all.insert(all.end(), typed.begin(), typed.end());
    }
    ASSERT_GT(all.size(), 100u) << "the scan of " << src << " found too little";
    std::string missing;
    for (const declaration& d : all) {
        // A global that is no hook is named by itself.
        if (not_hooks.count(d.owner) || not_hooks.count(d.name) || listed.count(d.name))
            continue;
        missing += "\n  " + d.header + ": " + (d.owner == "-" ? "" : d.owner + "::") + d.name;
    }
    EXPECT_TRUE(missing.empty()) << "function pointers that app/hook_rows.h neither lists nor names as no hook:"
                                 << missing;
}

// The start check's own table: every row has a name and answers; the names
// are unique, so a report line names one hook.
TEST(HookTable, RowsAreNamedOnce)
{
    INT32 count = 0;
    const hook_row* rows = hook_rows(count);
    std::set<std::string> names;
    for (INT32 i = 0; i < count; i++) {
        ASSERT_NE(rows[i].name, nullptr);
        ASSERT_NE(rows[i].is_set, nullptr);
        EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name << " is listed twice";
    }
}
