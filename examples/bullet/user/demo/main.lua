-- The main script: run every frame, the first time before the show is loaded.
-- Once the physics module's world is up (its first update builds it), the
-- script puts in the ground, a box of mass 0 that stays where it is, and
-- five boxes of mass 1 above it, which fall onto it. Every three seconds
-- (180 frames) it has the world rebuilt (restart_trig: the rebuild takes
-- every body out) and, once the world is empty (objects_nb = 0), puts the
-- ground and the boxes in again, so that they fall again.
example = example or { frame = 0 }
example.frame = example.frame + 1
local world = qvk.obj.get_from_top_by_class_no_error("bdd_bullet")
if world == nil then
  return
end
-- A box body: its size, its place, its mass; the body id, nil without a world.
local function box(sx, sy, sz, x, y, z, mass)
  local shape = qvk.bdd.create_box_shape(world, sx, sy, sz)
  local place = qvk.bdd.create_transform(world, x, y, z)
  local body = qvk.bdd.create_rigid_body(world, mass, place, shape, 2)
  return qvk.bdd.add_object_bid(world, mass, place, shape, body, 2)
end
if example.made == nil then
  if param.get(world, "objects_nb") ~= 0 or box(9, 0.5, 3, 0, -2.5, 0, 0) == nil then
    return
  end
  for i = 1, 5 do
    box(0.8, 0.8, 0.8, (i - 3) * 1.2, 1.5 + 0.6 * i, 0, 1)
  end
  example.made = example.frame
elseif example.frame - example.made == 180 then
  param.set(world, "restart_trig", true)
  example.made = nil
end
