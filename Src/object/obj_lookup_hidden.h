#pragma once
// Objects that the program makes for itself at start (the defaults in force
// while no layer has a node of its own) and that lookups by class do not
// give to users: a user's lookup finds the show's objects, never these.
// View thread only.

class c_obj_ui;

// Marks an object as one of the program's own defaults (null: nothing).
void obj_lookup_hide(const c_obj_ui* obj);
// Whether an object is marked.
bool obj_lookup_hidden(const c_obj_ui* obj);
// Forgets the mark of an object (its destructor calls it).
void obj_lookup_forget(const c_obj_ui* obj);
