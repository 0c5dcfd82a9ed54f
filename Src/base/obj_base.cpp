// The counts of c_obj (obj_base.h). Any thread.
#include "base/obj_base.h"

std::atomic<INT32> c_obj::nb{0};
std::atomic<INT32> c_obj::nb_created{0};

c_obj::c_obj()
{
    nb++;
    nb_created++;
}

c_obj::~c_obj()
{
    nb--;
}
