// The 2D image bank's service as the GL layer sees it (set by the bank).
// View thread only.
#include "gol/tex/tex_bank.h"

tex_bank_2d_service tex_bank_2d;
