// The module tree's services of the object folder (tree_links.h). View
// thread only.
#include "object/tree_links.h"

object_tree_services object_tree_service;
