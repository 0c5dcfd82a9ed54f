#pragma once
// Object files: the object-level sequence around the parameter file. The
// operations themselves are members of c_obj_ui (object/obj_ui.h):
//
//   slot 31 save_to_this_file (fname)        writes the parameter file
//   slot 32 load_from_existing_file (fname)  reads it
//   slot 37 load (fname)                     check, then load_from_filename
//   slot 38 save (fname)                     check, then save_to_this_file
//   check_before_file_op, set_fname, load_from_filename, load_from_file,
//   load_with_class_ext, save_to_file, save_to_class_file,
//   save_with_class_ext, obj_get (with a file name), load_sub_obj,
//   load_sub_obj_from, save_tree_to_file
//
// Results: 0 success, -1 refused by the check, -6 (ERR_LOCKED) while another
// tree save runs; other codes come from the hooks and the file reader.
// A name ending in ".nil" (any case) means no file: loading it runs the
// hooks as for a missing file and reads nothing.
#include "base/types.h"

// Preferences: print "saving %s" / "loading %s" as good news.
extern bool verbose_save;
extern bool verbose_load;

// A file exists for loading when c_file::is_exist (files/file.h) says so:
// in bundle mode the bundle holds the name; otherwise it exists on disk and
// its name doesn't end in ".nil".
//
// set_fname prefixes the registry key while a module is current
// (module_current, tree/traxs.h).
