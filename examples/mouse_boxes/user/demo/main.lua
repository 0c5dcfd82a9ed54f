-- The main script: run every frame, the first time before the show is loaded.
-- It prints the number of blobs of the "Blob" module named "blobs" each time
-- it changes: 1 while box 1 is on, 0 while it is off.
example = example or { frame = 0 }
example.frame = example.frame + 1
local blobs = qvk.obj.get_from_top_by_class_no_error("bdd_blob")
if blobs then
  local n = param.get(blobs, "blob_nb")
  if n ~= example.on then
    example.on = n
    qvk.print(string.format("boxes on: %d", n))
  end
end
