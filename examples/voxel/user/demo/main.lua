-- The main script: run every frame, the first time before the show is loaded.
-- Once the voxel module v is there, it lays out four vertical lines of LEDs
-- and paints a ball into them (the guide's recipe, docs/layers.md); then,
-- every frame, the ball moves up and down the lines.
example = example or { frame = 0 }
example.frame = example.frame + 1
local v = qvk.obj.get_from_top_by_class_no_error("bdd_voxel")
if v == nil then
  return
end
if example.laid == nil then
qvk.bdd.set_lua_cur(v)
for i = 0, 3 do qvk.bdd.add_point_line_y(v, i - 1.5, 0, 0, 0.5, 3, i) end
qvk.bdd.begin_render(v)                          -- target buffer 1
qvk.bdd.render_op1('clear', 1)
qvk.bdd.set_color(2, 1, 0, 0)                    -- the core colour
qvk.bdd.render_boule(0.5, 0.5, 0, 0.8)           -- x, y, z, diameter[, hardness]
qvk.bdd.render_op2('interpolate', 2, 1, 0.5)     -- buffer 2 halfway to buffer 1
qvk.bdd.end_render(v)
example.laid = true
return
end
qvk.bdd.set_lua_cur(v)
qvk.bdd.begin_render(v)
qvk.bdd.render_op1('clear', 1)
qvk.bdd.set_color(2, 1, 0, 0)
qvk.bdd.render_boule(1.5 * math.sin(example.frame * 0.05), 0.5, 0, 1.6)
qvk.bdd.render_op2('interpolate', 2, 1, 0.5)
qvk.bdd.end_render(v)
