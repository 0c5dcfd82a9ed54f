#pragma once
// The fractal scenes of the generic primitive module: a mountain, a tree and
// an island of five mountains in a water plane, compiled into ten
// consecutive display lists from a shared table of random numbers, with the
// context menu that picks the scene and the recursion level. Process-wide
// state shared by every instance; view thread only, GL context current.
#include "base/types.h"

constexpr INT32 FRACTAL_TABLE_NB = 191;
constexpr INT32 FRACTAL_LIST_NB = 10;
constexpr INT32 FRACTAL_LEVEL_MAX = 8;

// List offsets from the base.
enum fractal_list : INT32 {
    FRACTAL_LIST_MOUNTAIN = 0,
    FRACTAL_LIST_MOUNTAIN_MATERIAL,
    FRACTAL_LIST_TREE,
    FRACTAL_LIST_ISLAND,
    FRACTAL_LIST_STEM,
    FRACTAL_LIST_LEAF,
    FRACTAL_LIST_WATER_MATERIAL,
    FRACTAL_LIST_LEAF_MATERIAL,
    FRACTAL_LIST_TREE_MATERIAL,
    FRACTAL_LIST_STEM_LEAVES
};

enum fractal_scene : INT32 { FRACTAL_MOUNTAIN = 0, FRACTAL_TREE = 1, FRACTAL_ISLAND = 2 };

struct fractal_state_rec {
    UINT32 list_base = 0;                // first of the ten lists; 0: none reserved
    INT32 scene = FRACTAL_TREE;          // fractal_scene, set by the menu
    INT32 level = 5;                     // recursion depth 0 .. 8, set by the menu
    INT32 rebuild = 1;                   // the scene's lists are rebuilt at the next draw
    FLOAT32 table[FRACTAL_TABLE_NB] = {};  // rand() / 32767 - 0.5 each
    INT64 tree_start = 0;                // what the tree builder seeds the generator with
};
extern fractal_state_rec fractal_state;

// Reserves the ten lists once ("glGenLists() didn't generate list" and no
// more when GL gives none); then, on every call, refills the table from the
// current time, builds the material and tree-part lists and marks the scene
// for building at the next draw.
void fractal_init();
// The table from the C generator seeded with the current time, which also
// becomes the tree start value.
void fractal_table_refill_now();
// The table from the generator as it stands.
void fractal_table_fill();
// The four material lists; the stem, leaf and stem-with-leaves lists.
// Nothing without lists.
void fractal_make_material_lists();
void fractal_make_tree_lists();
// The current scene's lists again (no look at the flag); nothing without
// lists.
void fractal_rebuild();
// Rebuilds when the flag is set, then calls the scene's list; nothing
// without lists.
void fractal_draw();
// The context menu ("Level", "Fractal", "New Fractal"): the id of its top
// menu, 0 when no menu could be made.
int fractal_menu_build();
// The menu handlers (item ids as the menu gives them).
void fractal_menu_level(int id);
void fractal_menu_scene(int id);
void fractal_menu_top(int id);

// The mountain's triangles at a level, without GL: each with its normal
// ((b - a) x (c - a) normalised, zero when degenerate).
typedef void (*fractal_triangle_fn)(void* user, const FLOAT32 normal[3], const FLOAT32 a[3], const FLOAT32 b[3],
                                    const FLOAT32 c[3]);
void fractal_mountain_triangles(INT32 level, fractal_triangle_fn emit, void* user);
// The size of the base triangle that scales the displacements (4.981424).
FLOAT32 fractal_mountain_len();
