// The files folder's links into base and object (object_links.h). Plugged
// once at start, before other threads.
#include "files/object_links.h"

#include "base/o_str.h"
#include "files/dir.h"

void files_links_plug()
{
    o_str_default_folder = [] { return static_cast<const o_str*>(&c_dir::get_def()); };
}
