-- The main script: run every frame, the first time before the show is loaded.
-- It turns the grid by its deformer: the rotation grows a little each frame.
example = example or { frame = 0 }
example.frame = example.frame + 1
local turn = qvk.obj.get_from_top_by_class_no_error("def_rot")
if turn then
  param.set(turn, "rot", 0.125 + 0.002 * example.frame)
end
