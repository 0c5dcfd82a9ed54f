// The Vicon motion-capture client module: its factory and parameter table (13 rows, then four
// subject groups of 35). View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

// One list, expanded twice: once for the static definitions and once for the member addresses in
// param_bind, so a row added or moved here changes both together. Order is the contract, because
// the two expansions are matched by position only. Subject groups start at index 13 + 35 * g,
// counted from 0: Subject_01 at 13, Subject_02 at 48, Subject_03 at 83, Subject_04 at 118, which
// makes 153 rows. The last row ends with a backslash, so the empty line after it belongs to the
// macro and must stay empty.
#define VICON_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&host, Reference, "hostname", 0, 0, 0, 0, nullptr, 0) \
    ROW(&open_trig, Bool, "open_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&stop_trig, Bool, "stop_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&opened, Bool, "opened", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&subject_count, Int32, "subject_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Info...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&version, String, "version", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&frame_count, Int32, "frame_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&frame_rate, Fp32, "frame_rate", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&latency, Fp32, "latency", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&translation_out_in_meter, Bool, "translation_out_in_meter", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Subject_01...", 34, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[0].name, String, "subject_01_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[0].root_name, String, "subject_01_root_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[0].segment_nb, Int32, "subject_01_segment_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].segment_name, String, "subject_01_segment_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[0].marker_nb, Int32, "subject_01_marker_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].tra[0], Fp32, "subject_01_tra_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].tra[1], Fp32, "subject_01_tra_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].tra[2], Fp32, "subject_01_tra_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].sca[0], Fp32, "subject_01_sca_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].sca[1], Fp32, "subject_01_sca_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].sca[2], Fp32, "subject_01_sca_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].sca_factor, Fp32, "subject_01_sca_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[0].pos[0], Fp32, "subject_01_pos_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].pos[1], Fp32, "subject_01_pos_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].pos[2], Fp32, "subject_01_pos_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].pos_occluded, Bool, "subject_01_pos_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Rot...", 17, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[0].rot[0], Fp32, "subject_01_rot_01", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[1], Fp32, "subject_01_rot_02", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[2], Fp32, "subject_01_rot_03", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[3], Fp32, "subject_01_rot_04", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[4], Fp32, "subject_01_rot_05", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[5], Fp32, "subject_01_rot_06", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[6], Fp32, "subject_01_rot_07", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[7], Fp32, "subject_01_rot_08", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot[8], Fp32, "subject_01_rot_09", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].quat[0], Fp32, "subject_01_rot_quat_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].quat[1], Fp32, "subject_01_rot_quat_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].quat[2], Fp32, "subject_01_rot_quat_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].quat[3], Fp32, "subject_01_rot_quat_w", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].euler[0], Fp32, "subject_01_rot_euler_xyz_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].euler[1], Fp32, "subject_01_rot_euler_xyz_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].euler[2], Fp32, "subject_01_rot_euler_xyz_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[0].rot_occluded, Bool, "subject_01_rot_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Subject_02...", 34, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[1].name, String, "subject_02_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[1].root_name, String, "subject_02_root_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[1].segment_nb, Int32, "subject_02_segment_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].segment_name, String, "subject_02_segment_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[1].marker_nb, Int32, "subject_02_marker_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].tra[0], Fp32, "subject_02_tra_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].tra[1], Fp32, "subject_02_tra_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].tra[2], Fp32, "subject_02_tra_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].sca[0], Fp32, "subject_02_sca_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].sca[1], Fp32, "subject_02_sca_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].sca[2], Fp32, "subject_02_sca_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].sca_factor, Fp32, "subject_02_sca_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[1].pos[0], Fp32, "subject_02_pos_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].pos[1], Fp32, "subject_02_pos_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].pos[2], Fp32, "subject_02_pos_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].pos_occluded, Bool, "subject_02_pos_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Rot...", 17, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[1].rot[0], Fp32, "subject_02_rot_01", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[1], Fp32, "subject_02_rot_02", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[2], Fp32, "subject_02_rot_03", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[3], Fp32, "subject_02_rot_04", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[4], Fp32, "subject_02_rot_05", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[5], Fp32, "subject_02_rot_06", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[6], Fp32, "subject_02_rot_07", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[7], Fp32, "subject_02_rot_08", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot[8], Fp32, "subject_02_rot_09", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].quat[0], Fp32, "subject_02_rot_quat_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].quat[1], Fp32, "subject_02_rot_quat_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].quat[2], Fp32, "subject_02_rot_quat_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].quat[3], Fp32, "subject_02_rot_quat_w", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].euler[0], Fp32, "subject_02_rot_euler_xyz_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].euler[1], Fp32, "subject_02_rot_euler_xyz_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].euler[2], Fp32, "subject_02_rot_euler_xyz_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[1].rot_occluded, Bool, "subject_02_rot_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Subject_03...", 34, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[2].name, String, "subject_03_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[2].root_name, String, "subject_03_root_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[2].segment_nb, Int32, "subject_03_segment_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].segment_name, String, "subject_03_segment_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[2].marker_nb, Int32, "subject_03_marker_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].tra[0], Fp32, "subject_03_tra_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].tra[1], Fp32, "subject_03_tra_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].tra[2], Fp32, "subject_03_tra_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].sca[0], Fp32, "subject_03_sca_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].sca[1], Fp32, "subject_03_sca_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].sca[2], Fp32, "subject_03_sca_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].sca_factor, Fp32, "subject_03_sca_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[2].pos[0], Fp32, "subject_03_pos_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].pos[1], Fp32, "subject_03_pos_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].pos[2], Fp32, "subject_03_pos_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].pos_occluded, Bool, "subject_03_pos_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Rot...", 17, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[2].rot[0], Fp32, "subject_03_rot_01", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[1], Fp32, "subject_03_rot_02", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[2], Fp32, "subject_03_rot_03", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[3], Fp32, "subject_03_rot_04", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[4], Fp32, "subject_03_rot_05", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[5], Fp32, "subject_03_rot_06", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[6], Fp32, "subject_03_rot_07", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[7], Fp32, "subject_03_rot_08", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot[8], Fp32, "subject_03_rot_09", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].quat[0], Fp32, "subject_03_rot_quat_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].quat[1], Fp32, "subject_03_rot_quat_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].quat[2], Fp32, "subject_03_rot_quat_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].quat[3], Fp32, "subject_03_rot_quat_w", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].euler[0], Fp32, "subject_03_rot_euler_xyz_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].euler[1], Fp32, "subject_03_rot_euler_xyz_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].euler[2], Fp32, "subject_03_rot_euler_xyz_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[2].rot_occluded, Bool, "subject_03_rot_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Subject_04...", 34, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[3].name, String, "subject_04_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[3].root_name, String, "subject_04_root_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[3].segment_nb, Int32, "subject_04_segment_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].segment_name, String, "subject_04_segment_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&subjects[3].marker_nb, Int32, "subject_04_marker_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].tra[0], Fp32, "subject_04_tra_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].tra[1], Fp32, "subject_04_tra_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].tra[2], Fp32, "subject_04_tra_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].sca[0], Fp32, "subject_04_sca_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].sca[1], Fp32, "subject_04_sca_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].sca[2], Fp32, "subject_04_sca_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].sca_factor, Fp32, "subject_04_sca_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&subjects[3].pos[0], Fp32, "subject_04_pos_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].pos[1], Fp32, "subject_04_pos_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].pos[2], Fp32, "subject_04_pos_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].pos_occluded, Bool, "subject_04_pos_occluded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Rot...", 17, 0, 0, 0, nullptr, KEPT) \
    ROW(&subjects[3].rot[0], Fp32, "subject_04_rot_01", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[1], Fp32, "subject_04_rot_02", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[2], Fp32, "subject_04_rot_03", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[3], Fp32, "subject_04_rot_04", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[4], Fp32, "subject_04_rot_05", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[5], Fp32, "subject_04_rot_06", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[6], Fp32, "subject_04_rot_07", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[7], Fp32, "subject_04_rot_08", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot[8], Fp32, "subject_04_rot_09", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].quat[0], Fp32, "subject_04_rot_quat_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].quat[1], Fp32, "subject_04_rot_quat_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].quat[2], Fp32, "subject_04_rot_quat_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].quat[3], Fp32, "subject_04_rot_quat_w", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].euler[0], Fp32, "subject_04_rot_euler_xyz_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].euler[1], Fp32, "subject_04_rot_euler_xyz_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].euler[2], Fp32, "subject_04_rot_euler_xyz_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&subjects[3].rot_occluded, Bool, "subject_04_rot_occluded", 0, 0, 0, 1, nullptr, LOCKED) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const vicon_factory = c_bdd_vicon::get_factory();
// Shared by each c_bdd_vicon that is built. This expansion stands outside the class, where
// &_active or &subjects[0].name mean nothing, so BDD_ROW_DEF has to leave the first column unused
// and keep the description only. On a group row the first number is the count of rows it covers,
// nested ones included: a subject has 5 identity rows, 7 for tra and sca, 4 for pos, the "Rot..."
// row and its 17, which gives 34. Adding a row inside a group means raising that number, and for a
// rotation row both the 17 and the 34.
const c_param_def vicon_rows[] = {VICON_ROWS(BDD_ROW_DEF)};
// ROW_NB is declared with the class, away from the list, and is the length handed to both
// param_init_with and bind. If the two drifted apart, those calls would be told a wrong length and
// could run past the table or leave its last rows out. The build stops here instead. The check
// covers the total only: a wrong group count, or two rows swapped, passes it.
static_assert(std::size(vicon_rows) == c_bdd_vicon::ROW_NB, "one row per parameter");

}  // namespace

// Stays outside the unnamed namespace because the class is known beyond this file:
// hardware_module_factories() puts the same factory in its list. The "bdd_vicon" strings are
// identifiers and "Vicon" is the readable label, so the label can be reworded without touching the
// identifiers. The last argument is a small attribute text of its own, which is why its quotes are
// escaped.
BDD_CATALOGUE_FACTORY(c_bdd_vicon, c_bdd, "bdd_vicon", "Vicon", "bdd_vicon", "sub_menu = \"Special\";")

c_bdd_vicon::c_bdd_vicon(c_factory_base* factory) : c_bdd(factory)
{
    // The base class is built first with the factory, then the parameters are set up from the
    // static table. The table is passed as a plain pointer, which carries no length, so ROW_NB
    // must be its exact size; the static_assert above guarantees that. No member address goes in
    // here: tying rows to this object's members is left to param_bind.
    param_init_with(vicon_rows, ROW_NB);
}

// Ties each parameter to the member of this very object that holds its value. The table is common
// to all the modules of the class, but the addresses differ from one object to the next, so they
// are worked out here on each call. Unlike the watchdog or web modules, this one makes no name or
// layer attachment first, since its table opens directly with "active" and has no name row.
void c_bdd_vicon::param_bind()
{
    // Without a parameter array there is nothing to bind to, so the call does nothing and may be
    // made again later. The test has to come before bind, which is given this module and would
    // have no parameters to work on.
    if (_params.data == nullptr)
        return;
    // Same list, now expanded inside a member function, so the first column resolves to this
    // object's members. Entry i belongs to row i of vicon_rows: entry 13 is the null of the
    // "Subject_01..." group row, entry 14 is &subjects[0].name, entry 30 is the null of its
    // "Rot..." row and entry 31 is &subjects[0].rot[0]. Group rows hold no value, but their null
    // must stay in the array, or each later parameter would be tied to its neighbour's member.
    void* const values[] = {VICON_ROWS(BDD_ROW_VALUE)};
    // The array is local and ends with this function; what lasts is the members its pointers refer
    // to, which live as long as the module. The types are lost in the void pointers, so a row's
    // type column must agree with its member: an Fp32 row over an INT32 member would compile and
    // show nonsense.
    bdd_rows::bind(this, values, ROW_NB);
}

// The body frees nothing by hand. The strings and numbers the rows point at are members, so they
// go after this body has run, and the table itself is static and outlives the module for as long
// as the program runs.
c_bdd_vicon::~c_bdd_vicon()
{
    // Marks the link as down before the members are destroyed.
    connected = false;
}
