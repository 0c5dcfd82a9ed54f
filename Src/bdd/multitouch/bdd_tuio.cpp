// The TUIO input module (bdd_tuio.h): factory, construction and destruction.
// View thread only.
#include "bdd/multitouch/bdd_tuio.h"

#include "bdd/bdd_catalogue.h"

BDD_CATALOGUE_FACTORY(c_bdd_tuio, c_bdd_multiple, "bdd_tuio", "TUIO", "bdd_tuio", "sub_menu=\"Multitouch\";")

c_bdd_tuio::c_bdd_tuio(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(bdd_catalogue::name_rows, bdd_catalogue::NAME_ROW_NB);
}

c_bdd_tuio::~c_bdd_tuio()
{
    cursors.clear();
    cursors.shrink_to_fit();
}

void c_bdd_tuio::param_bind()
{
    attach_name_param();
}
