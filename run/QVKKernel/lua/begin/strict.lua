-- strict: a global assigned from inside a function must have been declared
-- first, either by an assignment in a main chunk or by
-- qvk.lua.global.declare(name). Reading globals is not checked, so that
-- scripts may test whether something exists.
local getinfo, error, rawset, tostring, type = debug.getinfo, error, rawset, tostring, type

local mt = getmetatable(_G)
if mt == nil then
  mt = {}
  setmetatable(_G, mt)
end

local declared = mt.__declared or {}
mt.__declared = declared

-- What kind of code assigns: "main" for a main chunk, "C" for native code.
local function what()
  local d = getinfo(3, "S")
  return d and d.what or "C"
end

mt.__newindex = function(t, name, value)
  if not declared[name] then
    local w = what()
    if w ~= "main" and w ~= "C" then
      error("assign to undeclared global '" .. tostring(name) .. "'", 2)
    end
    declared[name] = true
  end
  rawset(t, name, value)
end

local strict = {}

-- Declares a global name, so that functions may assign it.
function strict.declare(name)
  if type(name) ~= "string" then
    error("strict.declare() expects a global name, got a " .. type(name), 2)
  end
  declared[name] = true
end

function strict.is_declared(name)
  return declared[name] == true or rawget(_G, name) ~= nil
end

if type(qvk) == "table" then
  qvk.lua = qvk.lua or {}
  qvk.lua.global = qvk.lua.global or {}
  qvk.lua.global.declare = strict.declare
  qvk.lua.global.is_declared = strict.is_declared
end

return strict
