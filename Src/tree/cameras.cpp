// c_cameras (cameras.h): slots, file names, load and save. View thread only.
#include "tree/cameras.h"

#include "base/fname_stack.h"
#include "base/print.h"
#include "files/env/app_helpers.h"
#include "files/file.h"
#include "object/factory.h"
#include "object/param.h"

// Stays null until camera_plug sets it, and c_cameras::draw does nothing until then.
void (*camera_gizmo_draw)(c_obj_ui* camera, INT32 index) = nullptr;
camera_services camera_service;

// Finds the camera class by its registered name, so the container handles cameras as plain
// c_obj_ui and does not depend on their header.
c_factory_base* camera_factory()
{
    return c_factory_base::get_factory_by_name("quorvelcam");
}

namespace {

// Writes the two digits of i six places before the end of a "..00.cam" name.
void put_digits(o_str& name, INT32 i)
{
    if (i < 0) {
        print_error("number negative in %s()", "strnum::make");
        return;
    }
    if (i >= 1000) {
        print_error("number too big in %s()", "strnum::make");
        return;
    }
    // A name too short to hold the digits and the extension is left unchanged, which keeps the
    // writes below inside the buffer.
    if (name.len < 6)
        return;
    // With i = 7, a name ending in 00.cam ends in 07.cam afterwards. The length never changes, so
    // the same name can be rewritten for one camera after another.
    name.data[name.len - 6] = static_cast<char>('0' + (i / 10) % 10);
    name.data[name.len - 5] = static_cast<char>('0' + i % 10);
    name.line_count = -1;
}

bool file_there(C_PCHAR name)
{
    return c_file::is_exist(name);
}

}  // namespace

c_factory_base* c_cameras::get_factory()
{
    static c_factory<c_cameras> factory("cameras", c_obj_ui::get_factory(), "Cameras", "cams", nullptr);
    return &factory;
}

c_cameras::c_cameras(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(nullptr, 0);
}

c_cameras::~c_cameras()
{
    delete_all();
}

void c_cameras::delete_all()
{
    for (INT32 i = lowest; i <= highest && i < get_nb(); i++) {
        c_obj_ui* cam = cams[static_cast<size_t>(i)];
        // The slot is emptied before the delete, so nothing that runs during the destruction can
        // find the dying camera in the array.
        cams[static_cast<size_t>(i)] = nullptr;
        delete cam;
    }
    // This is the empty range: lowest above highest, so loops do not run. With 8 slots it is 9 and
    // 0, and the first widen(3) brings both to 3.
    lowest = get_nb() + 1;
    highest = 0;
}

INT32 c_cameras::clear()
{
    delete_all();
    return get_nb() + 1;
}

// The cameras are deleted in every case, even when the size stays the same. Only an empty array
// can be given a size; a different size for a filled one is reported and the old size kept.
void c_cameras::set_nb(INT32 n)
{
    delete_all();
    if (get_nb() == n)
        return;
    if (get_nb() != 0) {
        print_error("%s() set_nb should not be called this way for now", "c_obj_ui_array_pt<class c_quorvelcam>::set_nb");
        return;
    }
    cams.assign(static_cast<size_t>(n > 0 ? n : 0), nullptr);
    lowest = get_nb() + 1;
    highest = 0;
}

// Only looks, and gives null for an empty slot or an index out of range. Use get to have the
// camera made on demand.
c_obj_ui* c_cameras::find(INT32 index) const
{
    return index >= 0 && index < get_nb() ? cams[static_cast<size_t>(index)] : nullptr;
}

void c_cameras::widen(INT32 index)
{
    if (index < lowest)
        lowest = index;
    if (index > highest)
        highest = index;
}

c_obj_ui* c_cameras::make_camera(C_PCHAR function_name)
{
    c_factory_base* factory = camera_factory();
    if (factory == nullptr)
        return nullptr;
    c_obj_ui* cam = factory->create_obj();
    if (cam == nullptr) {
        print_error("%s() can't allocate object", function_name);
        return nullptr;
    }
    cam->place_under(this);
    return cam;
}

c_obj_ui* c_cameras::get(INT32 index)
{
    if (index < 0 || index >= get_nb()) {
        box_error("Index out of range, can't get camera %d", index);
        return nullptr;
    }
    // A reference to the slot, so the new camera is stored in the array itself. If making it
    // fails, the slot stays null, the range is not widened and a later call tries again.
    c_obj_ui*& slot = cams[static_cast<size_t>(index)];
    if (slot == nullptr) {
        slot = make_camera("c_obj_ui::obj_new");
        if (slot)
            widen(index);
    }
    return slot;
}

void c_cameras::draw()
{
    if (camera_gizmo_draw == nullptr)
        return;
    // The range can have gaps: with cameras in slots 1 and 5, slots 2 to 4 are visited but empty,
    // hence the test.
    for (INT32 i = lowest; i <= highest && i < get_nb(); i++)
        if (cams[static_cast<size_t>(i)])
            camera_gizmo_draw(cams[static_cast<size_t>(i)], i);
}

void c_cameras::camera_file_name(o_str& out, C_PCHAR container_name, INT32 i)
{
    out.set(container_name ? container_name : "");
    out.set_ext("cam");
    if (i == 0)
        return;
    out.set_ext("00.cam");
    put_digits(out, i);
}

INT32 c_cameras::load_do_after(C_PCHAR fname)
{
    // The name lives on the file name stack until the pop at the end, so the loop leaves by break
    // or continue and never by return.
    o_str* name = fname_stack_push(fname);
    name->set_ext("cam");
    // Runs at least once, so a container without slots reaches the range error below instead of
    // ending silently.
    for (INT32 i = 0; i < (get_nb() > 0 ? get_nb() : 1); i++) {
        if (i == 1)
            name->set_ext("00.cam");
        if (i >= 1)
            put_digits(*name, i);
        if (i >= get_nb()) {
            box_error("Index out of range, can't get camera %d", i);
            break;
        }
        c_obj_ui*& slot = cams[static_cast<size_t>(i)];
        if (file_there(name->c_str())) {
            if (slot == nullptr)
                slot = make_camera("c_obj_ui::obj_get");
            if (slot == nullptr)
                continue;
            // Anything but 0 is a failure. The camera is deleted and its slot emptied, and loading
            // goes on with the next file.
            if (slot->load_from_existing_file(name->c_str()) != 0) {
                ::print_error("Error loading %s, deleting object", name->c_str());
                delete slot;
                slot = nullptr;
                continue;
            }
            widen(i);
            if (i >= 1) {
                o_str pure;
                pure.set_fname_pure(name);
                o_str empty;
                obj_set_file(slot, &empty, &pure);
            }
        } else if (slot) {
            // A camera without a file is not deleted, so pointers to it stay valid across a load.
            slot->param_set_to_ina();
        }
    }
    fname_stack_pop();
    return 0;
}

INT32 c_cameras::save_do_after(C_PCHAR fname)
{
    o_str* name = fname_stack_push(fname);
    // Only the cameras present are written: the files of the other slots
    // stay, and a later load makes those cameras again.
    name->set_ext("cam");
    if (get_nb() >= 1 && cams[0])
        cams[0]->save_to_this_file(name->c_str());
    name->set_ext("00.cam");
    for (INT32 i = 1; i < get_nb(); i++) {
        c_obj_ui* cam = cams[static_cast<size_t>(i)];
        if (cam == nullptr)
            continue;
        // Both digits are rewritten for each camera saved, so skipped slots leave nothing behind
        // in the name.
        put_digits(*name, i);
        cam->save_to_this_file(name->c_str());
    }
    fname_stack_pop();
    return 0;
}
