#pragma once
// c_bdd_img_proc: the module that fills an image from two 3D functions
// ("Image from fns"). It owns the two mix functions it samples (children of
// the module in the object tree, each with its own parameter file beside
// the module's), combines their values by one of ten rules, and draws the
// combination over a rectangle of the function space into the current
// layer's bank slot ("RGBA Int8"), as channel bytes or through a palette
// read from another bank image. The last module updated while active
// answers get_value_at for the function deformer. View thread only.
#include <memory>

#include "bdd/bdd.h"
#include "math/rand.h"

class c_fn_3d;
class c_img_2d;

class c_bdd_img_proc : public c_bdd {
public:
    explicit c_bdd_img_proc(c_factory_base* factory = get_factory());
    // Clears bdd_img_proc_cur when it names this module.
    ~c_bdd_img_proc() override;
    // Registry name "bdd_img_proc", label "Image from fns", sub menu "Image",
    // second name "Image_Proc", under "bdd".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 30;
    static constexpr INT32 TYPE_NB = 10;
    static const char* const type_names[TYPE_NB + 1];

    void param_attach() override;
    // While active: becomes bdd_img_proc_cur, randomises (do_rand), updates
    // both functions, scales the sizes, picks first and second function and
    // rebuilds the palette (palette_use). Nothing while inactive.
    void update() override;
    void record_current() override;
    // While active: the current slot's image ("RGBA Int8", exact size,
    // opaque black when made) filled, marked changed and uploaded.
    void draw() override;
    // Load or save of the two functions' files beside the module's: the
    // module's name without its extension, then "1" or "2" (extension of
    // the function class). 0.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Kept while a function's file is saved beside it: they are read back
    // only beside it.
    bool save_when_empty() override;

    // The combination at a point of the current module (bdd_img_proc_cur):
    // 0 without one or while it is inactive; runs its update first when it
    // has not picked its functions yet.
    static FLOAT32 get_value_at(const FLOAT32* point);
    // The combination of this module's rule at (x, y, z).
    FLOAT32 combine(FLOAT32 x, FLOAT32 y, FLOAT32 z) const;
    // New random shape values from proc_rand (what do_rand does).
    void randomize();
    // The pixels of an image of 8-bit channels (nothing for another or
    // without data).
    void fill(c_img_2d* image);

    // --- parameters
    bool do_rand = false;
    INT32 type = 0;
    bool flip_fn = true;
    FLOAT32 rx = 0.1f, ry = 0.1f, ra = 0.1f, factor = 0.1f;
    bool alpha = true;
    INT32 size_pixel_x = 64, size_pixel_y = 64;
    FLOAT32 size_x = 1, size_y = 1, size_z = 1, size_factor = 1;
    FLOAT32 cx = 0, cy = 0;
    FLOAT32 sax = 0, sfx = 0.1f, say = 0, sfy = 0.1f;
    FLOAT32 move_green = 1, move_blue = 1, move_alpha = 1;
    bool palette_use = false;
    INT32 palette_bind = -1;

    // --- state
    std::unique_ptr<c_fn_3d> fn1, fn2;
    c_fn_3d* first_fn = nullptr;   // fn2 with flip_fn, else fn1; null until the first active update
    c_fn_3d* second_fn = nullptr;  // the other one
    FLOAT32 size_scaled_x = 1, size_scaled_y = 1, size_scaled_z = 1;
    UINT8 palette[256][4] = {};

    // The randomiser of every such module (state 8 at start).
    static c_rand_lin proc_rand;
};

// The last module whose update ran while active; null when none or after
// it was destroyed. View thread only.
extern c_bdd_img_proc* bdd_img_proc_cur;
