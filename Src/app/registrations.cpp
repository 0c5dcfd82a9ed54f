// Registrations and process-wide values set up before main.
#include "app/registrations.h"

#include <locale>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "app/program_info.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "device/mediapipe.h"
#include "device/neat.h"
#include "net/midi.h"
#include "files/pref/gol_ui.h"
#include "files/pref/pref.h"
#include "files/pref/pref_start.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_value.h"
#include "object/root.h"
#include "ui/dadozidi.h"

wchar_t locale_decimal_separator = L'.';
wchar_t locale_negative_sign = L'-';
FLOAT32 overlay_char_width = 6;
FLOAT32 overlay_char_height = 12;
UINT32 key_modifiers_previous = 0;
o_str mouse_move_label("Rot");

namespace {

struct named_store {
    std::mutex lock;
    std::unordered_map<std::string, double> values;
};

named_store& store()
{
    static named_store s;
    return s;
}

// The factories built before main, each under its super factory.
typedef c_factory_base* (*factory_fn)();
const factory_fn FACTORIES[] = {
    &c_node_ui::get_factory,  &c_root::get_factory,       &c_bdd_datagrid::get_factory,
    &c_info::get_factory,     &c_mediapipe::get_factory,  &c_midi::get_factory,  &c_gol_ui::get_factory,
    &c_pref_start::get_factory, &c_dadozidi::get_factory, &c_obj_value::get_factory,
    &c_pref::get_factory,     &c_bind_abstract::get_factory, &c_bind::get_factory,  &c_neat::get_factory,
};
constexpr INT32 FACTORY_NB = (INT32)(sizeof FACTORIES / sizeof FACTORIES[0]);
C_PCHAR factory_names[FACTORY_NB] = {};

bool done = false;

struct registrar {
    registrar()
    {
        for (INT32 i = 0; i < FACTORY_NB; i++) {
            c_factory_base* factory = FACTORIES[i]();
            factory_names[i] = factory ? factory->class_name.c_str() : "";
        }
        locale_separators_read();
        done = true;
    }
};
const registrar registrations;

}  // namespace

void named_value_set(C_PCHAR name, double value)
{
    if (name == nullptr)
        return;
    named_store& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.values[name] = value;
}

bool named_value_get(C_PCHAR name, double& value)
{
    if (name == nullptr)
        return false;
    named_store& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    auto found = s.values.find(name);
    if (found == s.values.end())
        return false;
    value = found->second;
    return true;
}

INT32 named_value_count()
{
    named_store& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    return (INT32)s.values.size();
}

void named_value_clear()
{
    named_store& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.values.clear();
}

bool locale_separators_read_from(C_PCHAR locale_name)
{
    try {
        const std::locale user(locale_name ? locale_name : "");
        const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(user).decimal_point();
        if (point != 0)
            locale_decimal_separator = point;
        const std::wstring negative = std::use_facet<std::moneypunct<wchar_t>>(user).negative_sign();
        if (!negative.empty() && negative[0] != 0)
            locale_negative_sign = negative[0];
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void locale_separators_read()
{
    locale_separators_read_from("");
}

bool registrations_done()
{
    return done;
}

INT32 registration_class_count()
{
    return FACTORY_NB;
}

C_PCHAR registration_class_name(INT32 i)
{
    return (i >= 0 && i < FACTORY_NB && factory_names[i]) ? factory_names[i] : "";
}
