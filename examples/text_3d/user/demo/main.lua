-- The main script: run every frame, the first time before the show is loaded.
-- It moves the text from side to side.
example = example or { frame = 0 }
example.frame = example.frame + 1
local text = qvk.obj.get_from_top_by_class_no_error("bdd_text")
if text then
  param.set(text, "origin_x", 0.5 * math.sin(example.frame * 0.05))
end
