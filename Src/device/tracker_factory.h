#pragma once
// The abstract class factory of the trackers ("tracker", label "Tracker", no
// file extension): the super factory of every tracker class. Built on first
// use.
class c_factory_base;

c_factory_base* tracker_factory();
