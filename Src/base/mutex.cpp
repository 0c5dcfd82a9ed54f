#include "base/mutex.h"

namespace qvk {

c_mutex::~c_mutex() = default;
c_mutex_recursive::~c_mutex_recursive() = default;
c_mutex_ct::~c_mutex_ct() = default;

}  // namespace qvk
