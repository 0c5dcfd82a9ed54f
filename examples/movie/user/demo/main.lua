-- The main script: run every frame, the first time before the show is loaded.
-- Globals live on from frame to frame; `demo` is made on the first run.
demo = demo or { frame = 0, speed = 0.03, title = "Quorvel" }
demo.frame = demo.frame + 1

-- The scene's primitive: nil on the first run (the show is not loaded yet),
-- so the lookup that does not fail is used and the line is skipped then.
local teapot = qvk.obj.get_from_top_by_class_no_error("bdd_gene")
if teapot then
  param.set(teapot, "center_x", 0.5 * math.sin(demo.frame * demo.speed))
end
