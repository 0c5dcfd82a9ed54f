// The point placer's release (placer.h). View thread only.
#include "bdd/point/placer.h"

// The name's storage goes back to the memory layer with its member, then
// the object base lowers the live count.
c_placer::~c_placer() = default;
