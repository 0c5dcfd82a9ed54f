// Depth of an object's update and draw inside itself and the frame's budget
// of nested entries (obj_nesting.h); the script's depth scope of obj_ui.h.
#include "object/obj_nesting.h"

#include <string>

#include "base/print.h"
#include "object/obj_ui.h"

namespace {

UINT32 nested_taken = 0;

enum class nest_answer { enter, too_deep, spent };

// Whether one more update or draw of the object may enter now, given the
// depth it may reach; a nested one takes one of the frame's entries.
nest_answer nest_check(c_obj_ui* obj, UINT32 depth_bound)
{
    if (obj->_script_depth >= depth_bound)
        return nest_answer::too_deep;
    if (obj->_script_depth == 0)
        return nest_answer::enter;
    if (nested_taken >= NESTED_PER_FRAME_MAX) {
        // Said at each refusal; the print layer counts the repeats.
        print_error("%s() the frame's %u draws and updates nested inside their own are spent at %s %s: "
                    "the others are refused until the next frame",
                    "c_obj_nesting::enter", static_cast<unsigned>(NESTED_PER_FRAME_MAX), obj->get_label(),
                    obj->make_info_str());
        return nest_answer::spent;
    }
    ++nested_taken;
    return nest_answer::enter;
}

// The outermost draw and SCRIPT_DEPTH_MAX inside it.
constexpr UINT32 OWN_DEPTH_BOUND = c_obj_ui::SCRIPT_DEPTH_MAX + 1;

// Off the view thread (a script hook a worker runs: a flock's contact
// function in a parallel pass) no object is updated or drawn: its draw
// would call GL where no context is current, and its counts are the view
// thread's. One line and true there; false on the view thread.
bool refused_off_view_thread(c_obj_ui* obj, C_PCHAR function)
{
    if (c_obj_ui::on_tree_thread())
        return false;
    print_error("%s() %s %s is not updated nor drawn off the view thread (a hook run by a worker thread): refused",
                function, obj->get_label(), obj->make_info_str());
    return true;
}

// Whether the object is found again through its id (it has a table slot):
// only such an object is counted, its count given back once the scope ends
// while it lives. One without a slot (the table was full) enters uncounted.
bool found_by_id(const c_obj_ui* obj)
{
    return obj_table_get_id(obj->_id) == obj;
}

}  // namespace

void obj_nesting_frame_begin()
{
    nested_taken = 0;
}

UINT32 obj_nesting_taken()
{
    return nested_taken;
}

c_obj_nesting::c_obj_nesting(c_obj_ui* obj, C_PCHAR function, C_PCHAR action)
{
    // A retired object (deleted inside a step that is still running) is
    // neither updated nor drawn, and says nothing.
    if (obj == nullptr || obj->_retired || refused_off_view_thread(obj, function))
        return;
    switch (nest_check(obj, OWN_DEPTH_BOUND)) {
    case nest_answer::enter:
        entered_ = true;
        if (found_by_id(obj)) {
            id_ = obj->_id;
            ++obj->_script_depth;
        }
        break;
    case nest_answer::too_deep:
        print_error("%s() %s %s is %s inside its own drawing or update %u deep: refused", function,
                    obj->get_label(), obj->make_info_str(), action,
                    static_cast<unsigned>(c_obj_ui::SCRIPT_DEPTH_MAX));
        break;
    case nest_answer::spent: break;
    }
}

c_obj_nesting::~c_obj_nesting()
{
    // Nothing to count back on an object destroyed inside the scope.
    if (c_obj_ui* obj = obj_table_get_id(id_))
        --obj->_script_depth;
}

c_obj_script_depth::c_obj_script_depth(c_obj_ui* obj)
{
    if (obj == nullptr || obj->_retired)
        return;
    if (refused_off_view_thread(obj, "c_obj_ui::update")) {
        off_thread_ = true;
        return;
    }
    asked_id_ = obj->_id;
    if (obj->_depth_own) {
        // Its own update and draw count it; a nested one is charged there.
        entered_ = obj->_script_depth < OWN_DEPTH_BOUND;
        return;
    }
    switch (nest_check(obj, obj->_script_depth_max)) {
    case nest_answer::enter:
        entered_ = true;
        if (found_by_id(obj)) {
            counted_id_ = obj->_id;
            ++obj->_script_depth;
        }
        break;
    case nest_answer::too_deep: break;
    case nest_answer::spent: spent_ = true; break;
    }
}

bool c_obj_script_depth::entered_or_say(C_PCHAR function, C_PCHAR action, const c_obj_ui* within) const
{
    if (entered_)
        return true;
    const c_obj_ui* asked = obj_table_get_id(asked_id_);
    if (asked == nullptr || off_thread_)
        return false;
    // The object's words are taken first: both share make_info_str's text.
    const std::string object = asked->make_info_str();
    if (within)
        print_error("%s() can't %s %s %s of %s %s inside its own update or draw: refused", function, action,
                    asked->get_label(), object.c_str(), within->get_label(), within->make_info_str());
    else
        print_error("%s() can't %s %s %s inside its own update or draw: refused", function, action,
                    asked->get_label(), object.c_str());
    return false;
}

c_obj_script_depth::~c_obj_script_depth()
{
    // Nothing to count back on an object destroyed inside the scope.
    if (c_obj_ui* counted = obj_table_get_id(counted_id_))
        --counted->_script_depth;
}
