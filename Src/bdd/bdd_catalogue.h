#pragma once
// Shared pieces of the module classes whose own parameter rows come with
// their modules: the factory definition of a catalogue class and the name row
// every table starts with. Until a module's own code lands, its class keeps
// the module base's update and draw (it computes and draws nothing).
// View thread only; factories are built on first use.
#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace bdd_catalogue {
// The row every module table starts with: the object's symbolic name.
inline const c_param_def name_rows[] = {BDD_NAME_ROW(BDD_ROW_DEF)};
constexpr INT32 NAME_ROW_NB = 1;
}  // namespace bdd_catalogue

// Defines cls::get_factory(): the class's concrete factory under its base's
// category factory, with the description written exactly as given.
#define BDD_CATALOGUE_FACTORY(cls, base, registry, label, short_name, options)                   \
    c_factory_base* cls::get_factory()                                                           \
    {                                                                                             \
        static c_factory<cls> factory(registry, base::get_factory(), label, short_name, options); \
        return &factory;                                                                          \
    }
