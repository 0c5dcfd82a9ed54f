-- The main script: run every frame, the first time before the show is loaded.
-- The touches come over the network (link 0); nothing to do here.
example = example or { frame = 0 }
example.frame = example.frame + 1
