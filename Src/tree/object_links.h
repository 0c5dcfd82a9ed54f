#pragma once
// The module tree's links into the object folder: its traxs, their groups
// and the current module (object/tree_links.h object_tree_service).

// Plugs them. The program's start calls it (tree_plug); the first group of
// traxs or trax made calls it too, so that objects see the traxs that exist.
void tree_object_links_plug();
