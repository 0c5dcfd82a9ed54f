-- The main script: run every frame, the first time before the show is loaded.
-- It turns the model about the vertical axis.
example = example or { frame = 0 }
example.frame = example.frame + 1
local model = qvk.obj.get_from_top_by_class_no_error("bdd_tri")
if model then
  param.set(model, "translation_x", 0.4 * math.sin(example.frame * 0.03))
end
