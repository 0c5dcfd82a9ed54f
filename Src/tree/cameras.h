#pragma once
// c_cameras: a fixed number of numbered view cameras, each made the first
// time it is asked for (through the view camera's class factory
// "quorvelcam"; without that class the slots stay empty). Each layers group
// owns one, "Local Cameras", of 16 slots. Camera 0 is stored under the
// container's base name with the extension "cam", camera i (1 ..) under the
// base name, ".", two digits and ".cam". View thread only.
#include <vector>

#include "object/obj_ui.h"

class c_cameras : public c_obj_ui {
public:
    explicit c_cameras(c_factory_base* factory = get_factory());
    ~c_cameras() override;
    // Registry name "cameras", label "Cameras", extension "cams".
    static c_factory_base* get_factory();

    void update() override {}
    // The gizmo of every camera in the used range (camera_gizmo_draw).
    void draw() override;
    void param_attach() override {}
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;

    // The camera of an index, made when the slot is empty; outside 0 ..
    // slot count - 1 the error box "Index out of range, can't get camera %d"
    // and null (also null when the camera class is not registered).
    c_obj_ui* get(INT32 index);
    // Deletes every camera; a container without slots gets n empty slots;
    // another count than its own is refused with an error line.
    void set_nb(INT32 n);
    // Deletes every camera; gives slot count + 1.
    INT32 clear();
    INT32 get_nb() const { return static_cast<INT32>(cams.size()); }
    // The camera of a slot without making it (null outside the slots).
    c_obj_ui* find(INT32 index) const;

    // The file names of camera 0 and of camera i for a container name.
    static void camera_file_name(o_str& out, C_PCHAR container_name, INT32 i);

    std::vector<c_obj_ui*> cams;
    // Used range; empty when lowest > highest (lowest = count + 1, highest = 0).
    INT32 lowest = 1;
    INT32 highest = 0;

private:
    c_obj_ui* make_camera(C_PCHAR function_name);
    void widen(INT32 index);
    void delete_all();
};

// The gizmo drawing of a camera at its slot; set by the camera class (null:
// nothing is drawn).
extern void (*camera_gizmo_draw)(c_obj_ui* camera, INT32 index);

// What the tree asks of the view camera class; set by that class when it
// exists. While an entry is null: no current camera, no update, no switch,
// the grid not asked for.
struct camera_services {
    // The current view camera (null when none), and setting it (null clears).
    c_obj_ui* (*current)() = nullptr;
    void (*set_current)(c_obj_ui* camera) = nullptr;
    // The camera's update for the pass (it becomes current).
    void (*update)(c_obj_ui* camera, INT32 view_type) = nullptr;
    // Makes a camera current again (matrices loaded).
    void (*switch_to)(c_obj_ui* camera) = nullptr;
    // Its axe_visible row.
    bool (*axe_visible)(c_obj_ui* camera) = nullptr;
};
extern camera_services camera_service;
// The view camera factory (registry name "quorvelcam"), or null.
c_factory_base* camera_factory();
