// The destructors of the lock holders (c_mutex, c_mutex_recursive,
// c_mutex_ct). Any thread: they are the locks.
#include "base/mutex.h"

namespace qvk {

c_mutex::~c_mutex() = default;
c_mutex_recursive::~c_mutex_recursive() = default;
c_mutex_ct::~c_mutex_ct() = default;

}  // namespace qvk
