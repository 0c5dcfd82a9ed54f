#pragma once
// c_bdd_curve_edit: the curve editors, registered by number 1 to 128; the
// last one updated is the current curve editor, which the layer attribute
// stack saves. Each editor holds its control keys in creation order; a
// missing editor or key reads 0. View thread only.
#include <memory>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/curve/control_key.h"

class c_bdd_curve_edit : public c_bdd {
public:
    static constexpr INT32 NUMBER_NB = 128;

    explicit c_bdd_curve_edit(c_factory_base* factory = get_factory());
    ~c_bdd_curve_edit() override;
    // Registry name "bdd_curve_edit", label "Curve Edit", extension
    // "curve_edit".
    static c_factory_base* get_factory();
    // Becomes cur.
    void update() override;

    // Registers the editor under number 1 .. 128 (false outside).
    bool set_number(INT32 n);
    // The editor of number 1 .. 128; null outside or when none is.
    static c_bdd_curve_edit* get(INT32 n);
    // The current key's value of editor n; 0 without editor.
    static FLOAT32 get_key_cur_value(INT32 n);

    // Appends a new key; gives it.
    c_control_key* new_control_key();

    std::vector<std::unique_ptr<c_control_key>> keys;  // in creation order
    INT32 number = 0;
    FLOAT32 key_cur_value = 0;

    static c_bdd_curve_edit* numbers[NUMBER_NB];
    static c_bdd_curve_edit* cur;
};
