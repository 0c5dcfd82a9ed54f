// The real program runs a user script at the main loop's start that works
// through the tables param, qvk.obj and qvk.array on live objects: it
// creates a layers group, finds it by name, reads and writes parameters by
// name and by reference with clamping, meets the binding errors, saves the
// group's tree and a module into the user folder, fills typed arrays, deletes the group
// and quits; the log, the saved file and the exit status tell the result.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Each check prints "E2E ok <name>" or "E2E FAIL <name> <detail>"; the
// count of failures ends the run.
const char* const SCRIPT = R"LUA(
local fails = 0
local function check(name, cond, detail)
  if cond then
    qvk.print("E2E ok " .. name)
  else
    fails = fails + 1
    qvk.print("E2E FAIL " .. name .. " " .. tostring(detail))
  end
end
local function raises(name, fn, want)
  local ok, err = pcall(fn)
  check(name, (not ok) and string.find(tostring(err), want, 1, true) ~= nil, err)
end

qvk.hook_main_loop_begin = function(i)
  -- create, then find by symbolic name and by class
  local g = qvk.obj.create_by_cid("layers")
  check("create", qvk.obj.is_ref_no_error(g), g)
  qvk.obj.set_name_symbo(g, "e2e_group")
  check("find by symbolic name", qvk.obj.get_by_name_symbo("e2e_group") == g)
  check("find by name", qvk.obj.get("e2e_group") == g)
  check("class", qvk.obj.get_class(g) == "layers")
  check("object number", qvk.obj.get(g - 16777216) == g)
  check("userdata", tostring(qvk.obj.get_with_ud("e2e_group")) == "userdata for layers(" .. (g - 16777216) .. ")",
        tostring(qvk.obj.get_with_ud("e2e_group")))

  -- parameters by name, clamped to their limits
  param.set(g, "camera_index_view", 5.7)
  check("int32 truncated", param.get(g, "camera_index_view") == 5, param.get(g, "camera_index_view"))
  param.set("e2e_group", "camera_index_view", 99)
  check("int32 clamped", param.get(g, "camera_index_view") == 15, param.get(g, "camera_index_view"))
  check("type", param.get_type(g, "time_buffer_value") == "fp32")
  check("text of a float", param.get_str(g, "time_buffer_value") == "1.", param.get_str(g, "time_buffer_value"))
  param.set(g, "viewport", "RIGHT")
  check("symbolic by name", param.get_str(g, "viewport") == "right", param.get_str(g, "viewport"))
  raises("symbolic by no name", function() param.set(g, "viewport", "TOP") end,
         'the text "TOP" names no value of param viewport of object')
  check("symbolic kept", param.get_str(g, "viewport") == "right", param.get_str(g, "viewport"))

  -- by reference, with limits changed by script
  local r = param.get_ref(g, "CAMERA_INDEX_VIEW")
  check("reference", param.is_ref(r) and param.get_obj(r) == g and param.get_ref(g, "camera_index_view") == r)
  param.set_max(r, 10)
  param.set(r, 12)
  check("clamped to new max", param.get(r) == 10, param.get(r))
  param.set(r, 0/0)
  check("NaN gives min", param.get(r) == 0, param.get(r))
  param.set_comment(r, "x\ty\n")
  check("comment", param.get_comment(r) == "xy", param.get_comment(r))
  local t = param.get_ref(g, "traxs_channel_offset")
  raises("set_real_2 short", function() param.set_real_2(t, 1) end, "no number at position 3 but a None")
  check("first value written", param.get(t) == 1, param.get(t))
  param.set(t, -3)
  check("uint32 reading", param.get_uint32(t) == 4294967293, param.get_uint32(t))

  -- errors
  raises("object 0", function() qvk.obj.get(0) end, "obj_id should not be 0")
  check("no_error lookup", qvk.obj.get_no_error(2000000) == nil)
  raises("unknown class", function() qvk.obj.create_by_cid("nope") end, "can't create object nope")
  raises("tree save of a wrapper", function()
    qvk.obj.save_tree_to_file(qvk.obj.get_from_top_by_class("lua_wrap"), "x")
  end, "object is not a layers or a module but of class lua_wrap")
  raises("param ref where object", function() qvk.obj.get_class(r) end, "this a param ref not an object ref as expected")
  raises("unknown param", function() param.get(g, "nope") end, "can't find param nope")

  -- the group's tree saved into the user folder
  check("tree save", qvk.obj.save_tree_to_file(g, "@USER@/e2e_saved.layers_param") == nil)
  -- a module is saved from its file's folder; the folder before comes back
  local m = qvk.obj.create_by_cid("module")
  param.set(m, "comment", "saved by e2e")
  check("module tree save", qvk.obj.save_tree_to_file(m, "@USER@/msave/e2e_mod.module") == nil)
  check("relative save after", qvk.obj.save(g, "e2e_after.layers_param") == nil)

  -- typed arrays
  local a8 = qvk.array.new_int8(2)
  a8[1] = 200
  check("int8", a8[1] == -56 and a8[2] == 0, a8[1])
  local a32 = qvk.array.new_uint32(2)
  a32[1] = 4294967295
  a32:set(2, 4294967295)
  check("uint32", a32[1] == 0 and a32[2] == 4294967295, a32[1] .. " " .. a32[2])
  local a64 = qvk.array.new_fp64(1)
  a64[1] = 0.1
  check("fp64", string.format("%.17g", a64[1]) == "0.10000000149011612", string.format("%.17g", a64[1]))
  raises("unknown field", function() return a64.foo end, 'array: got index "foo" can\'t find this')
  local f = qvk.array.new_fp32(4)
  f:fill(2.5)
  f:resize(6)
  check("resize keeps and zeroes", #f == 6 and f[4] == 2.5 and f[6] == 0, #f)

  -- delete: the references go invalid
  qvk.obj.delete(g)
  check("deleted object", not qvk.obj.is_ref_no_error(g) and not param.is_ref_no_error(r))
  raises("deleted param", function() param.get(r) end, "param ref is invalid, the param was deleted")

  qvk.print("E2E done " .. fails .. " failures")
  qvk.os.exit(false, false)
end
)LUA";

}  // namespace

TEST(LuaTablesEndToEnd, ScriptWorksThroughParamObjAndArrayTables)
{
    QVK_E2E_OPEN(server, folder);
    std::string script = SCRIPT;
    for (size_t at = script.find("@USER@"); at != std::string::npos; at = script.find("@USER@"))
        script.replace(at, 6, folder.user());
    fs::create_directories(folder.user() + "/msave");
    folder.set_script(script);
    ASSERT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 90), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(count_of(log, "E2E ok "), 36) << tail_of(log);
    EXPECT_EQ(count_of(log, "E2E done 0 failures"), 1) << tail_of(log);
    // The saved group holds the value the script left in it.
    const std::string saved = read_text(folder.user() + "/e2e_saved.layers_param");
    EXPECT_NE(saved.find("traxs_channel_offset = -3"), std::string::npos) << saved;
    // The module went into its own folder, and the next relative save into
    // the folder that was current before.
    EXPECT_NE(read_text(folder.user() + "/msave/e2e_mod.module").find("comment = \"saved by e2e\""),
              std::string::npos);
    EXPECT_TRUE(fs::exists(folder.start() + "/QVKKernel/e2e_after.layers_param"));
    EXPECT_FALSE(fs::exists(folder.user() + "/msave/e2e_after.layers_param"));
}
