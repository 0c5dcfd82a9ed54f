#pragma once
// The numbered action dispatcher: every user command that a key, a mouse
// button, a context-menu entry, a script, the display master, a preference
// trigger or the module tree can ask for has a number from 1 to 183, and
// do_action performs it. The actions act on state that other parts own
// (the parameter focus, the preferences, the window, the clock, ...); the
// dispatcher keeps none of its own. The objects of the module tree it works
// on are the user-interface selection: the module list, the module, layers
// group and layer in focus and the render-state nodes in effect for that
// layer. An action whose object is missing changes nothing; it prints the
// null-pointer line of the operation it names, or nothing. View thread only.
//
// Numbers by theme: 1..3 quit; 4..12 application, layer and module
// instance; 13..16 full screen; 17..36 camera and camera edit; 37..60 render
// switches; 61..65 keyboard country; 66..75 layers, modules; 76..93
// lights, mapping; 94..105 menu command, MIDI, network, origin; 106..128
// parameter list and focus; 129..164 focus on objects, snapshots, clock,
// traxs; 165..172 overlay, edit mode, clear colour; 173..180 window and
// console placement; 181..183 monitor power.
#include <vector>

#include "base/types.h"

constexpr INT32 ACTION_FIRST = 1;
constexpr INT32 ACTION_LAST = 183;

// Performs the action of that number. False for a number outside 1..183
// (nothing done, nothing printed) and where the action gives the result of
// the operation it calls (106..119); true otherwise. Actions 1, 2 and an
// accepted 3 end the process.
bool do_action(INT32 action);

// ------------------------------------------------------------------ hook
// A hook sees every number do_action receives, valid or not, before
// anything else. It answers true to let the action run, false to take it
// over: do_action then gives true for 1..183 without running it (and false
// for other numbers, as always). Tests use it to see which actions ran.
typedef bool (*do_action_hook_fn)(INT32 action, void* user);
struct do_action_hook {
    do_action_hook_fn fn = nullptr;
    void* user = nullptr;
};
// Installs a hook (null: none) and gives the one it replaces.
do_action_hook do_action_hook_set(do_action_hook hook);

// Records the numbers do_action receives while it lives, in order, then puts
// the previous hook back (recorders nest). run: whether the actions also run
// (false: recorded only, so that a test can press the quit key).
class do_action_recorder {
public:
    explicit do_action_recorder(bool run = false);
    ~do_action_recorder();
    do_action_recorder(const do_action_recorder&) = delete;
    do_action_recorder& operator=(const do_action_recorder&) = delete;

    const std::vector<INT32>& numbers() const { return numbers_; }
    void clear() { numbers_.clear(); }

private:
    static bool record(INT32 action, void* user);

    std::vector<INT32> numbers_;
    do_action_hook previous_;
    bool run_;
};
