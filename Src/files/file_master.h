#pragma once
// The file master: the object of the tree whose two parameters are the file
// layer's process-wide switches use_filesystem and file_fast (files/file.h).
// Constructing it writes the initial values (off) into the switches; loading
// its file sets the saved ones.
#include "object/obj_ui.h"

class c_file_master : public c_obj_ui {
public:
    explicit c_file_master(c_factory_base* factory = get_factory());
    ~c_file_master() override;
    // Registry name "file_master", label "File Master", extension "file_master".
    static c_factory_base* get_factory();

    // Parameter 1 is use_filesystem, parameter 2 file_fast.
    void param_bind() override;

    // The one instance: set by the preferences when they create the masters,
    // null before and once it ends.
    static c_file_master* instance;
};
