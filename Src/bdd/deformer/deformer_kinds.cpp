// The registration of every deformer kind's factory (def_node.h), so that
// the menus and the file loader know them before any deformer exists.
// Start-up, main thread.
#include "bdd/deformer/def_blob.h"
#include "bdd/deformer/def_cartogram.h"
#include "bdd/deformer/def_curve.h"
#include "bdd/deformer/def_data.h"
#include "bdd/deformer/def_fn.h"
#include "bdd/deformer/def_image.h"
#include "bdd/deformer/def_interpolate.h"
#include "bdd/deformer/def_interaction.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_panoscope.h"
#include "bdd/deformer/def_path.h"
#include "bdd/deformer/def_repulsor.h"
#include "bdd/deformer/def_sphere.h"
#include "bdd/deformer/def_spin.h"
#include "bdd/deformer/def_transform.h"
#include "bdd/deformer/def_turb.h"
#include "bdd/deformer/def_uv.h"
#include "bdd/deformer/def_vortex.h"
#include "bdd/deformer/def_water.h"
#include "bdd/deformer/def_wave.h"
#include "bdd/deformer/def_wrap.h"

// Asks each deformer class named below for its factory and drops the returned pointer: the calls
// are made for what get_factory sets up on first use, not for its result. Calls follow one another
// with no test between them, and nothing is built here but factories, so no deformer exists
// afterwards because of this function. A new kind needs its own call here; otherwise its factory
// waits until something else asks for it, such as a constructor's default argument.
void deformer_factories()
{
    c_def_node::get_factory();
    c_def_rot::get_factory();
    c_def_scale::get_factory();
    c_def_skew::get_factory();
    c_def_tra::get_factory();
    c_def_spin::get_factory();
    c_def_spiral::get_factory();
    c_def_to_sphere::get_factory();
    c_def_tocylinder::get_factory();
    // def_wrap.h declares two kinds, so its single include needs two calls: go by the classes, not
    // by the headers, when checking this list.
    c_def_wrap::get_factory();
    c_def_fold::get_factory();
    c_def_distance_field::get_factory();
    c_def_wall_interaction::get_factory();
    c_def_turb::get_factory();
    c_def_vort::get_factory();
    c_def_vortex::get_factory();
    c_def_repulsor::get_factory();
    c_def_wave::get_factory();
    c_def_panoscope::get_factory();
    c_def_nib::get_factory();
    c_def_water::get_factory();
    c_def_fn::get_factory();
    c_def_data::get_factory();
    c_def_image::get_factory();
    c_def_curve::get_factory();
    c_def_path::get_factory();
    c_def_interpolate::get_factory();
    c_def_bdd_blob::get_factory();
    c_def_blob::get_factory();
    c_def_bdd_uv::get_factory();
    c_def_cartogram::get_factory();
}
