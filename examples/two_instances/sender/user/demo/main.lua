-- The main script of the sender: run every frame, the first time before the
-- show is loaded. It moves its octahedron from side to side and, every
-- frame, sends the receiver a "/qvk/lua" message whose script puts the
-- receiver's octahedron at the same place, on destination 0 (link 0's
-- dst_ip and port_nb_udp_dst: the receiver's port).
example = example or { frame = 0, x = 0 }
example.frame = example.frame + 1
example.x = 0.8 * math.sin(example.frame * 0.03)
local shape = qvk.obj.get_from_top_by_class_no_error("bdd_gene")
if shape then
  param.set(shape, "center_x", example.x)
end
qvk.net.osc_send(0, "/qvk/lua", string.format("example.x = %.3f", example.x))
