#pragma once
// Two minimal object classes showing the least an object class of the tree
// needs: a class factory and a constructor. No parameters beyond the header
// every object has, no behaviour. View thread only.
#include "object/obj_ui.h"

// "exemple de titi": empty label and file extension.
class c_titi : public c_obj_ui {
public:
    explicit c_titi(c_factory_base* factory = get_factory());
    ~c_titi() override;
    static c_factory_base* get_factory();
};

// "exemple de toto": label "toto_ext", file extension "toto_filter".
class c_toto : public c_obj_ui {
public:
    explicit c_toto(c_factory_base* factory = get_factory());
    ~c_toto() override;
    static c_factory_base* get_factory();
};

// Builds both factories (the program start calls it).
void example_objects_plug();
// Prints the factory registry by class name.
void example_factory_list();
