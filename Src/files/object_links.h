#pragma once
// The files folder's links into the folders below it: the default folder of
// relative file names (base/o_str.h o_str_default_folder), the file
// services of the object and parameter files (object/file_access.h) and the
// parameter-file reader's alert sound (object/param_file.h).

// Plugs them; the program's start calls it before anything else runs.
void files_links_plug();
