// Links between objects: the signing in and out of c_obj_link_base
// (object/obj_link.h) and the cut of c_obj_ui's destructor. View thread only.
#include "object/obj_link.h"

void c_obj_link_base::link_to(c_obj_ui* target, void* typed)
{
    if (target == target_) {
        typed_ = target ? typed : nullptr;
        return;
    }
    unlink();
    if (target == nullptr)
        return;
    slot_ = target->_links.size();
    target->_links.push_back(this);
    target_ = target;
    typed_ = typed;
}

void c_obj_link_base::unlink()
{
    if (target_ == nullptr)
        return;
    // The last link of the target takes this one's slot.
    std::vector<c_obj_link_base*>& links = target_->_links;
    c_obj_link_base* last = links.back();
    links[slot_] = last;
    last->slot_ = slot_;
    links.pop_back();
    target_ = nullptr;
    typed_ = nullptr;
    slot_ = 0;
}

void c_obj_ui::cut_links()
{
    // A cut link may sign out of nothing: the list is taken first.
    std::vector<c_obj_link_base*> links;
    links.swap(_links);
    for (c_obj_link_base* link : links) {
        link->target_ = nullptr;
        link->typed_ = nullptr;
        link->slot_ = 0;
    }
    for (c_obj_link_base* link : links)
        if (link->on_cut_)
            link->on_cut_(link);
}
