#pragma once
// Where the parameter list lies on the program's window, found by a user
// script: for end-to-end tests that point at a line of the list.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"

namespace qvk_e2e {

// Lua lines, run while the list is shown, that find the list's left edge
// and top (client pixels) and write them, as "left top", to `list_file`;
// nothing is written while no pixel is in the list.
inline std::string list_place_script(const std::string& list_file)
{
    return "  local left, top = nil, nil\n"
           "  for x = 0, 1279, 4 do\n"
           "    for y = 0, 1023, 4 do\n"
           "      if qvk.dadozidi.is_in_focus(x, y) then left, top = x, y break end\n"
           "    end\n"
           "    if left then break end\n"
           "  end\n"
           "  if left then\n"
           "    while left > 0 and qvk.dadozidi.is_in_focus(left - 1, top) do left = left - 1 end\n"
           "    while top > 0 and qvk.dadozidi.is_in_focus(left, top - 1) do top = top - 1 end\n"
           "    local f = io.open('" +
           list_file + "', 'w') f:write(left .. ' ' .. top) f:close()\n  end\n";
}

// Waits for the started program's window, its main loop and the place its
// script wrote to `list_file` (list_place_script), each within 60 s; a
// fatal failure of the step when one does not come (call it inside
// ASSERT_NO_FATAL_FAILURE).
inline void wait_for_list_place(child_process& program, const std::string& display, const std::string& log,
                                const std::string& list_file)
{
    ASSERT_TRUE(window_seen(program, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(program, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(program, 60, [&] { return !read_text(list_file).empty(); })) << tail_of(read_text(log));
}

}  // namespace qvk_e2e
