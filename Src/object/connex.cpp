// Connections between traxs and parameters: plugging into the four lists,
// unplugging, removal, the disconnection of a parameter and the drawing of
// connections between object cells.
#include "object/connex.h"

#include <algorithm>
#include <exception>
#include <new>

#include "base/box.h"
#include "base/print.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "platform/box.h"
#include "object/tree_links.h"

bool c_connex::trace = false;
INT32 (*connex_frame_current)() = nullptr;
void (*connex_draw_line)(const FLOAT32 line[6]) = nullptr;

namespace {

// The line drawn last: destination point, then source point.
FLOAT32 connex_line[6];

// Removes the first occurrence; false when absent or no list.
bool remove_first(std::vector<c_connex*>* list, c_connex* element)
{
    // A missing list counts as "not found", so callers can pass a list pointer that was never
    // allocated.
    if (list == nullptr)
        return false;
    auto found = std::find(list->begin(), list->end(), element);
    if (found == list->end())
        return false;
    // One occurrence goes and the order of the rest stays. The erase invalidates iterators into
    // the list, which is why remove_all walks a copy.
    list->erase(found);
    return true;
}

// Gives the address of the list pointer rather than the list itself, so that ptr_list_add can
// allocate the vector and store it back in the parameter's block.
std::vector<c_connex*>** own_list_of(c_connex* connex)
{
    c_param_more* more = connex->param ? connex->param->get_more() : nullptr;
    if (more == nullptr)
        return nullptr;
    return connex->to_param ? &more->outs : &more->ins;
}

std::vector<c_connex*>* header_list(c_obj_ui* obj, bool ins)
{
    c_param* header = obj ? obj->get_param_header() : nullptr;
    // The block is read directly here: an object with no header parameter or no block simply has
    // no list to search.
    if (header == nullptr || header->more == nullptr)
        return nullptr;
    return ins ? header->more->ins : header->more->outs;
}

// The unplug used by the owners of a list who have emptied it already
// (an object's destructor and unplug_all, a parameter's extra block):
// entries missing from the emptied list are expected, so nothing is
// reported.
void release_quiet(c_connex* connex)
{
    if (connex == nullptr)
        return;
    if (c_connex::trace)
        print_verbose("%s()", "c_connex::unplug");
    // The same four lists as in c_connex::unplug are searched, but through remove_first, which
    // stays silent on a miss. A list added to one of the two functions must be added to the other,
    // or a deleted connection would stay listed.
    remove_first(&c_connex::get_all(), connex);
    remove_first(header_list(connex->get_src_obj(), true), connex);
    remove_first(header_list(connex->get_dst_obj(), false), connex);
    if (connex->param && connex->param->more)
        remove_first(connex->to_param ? connex->param->more->outs : connex->param->more->ins, connex);
    // The trax is kept aside because connex is gone after the delete, and the flags are refreshed
    // last so that they no longer count this connection.
    c_obj_ui* trax = connex->trax;
    delete connex;
    // The trax's header may mirror the parameter just released (a trax that
    // is itself being destroyed only runs the base object's no-op).
    if (trax)
        trax->param_update_flags();
}

c_obj_ui* connex_obj(const c_connex* connex)
{
    return connex ? connex->obj : nullptr;
}

// The parameter layer reaches the connections through these two hooks.
struct connex_hooks {
    connex_hooks()
    {
        param_connex_release = release_quiet;
        param_connex_get_obj = connex_obj;
    }
};
// Nothing reads this object. Its constructor runs during static initialisation and plugs the two
// hooks, so it must stay although it looks unused.
const connex_hooks install_hooks;

}  // namespace

// ---------------------------------------------------------------- lists

INT32 ptr_list_add(c_connex* element, std::vector<c_connex*>** list)
{
    if (list == nullptr)
        return 0;
    // The vector is made with the first element. The nothrow form gives null instead of throwing,
    // hence the second test before push_back.
    if (*list == nullptr)
        *list = new (std::nothrow) std::vector<c_connex*>;
    if (*list)
        (*list)->push_back(element);
    return 0;
}

void ptr_list_remove(std::vector<c_connex*>* list, c_connex* element)
{
    if (list == nullptr)
        return;
    if (!remove_first(list, element))
        print_error("can't remove non found element");
}

std::vector<c_connex*>& c_connex::get_all()
{
    // A function static is built on the first call, so the list is ready even for a caller that
    // runs during static initialisation.
    static std::vector<c_connex*> all;
    return all;
}

// ---------------------------------------------------------------- record

c_connex::c_connex(c_obj_ui* a, c_param* p, c_obj_ui* b, c_param* q)
{
    // The presence of p alone picks the direction. connect(o, p, t, null) gives to_param 1, obj o,
    // trax t; connect(t, null, o, q) gives to_param 0, obj o, trax t. When p is given, q is
    // ignored.
    if (p) {
        to_param = 1;
        param = p;
        obj = a;
        trax = b;
    } else {
        to_param = 0;
        param = q;
        obj = b;
        trax = a;
    }
    // Plugging comes last because it reads to_param, trax, param and obj to find the lists.
    plug();
}

INT32 c_connex::connect(c_obj_ui* a, c_param* p, c_obj_ui* b, c_param* q)
{
    try {
        // The pointer isn't kept here: the lists filled by plug are what hold the connection until
        // remove, remove_all or the release hook deletes it.
        new c_connex(a, p, b, q);
    } catch (const std::exception& failure) {
        print_error_box("Can't allocate new connex because :\n%256s", failure.what());
        return 256;
    } catch (...) {
        print_error_box("Can't allocate new connex because :\n%256s", "Unknown exception");
        return 256;
    }
    return 0;
}

c_obj_ui* c_connex::get_src_obj() const
{
    // Out flows from the trax to the object, In from the object to the trax. The two getters
    // mirror each other, and the list handling relies on them.
    return to_param ? trax : obj;
}

c_obj_ui* c_connex::get_dst_obj() const
{
    return to_param ? obj : trax;
}

c_param* c_connex::get_src() const
{
    // The trax has no parameter of its own in the connection, so its header parameter stands for
    // it; null when there is no trax.
    if (to_param)
        return trax ? trax->get_param_header() : nullptr;
    return param;
}

c_param* c_connex::get_dst() const
{
    if (to_param)
        return param;
    return trax ? trax->get_param_header() : nullptr;
}

INT32 c_connex::plug()
{
    if (trace)
        print_verbose("%s()", "c_connex::plug");
    // The source registers the connection as an in and the destination as an out. unplug looks in
    // the header lists by the same sides, so both functions must change together.
    if (c_obj_ui* src = get_src_obj())
        src->add_in(this);
    if (c_obj_ui* dst = get_dst_obj())
        dst->add_out(this);
    if (std::vector<c_connex*>** own = own_list_of(this))
        ptr_list_add(this, own);
    get_all().push_back(this);
    return 0;
}

void c_connex::unplug()
{
    if (trace)
        print_verbose("%s()", "c_connex::unplug");
    // A miss is reported but doesn't stop the work: the remaining lists are still cleaned, so no
    // pointer to the connection stays behind in them.
    if (!remove_first(&get_all(), this))
        print_error("can't remove non found element");
    ptr_list_remove(header_list(get_src_obj(), true), this);
    ptr_list_remove(header_list(get_dst_obj(), false), this);
    // The side chosen here must match own_list_of: outs when the trax drives the parameter, ins
    // when the parameter feeds the trax.
    if (param && param->more)
        ptr_list_remove(to_param ? param->more->outs : param->more->ins, this);
    // The trax's header may mirror the parameter just unplugged.
    if (trax)
        trax->param_update_flags();
}

INT32 c_connex::remove(c_connex* connex)
{
    if (connex == nullptr) {
        print_error_box("Can't remove NULL connection");
        return -1;
    }
    // Unplugging must precede the delete, since the lists hold bare pointers.
    connex->unplug();
    delete connex;
    return 0;
}

void c_connex::remove_all(std::vector<c_connex*>* list)
{
    if (list == nullptr)
        return;
    // Unplugging shrinks the list: work on a copy, last first.
    std::vector<c_connex*> copy(list->rbegin(), list->rend());
    for (c_connex* connex : copy) {
        if (connex == nullptr) {
            print_error_box("Can't remove NULL connection");
            continue;
        }
        connex->unplug();
        delete connex;
    }
}

// ---------------------------------------------------------------- disconnect

void c_param::disconnect(c_param* p)
{
    if (p == nullptr) {
        print_debug("%s() called with a null pointer, returning", "c_param::disconnect");
        return;
    }
    c_param_more* more = p->more;
    if (more == nullptr)
        return;
    // One call clears one level: the parameter's outs if there are some, otherwise its ins,
    // otherwise the connections of the whole object. A parameter with both kinds needs two calls
    // to lose them.
    if (more->outs && !more->outs->empty()) {
        c_connex::remove_all(more->outs);
        return;
    }
    if (more->ins && !more->ins->empty()) {
        c_connex::remove_all(more->ins);
        return;
    }
    // Reached when the parameter has no connection of its own left; the request then widens to the
    // object that owns it.
    c_obj_ui* obj = obj_table_get(more->obj_id);
    if (obj == nullptr)
        return;
    // A trax loses its ins without a question. Another object asks first, and an answer other than
    // OK leaves its connections as they are.
    if (object_is_trax(obj)) {
        obj->unplug_all_ins();
        return;
    }
    const int answer = box_with_flags(nullptr, "Really disconnect all for this Obj ?", "Confirmation",
                                      BOX_OK_CANCEL | BOX_ICON_WARNING | BOX_TOPMOST | BOX_SETFOREGROUND,
                                      BOX_RESULT_CANCEL);
    if (answer == BOX_RESULT_OK)
        obj->unplug_all_outs();
}

// ---------------------------------------------------------------- drawing

void c_connex::draw_all()
{
    if (connex_frame_current == nullptr || connex_draw_line == nullptr)
        return;
    const INT32 frame = connex_frame_current();
    for (c_connex* connex : get_all()) {
        if (connex == nullptr)
            continue;
        c_obj_ui* dst = connex->get_dst_obj();
        c_obj_ui* src = connex->get_src_obj();
        // The positions are used only if both cells carry the current frame number; a cell last
        // drawn in frame 41 is skipped in frame 42, as its place may be stale.
        if (dst == nullptr || src == nullptr || dst->_cell.frame != frame || src->_cell.frame != frame)
            continue;
        for (int k = 0; k < 3; k++) {
            // Elements 0 to 2 hold the destination and 3 to 5 the source. The buffer is shared and
            // overwritten for the next connection, so a callback that needs the points later must
            // copy them.
            connex_line[k] = dst->_cell.pos[k];
            connex_line[3 + k] = src->_cell.pos[k];
        }
        connex_draw_line(connex_line);
    }
}
