// The real program's qvk.xml_load_file, whose parse runs in the decoder
// helper, on files of the user folder: a file nested 100,000 levels deep
// that a count of its characters takes for one level (its declared
// encoding reads as none, so the parser reads UTF-8 and each lead byte
// takes the "<" of the end tag after it), one nested 300,000 levels deep,
// one a level past the bound, one at the bound, one with what only looks
// like nesting (tags in a comment, CDATA and an attribute value), and an
// ordinary file with a declaration, comments, entities, CDATA and CR/LF
// line ends. The deep ones give one line each and an empty table, the
// others read whole (the ordinary one into the very table it gave before),
// and the program ends by itself with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/xml_deep.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using qvk_test::deep_file_refused;
using qvk_test::repeated;

using namespace qvk_e2e;

const char* const SCRIPT = R"LUA(
local function depth(t)
  local deepest = 0
  for k = 1, (t.n or 0) do
    if type(t[k]) == "table" then deepest = math.max(deepest, depth(t[k])) end
  end
  return (t.name and 1 or 0) + deepest
end
local function dump(t)
  local s = "{" .. (t.name and ("name=" .. t.name) or "")
  if t.attr then
    local keys = {}
    for k in pairs(t.attr) do keys[#keys + 1] = k end
    table.sort(keys)
    for _, k in ipairs(keys) do s = s .. " " .. k .. "=" .. string.format("%q", t.attr[k]) end
  end
  for k = 1, (t.n or 0) do
    if type(t[k]) == "table" then s = s .. " " .. dump(t[k]) else s = s .. " " .. string.format("%q", t[k]) end
  end
  return s .. " n=" .. tostring(t.n) .. "}"
end
qvk.hook_main_loop_begin = function(i)
  for _, name in ipairs({"fooled", "deep", "past", "at", "looks", "real"}) do
    local t0 = os.clock()
    local t = qvk.xml_load_file(USER .. "/" .. name .. ".xml")
    qvk.print(string.format("E2E xml %s depth %d children %d seconds %.3f", name, depth(t), t.n or -1, os.clock() - t0))
    if name == "real" then qvk.print("E2E xml real table " .. dump(t)) end
  end
  qvk.os.exit(false, false)
end
)LUA";

// The ordinary file and the table it gives (declaration and comments are
// not in the table; texts are trimmed and their blanks made one).
const char* const REAL_XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<!-- the settings of a show -->\r\n"
                             "<show name=\"demo\" version=\"2\">\r\n"
                             "  <layer id=\"a\" blend=\"add\">first &amp; second</layer>\r\n"
                             "  <layer id=\"b\"/>\r\n"
                             "  <notes><![CDATA[<b>bold</b>]]> and   text</notes>\r\n"
                             "  <value unit=\"s\">1.5</value>\r\n"
                             "</show>\r\n";
const char* const REAL_TABLE =
    "E2E xml real table { {name=show name=\"demo\" version=\"2\" {name=layer blend=\"add\" id=\"a\" \"first & "
    "second\" n=1} {name=layer id=\"b\" n=0} {name=notes \"<b>bold</b>\" \"and text\" n=2} {name=value unit=\"s\" "
    "\"1.5\" n=1} n=4} n=1}";

}  // namespace

TEST(XmlLoadEndToEnd, FilesNestedPastTheBoundGiveOneLineAndTheOthersReadWhole)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/fooled.xml",
               "<?xml version=\"1.0\" encoding=\"&#0;\"?>" + repeated("<a>\xC2</a>", 100000));
    write_text(user + "/deep.xml", repeated("<a>", 300000));
    write_text(user + "/past.xml", repeated("<a>", 257) + repeated("</a>", 257));
    write_text(user + "/at.xml", repeated("<a>", 256) + "t" + repeated("</a>", 256));
    write_text(user + "/looks.xml", "<r><!--" + repeated("<a>", 300000) + "--><![CDATA[" + repeated("<a>", 1000) +
                                        "]]><s v='" + repeated("<a>", 1000) + "'/></r>");
    write_text(user + "/real.xml", REAL_XML);
    folder.set_script("USER = \"" + user + "\"\n" + SCRIPT);
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 120 * machine_load_factor()), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    // The helper's parse of the deep files ends it (its stack) or builds a
    // document it refuses: one line each, an empty table.
    for (const char* name : {"fooled", "deep"}) {
        SCOPED_TRACE(name);
        const std::string head = "qvklua::xml_load_file() " + user + "/" + name + ".xml not read: ";
        EXPECT_EQ(count_of(log, head), 1) << tail_of(log);
        const std::string why = said_after(log, head);
        EXPECT_TRUE(deep_file_refused(why))
            << why;
        EXPECT_NE(log.find(std::string("E2E xml ") + name + " depth 0 children 0 "), std::string::npos) << tail_of(log);
    }
    EXPECT_EQ(count_of(log, "qvklua::xml_load_file() " + user + "/past.xml not read: its elements nest more than 256 "
                            "levels deep"),
              1)
        << tail_of(log);
    EXPECT_NE(log.find("E2E xml past depth 0 children 0 "), std::string::npos) << tail_of(log);
    EXPECT_NE(log.find("E2E xml at depth 256 children 1 "), std::string::npos) << tail_of(log);
    // The root, then the CDATA text and the element s.
    EXPECT_NE(log.find("E2E xml looks depth 2 children 1 "), std::string::npos) << tail_of(log);
    EXPECT_NE(log.find("E2E xml real depth 2 children 1 "), std::string::npos) << tail_of(log);
    EXPECT_EQ(count_of(log, REAL_TABLE), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, " not read: "), 3) << tail_of(log);
}
