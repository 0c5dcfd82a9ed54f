-- loop/simple: classes with single inheritance.
-- A class is a table that serves as the metatable of its instances: its
-- fields are the instances' methods and defaults. Calling a class makes an
-- instance; a class may define __init(class, ...) to build it.
--
--   local Point = oo.class{ x = 0, y = 0 }
--   function Point:len() return math.sqrt(self.x * self.x + self.y * self.y) end
--   local Point3 = oo.class({ z = 0 }, Point)
--   local p = Point3{ x = 3, y = 4 }      -- p:len() == 5
local setmetatable, getmetatable, rawget, pairs, type = setmetatable, getmetatable, rawget, pairs, type

local simple = {}

-- The super class of each class (weak keys: classes may be collected).
local supers = setmetatable({}, { __mode = "k" })

-- An instance of the class made from the given table (or a new one).
function simple.rawnew(class, object)
  return setmetatable(object or {}, class)
end

-- An instance through the class's __init when it has one.
function simple.new(class, ...)
  local init = class.__init
  if init then
    return init(class, ...)
  end
  return simple.rawnew(class, ...)
end

local function call_class(class, ...)
  return simple.new(class, ...)
end

-- Makes a class of the table (or of a new one), deriving from super.
function simple.class(class, super)
  class = class or {}
  if rawget(class, "__index") == nil then
    class.__index = class
  end
  supers[class] = super
  return setmetatable(class, { __index = super, __call = call_class })
end

function simple.initclass(class)
  return simple.class(class)
end

function simple.isclass(class)
  if type(class) ~= "table" then
    return false
  end
  local meta = getmetatable(class)
  return meta ~= nil and meta.__call == call_class
end

function simple.classof(object)
  return getmetatable(object)
end

function simple.superclass(class)
  return supers[class]
end

function simple.subclassof(class, super)
  while class do
    if class == super then
      return true
    end
    class = supers[class]
  end
  return false
end

function simple.instanceof(object, class)
  return simple.subclassof(getmetatable(object), class)
end
simple.isinstanceof = simple.instanceof

-- The member of the class (or of its super classes) of that name.
function simple.memberof(class, name)
  return class[name]
end

-- Iterates the members defined by the class itself.
function simple.members(class)
  return pairs(class)
end

return simple
