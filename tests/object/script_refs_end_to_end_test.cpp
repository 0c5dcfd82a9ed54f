// A script's reference to a deleted object, in the real program, once its
// table slot holds an object made after it (the slot comes round again
// after about 2^20 creations): the reference names the deleted object's
// whole id, so a delete through it raises an error and leaves the new
// object alone, and a read through it finds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/sweep_watch.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Runs the program on the folder's script to its end within the bound: no
// sanitizer report, and each line once in the log.
void expect_run(start_copy& folder, const std::string& display, double seconds, const std::vector<std::string>& lines)
{
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), display, seconds), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(sanitizer_report(log), "") << tail_of(log, 12000);
    for (const std::string& line : lines)
        EXPECT_EQ(lines_with(log, line), 1) << line << "\n" << tail_of(log);
}

}  // namespace

TEST(ScriptRefsEndToEnd, AReferenceToADeletedObjectNeverNamesTheOneMadeInItsSlot)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_script_draw_show(folder.user(), "OFF", "group.lua");
    write_text(folder.user() + "/group.lua", "-- nothing\n");
    // The slot is the reference's low 20 bits.
    folder.set_script(
        "if not E2E then\n"
        "  local group = qvk.obj.find_first_by_class_name('layers')\n"
        "  local layer = group and qvk.obj.get_down_by_class_no_error(group, 'layer')\n"
        "  if layer then\n"
        "    local old = qvk.obj.create_by_cid('multiple', nil, layer)\n"
        "    qvk.obj.delete(old)\n"
        "    local new, made = nil, 0\n"
        "    while not new and made < 2^21 do\n"
        "      local o = qvk.obj.create_by_cid('multiple', nil, layer)\n"
        "      made = made + 1\n"
        "      if o % 2^20 == old % 2^20 then new = o else qvk.obj.delete(o) end\n"
        "    end\n"
        "    qvk.print(string.format('E2E made %d', made))\n"
        "    qvk.print('E2E the slot came again: ' .. tostring(new ~= nil))\n"
        "    qvk.print('E2E same number: ' .. tostring(new == old))\n"
        "    local deleted, why = pcall(qvk.obj.delete, old)\n"
        "    qvk.print('E2E delete through the old reference: ' .. tostring(deleted))\n"
        "    local read, class = pcall(qvk.obj.get_class, old)\n"
        "    qvk.print('E2E read through the old reference: ' .. tostring(read))\n"
        "    qvk.print('E2E the new object: ' .. tostring(new and qvk.obj.is_ref(new)))\n"
        "    E2E = true\n"
        "    qvk.os.exit(false, false)\n"
        "  end\n"
        "end\n");
    expect_run(folder, server.name(), 240,
               {"E2E the slot came again: true", "E2E same number: false",
                "E2E delete through the old reference: false", "E2E read through the old reference: false",
                "E2E the new object: true"});
}

// With about a million objects alive, each creation skips the occupied
// slots and the 26-bit id comes back to a deleted object's after some
// 530,000 creations and deletes: the reference names the slot's generation,
// so the old reference still names no object, and a delete through it
// leaves the new object alone.
TEST(ScriptRefsEndToEnd, AReferenceNamesOneObjectWhileAMillionLive)
{
    QVK_E2E_OPEN(server, folder);
    folder.set_script(
        "e2e_n = (e2e_n or 0) + 1\n"
        "if e2e_n == 3 then\n"
        "  local live = {}\n"
        "  for i = 1, 2^20 - 9000 do live[i] = qvk.obj.create_by_cid('bdd_null') end\n"
        "  qvk.print('E2E alive ' .. #live)\n"
        "  local old = qvk.obj.create_by_cid('bdd_null')\n"
        "  qvk.obj.delete(old)\n"
        "  local new, rounds, made = nil, 0, 0\n"
        "  while not new and rounds < 70 and made < 2000000 do\n"
        "    local o = qvk.obj.create_by_cid('bdd_null')\n"
        "    made = made + 1\n"
        "    if o % 2^20 == old % 2^20 then rounds = rounds + 1 end\n"
        "    if o == old or rounds == 70 then new = o else qvk.obj.delete(o) end\n"
        "  end\n"
        "  qvk.print(string.format('E2E made %d, the slot came %d times', made, rounds))\n"
        "  qvk.print('E2E same number: ' .. tostring(new == old))\n"
        "  local deleted = pcall(qvk.obj.delete, old)\n"
        "  qvk.print('E2E delete through the old reference: ' .. tostring(deleted))\n"
        "  qvk.print('E2E the new object: ' .. tostring(new ~= nil and qvk.obj.is_ref_no_error(new)))\n"
        "  if new then qvk.obj.delete(new) end\n"
        "  for i = #live, 1, -1 do qvk.obj.delete(live[i]) end\n"
        "  qvk.print('E2E done')\n"
        "end\n"
        "if e2e_n == 8 then qvk.os.exit(false, false) end\n");
    expect_run(folder, server.name(), 400,
               {"E2E alive 1039576", "E2E same number: false", "E2E delete through the old reference: false",
                "E2E the new object: true", "E2E done"});
}
