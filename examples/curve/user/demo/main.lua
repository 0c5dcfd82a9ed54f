-- The main script: run every frame, the first time before the show is loaded.
-- It edits curve 1 of the curve set: its middle control point (index 2)
-- goes up and down; the others stay where fx_a.curve_data put them.
example = example or { frame = 0 }
example.frame = example.frame + 1
local curves = qvk.obj.get_from_top_by_class_no_error("bdd_curve_3d")
if curves and qvk.bdd.get_control_point_nb(curves, 1) == 5 then
  qvk.bdd.set_control_point(curves, 2, 0, 0.8 * math.sin(example.frame * 0.05), 0)
end
