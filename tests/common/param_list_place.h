#pragma once
// Where the parameter list lies on the program's window, found by a user
// script: for end-to-end tests that point at a line of the list.
#include <string>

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

}  // namespace qvk_e2e
