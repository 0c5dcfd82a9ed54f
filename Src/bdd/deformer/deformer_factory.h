#pragma once
// The abstract class factory of the deformers ("deformer", label
// "Deformer"): the super factory of every deformer kind, whose counters tell
// how many deformers live and how many were made. Built on first use.
class c_factory_base;

c_factory_base* deformer_factory();
