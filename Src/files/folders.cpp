/*
 * Defines dir_app, the one global string object behind the folders header.
 */
#include "files/folders.h"

o_str dir_app;
