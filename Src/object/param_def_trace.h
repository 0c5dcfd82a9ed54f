#pragma once
// The teardown trace of the static parameter descriptions: told of each
// c_param_def record as it goes, once the live count no longer holds it and
// before its name is freed (null: nothing is told). Used to follow the
// order in which the class tables and factories go at exit.
class c_param_def;
struct param_def_trace {
    static void (*end)(const c_param_def* record);
};
