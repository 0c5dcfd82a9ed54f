// The OBJ file reader's state and release (obj3d_file_reader.h). View thread
// only.
#include "bdd/object/obj3d_file_reader.h"

// The file name's storage goes back to the memory layer with its member,
// then the object base lowers the live count.
c_obj3d_file_reader::~c_obj3d_file_reader() = default;
