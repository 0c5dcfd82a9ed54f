-- The main script of the receiver: run every frame, the first time before
-- the show is loaded. Its octahedron stands at example.x, on the left until
-- the sender's "/qvk/lua" messages set it.
example = example or { frame = 0, x = -0.8 }
example.frame = example.frame + 1
local shape = qvk.obj.get_from_top_by_class_no_error("bdd_gene")
if shape then
  param.set(shape, "center_x", example.x)
end
