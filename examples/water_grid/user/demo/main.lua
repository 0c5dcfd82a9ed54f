-- The main script: run every frame, the first time before the show is loaded.
-- The water deformer steps by itself, once a frame; the script swells and
-- shrinks the image deformer's bulge (its strenght, from 0 to 1).
example = example or { frame = 0 }
example.frame = example.frame + 1
local bulge = qvk.obj.get_from_top_by_class_no_error("def_image")
if bulge then
  param.set(bulge, "strenght", 0.5 + 0.5 * math.sin(example.frame * 0.05))
end
