// The modules' 2D image bank pointer (img_bank.h). Set and read on the view
// thread only.
#include "bdd/img_bank.h"

c_bind_img<c_img_2d>* bdd_img_bank = nullptr;
