// The focus steps of the third start-up phase. View thread only.
#include "app/start_focus.h"

#include "app/image_banks.h"
#include "app/main_start.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "files/pref/pref.h"
#include "image/bind_img.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param_focus.h"

namespace {

// The first live object of a registered class, or null.
c_obj_ui* first_of_class(C_PCHAR class_name)
{
    const c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        return nullptr;
    for (c_obj_ui* obj : factory->objs)
        if (obj && obj_id_is_live(obj->_id))
            return obj;
    return nullptr;
}

// Focuses the object when there is one.
void focus_if(c_obj_ui* obj)
{
    if (obj)
        param_focus_set(obj, nullptr);
}

// The bank object of an image bank while it lives.
c_obj_ui* bank_object(const c_bind* bank, UINT32 id)
{
    if (bank == nullptr || id == 0)
        return nullptr;
    c_obj_ui* obj = obj_table_get(id & OBJ_INDEX_MASK);
    return (obj == bank && obj->_id == id) ? obj : nullptr;
}

}  // namespace

void focus_view_object()
{
    c_obj_ui::set_focus(pref_links.viewport[0]);
}

void focus_start_objects_a()
{
    focus_if(first_of_class("multitouch_master"));
    focus_if(first_of_class("display_info"));
}

void focus_start_objects_b()
{
    for (C_PCHAR name : {"master_camera", "ship", "cameras", "picking"})
        focus_if(first_of_class(name));
    focus_if(c_bdd_datagrid::slot(0));
    focus_if(first_of_class("dadozidi"));
}

void focus_after_load()
{
    if (bind_img_2d)
        focus_if(bank_object(bind_img_2d->bind_ui, bind_img_2d->bind_ui_id));
    if (bind_img_3d)
        focus_if(bank_object(bind_img_3d->bind_ui, bind_img_3d->bind_ui_id));
}

void start_focus_plug()
{
    start_service.focus_view_object = &focus_view_object;
    start_service.focus_start_objects_a = &focus_start_objects_a;
    start_service.focus_start_objects_b = &focus_start_objects_b;
    start_service.focus_after_load = &focus_after_load;
}
