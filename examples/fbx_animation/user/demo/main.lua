-- The main script: run every frame, the first time before the show is loaded.
-- The FBX module plays the file's animation by itself; nothing to do here.
example = example or { frame = 0 }
example.frame = example.frame + 1
