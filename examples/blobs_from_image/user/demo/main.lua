-- The main script: run every frame, the first time before the show is loaded.
-- It says how many blobs the tracking keeps, once, when it first has some.
example = example or { frame = 0 }
example.frame = example.frame + 1
local tracking = qvk.obj.get_from_top_by_class_no_error("bdd_blob_tracking")
if tracking and not example.told and param.get(tracking, "blob_nb") > 0 then
  example.told = true
  qvk.print(string.format("blobs tracked: %d", param.get(tracking, "blob_nb")))
end
