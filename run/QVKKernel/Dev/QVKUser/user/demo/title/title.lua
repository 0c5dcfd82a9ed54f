-- The title group's script: run every frame while the group draws. It
-- draws `demo.title` (set by the main script, or by an OSC message) in the
-- window's own frame, where -1 .. 1 spans the window.
local title = demo and demo.title or "Quorvel"
gol.set_matrix_projection()
gol.push_matrix()
gol.set_matrix_identity()
gol.set_matrix_modelview()
gol.push_matrix()
gol.set_matrix_identity()
gol.color3(1, 0.85, 0.3)
gol.push_translate_scale_3d(-0.9, 0.7, 0, 0.1, 0.14, 1)
qvk.draw_str(title)
gol.pop_matrix()
gol.pop_matrix()
gol.set_matrix_projection()
gol.pop_matrix()
gol.set_matrix_modelview()
