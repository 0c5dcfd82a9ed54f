-- The main script: run every frame, the first time before the show is loaded.
-- OSC in: a "/qvk/lua" message sets example.x (see README.txt); the
-- octahedron follows it. OSC out: every tenth frame the script sends
-- "/example/x" with that value as text on destination 0 (link 0's dst_ip
-- and port_nb_udp_dst).
example = example or { frame = 0, x = -0.8 }
example.frame = example.frame + 1
local shape = qvk.obj.get_from_top_by_class_no_error("bdd_gene")
if shape then
  param.set(shape, "center_x", example.x)
end
if example.frame % 10 == 0 then
  qvk.net.osc_send(0, "/example/x", string.format("x = %.2f", example.x))
end
