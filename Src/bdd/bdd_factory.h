#pragma once
// The abstract class factory of the modules ("bdd", label "Bdd"): the super
// factory of every module class, whose counters tell how many modules live
// and how many were made. Built on first use.
class c_factory_base;

c_factory_base* bdd_factory();
// The abstract factory of the modules that draw several instances
// ("bdd_multiple", label "Bdd Multiple", under "bdd"). Built on first use.
c_factory_base* bdd_multiple_factory();
