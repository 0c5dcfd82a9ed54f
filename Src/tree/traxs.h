#pragma once
// Traxs as the object model sees them: a trax (c_trax) is an object that
// produces a value over time and takes one in; a traxs group (c_traxs)
// holds a fixed number of traxs, made on first use and numbered from 01.
// Connections (object/connex.h) join a trax and a parameter.
//
// Trax naming: a trax's header parameter is named with the first three
// characters of its group's name, "T", its number (index + 1) as two digits,
// two spaces, "None" and two spaces ("GloT03  None  " for the third trax of
// "Global Traxs"); the parameter file writes its references from that name.
//
// Also the process-wide pointers through which the parameter-file reader
// resolves trax references: the application object and its global traxs
// group ("G"), the layers group being loaded ("L") and the module being
// loaded ("M"), and the current module. View thread only.
#include <vector>

#include "object/obj_ui.h"

class c_trax : public c_obj_ui {
public:
    explicit c_trax(c_factory_base* factory = get_factory());
    ~c_trax() override;
    // Registry name "trax", label "Trax", file extension "trax".
    static c_factory_base* get_factory();
    void param_bind() override;

    FLOAT32 _output = 0;  // the value the trax produces
    FLOAT32 _input = 0;   // the value fed into it
};

class c_traxs : public c_obj_ui {
public:
    // A group named "Global Traxs", "Local Traxs" or "Module Traxs" of
    // `count` traxs.
    explicit c_traxs(C_PCHAR name = "Global Traxs", INT32 count = TRAXS_COUNT_DEFAULT,
                     c_factory_base* factory = get_factory());
    ~c_traxs() override;
    // Registry name "traxs", label "Traxs", file extension "traxs".
    static c_factory_base* get_factory();

    static constexpr INT32 TRAXS_COUNT_DEFAULT = 32;

    // The trax at index i, made (and named) on first use; i < 0 or not below
    // the count: box_error "Index out of range, can't get trax %d" and null.
    c_trax* get(INT32 i);
    INT32 get_nb() const { return static_cast<INT32>(_trax_ids.size()); }
    // The trax at index i when it was made, else null (no message).
    c_trax* find(INT32 i) const;
    // Unplugs every connection of the group's traxs.
    void unplug_all();

    // Writes the name of trax i into out: group prefix, "T", number, "  None  ".
    void make_trax_name(o_str& out, INT32 i) const;

private:
    std::vector<UINT32> _trax_ids;  // object ids; 0 until made
};

// The application object (null until it exists) and its global traxs group
// (null until made). Set by the application object.
extern c_obj_ui* traxs_app_object;
extern c_traxs* traxs_global;

// The layers group and the module being loaded (null outside their loads),
// and how their traxs groups are reached (null while the module tree has not
// set them: the groups are then absent).
extern c_obj_ui* layers_being_loaded;
extern c_obj_ui* module_being_loaded;
extern c_traxs* (*layers_get_traxs)(c_obj_ui* layers);
extern c_traxs* (*module_get_traxs)(c_obj_ui* module);

// The module being loaded, saved or edited (null when none); set_fname only
// tests whether it is set.
extern c_obj_ui* module_current;

// True for a live object whose factory is the trax factory.
bool is_trax(const c_obj_ui* obj);
