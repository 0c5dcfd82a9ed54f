// The image and touch module classes as the program registers them
// (bdd_plug, render_classes_plug): found by registry name with their
// description, made and destroyed by name, and what a new object holds.
#include <gtest/gtest.h>

#include <cfloat>

#include "base/mem.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/image/bdd_img_proc.h"
#include "bdd/image/bdd_img_water.h"
#include "bdd/image/gradient/bdd_img_gradient.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/multitouch/bdd_tuio.h"
#include "bdd/multitouch/multitouch_modules.h"
#include "object/factory.h"
#include "tree/class_row_check.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/render_classes.h"
#include "tree/bdd_plug.h"

namespace {

// Each row goes through expect_class_registered_and_made, so a class added here is looked up and
// made with no further test code. The strings must match the registration exactly; a null marks a
// column the class leaves without a value, as the last one is for every row but bdd_img_proc.
const class_row classes[] = {
    {"bdd_img_gradient", "bdd", "Image Gradient", "image_gradient", "Image", nullptr},
    {"bdd_img_proc", "bdd", "Image from fns", "image_proc", "Image", "Image_Proc"},
    {"bdd_img_water", "bdd", "Image Water", "image_water", "Image", nullptr},
    {"bdd_img_contour", "bdd_img", "Image Contour", "bdd_img_contour", "Image", nullptr},
    {"bdd_img_cv_multitouch", "bdd_img", "Image CV MultiTouch", "bdd_img_cv_multitouch", "Image", nullptr},
    {"lenti", "obj_ui", "Lenticular", "lent", nullptr, nullptr},
    {"bdd_tuio", "bdd_multiple", "TUIO", "bdd_tuio", "Multitouch", nullptr},
    {"bdd_blob", "bdd_blob_base", "Blob", "bdd_blob", "Point", nullptr},
    {"bdd_blob_tracking", "bdd_blob_base", "Blob Tracking", "bdd_blob_tracking", "Multitouch", nullptr},
};

class ImageTouchClasses : public object_model_test {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the two plugs register the classes, and only then is
        // the module base made. A failed ASSERT here makes gtest skip the test body, though
        // TearDown still runs.
        object_model_test::SetUp();
        bdd_plug();
        render_classes_plug();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the module base goes while the object model under it is still
        // up.
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    template <class T>
    static T* make(const char* registry)
    {
        // Null when nothing was made under that name or when the object is not a T, so one
        // ASSERT_NE in the caller covers both.
        return dynamic_cast<T*>(c_factory_base::create_obj_by_cid(registry));
    }
    static void destroy(c_obj_ui* obj)
    {
        // The factory ends the object but leaves its storage, which the global operator delete
        // then frees without running a destructor. A plain delete would destroy the object twice.
        // obj must not be null.
        obj->_factory->destroy(obj);
        ::operator delete(obj);
    }
};

}  // namespace

TEST_F(ImageTouchClasses, EveryClassIsRegisteredWithItsDescriptionAndMadeByName)
{
    // Must exist before the loop, since the counts below cover what is printed while the rows are
    // made.
    print_probe probe;
    for (const class_row& c : classes)
        expect_class_registered_and_made(c);
    EXPECT_EQ(probe.count("not implemented"), 0);
    EXPECT_EQ(probe.count("can't find factory"), 0);
}

TEST_F(ImageTouchClasses, WaterStartsWithoutGridsAndFreesThemAtDestroy)
{
    destroy(make<c_bdd_img_water>("bdd_img_water"));  // the class's first object sets up its class
    // Taken after the first object has come and gone, so what class set-up keeps allocated is not
    // counted as a leak at the end.
    const INT32 blocks = memblock_nb;
    c_bdd_img_water* w = make<c_bdd_img_water>("bdd_img_water");
    ASSERT_NE(w, nullptr);
    for (FLOAT32* g : {w->field_new, w->field_previous, w->field_previous_previous})
        EXPECT_EQ(g, nullptr);
    EXPECT_EQ(w->width, 0);
    EXPECT_EQ(w->height, 0);
    // FLT_MAX written as a double, the "no update yet" value that the first case of WaterTimeStep
    // passes as last.
    EXPECT_EQ(w->time_last, 3.4028234663852886e38);
    const INT32 frees = free_count;
    ASSERT_TRUE(w->alloc_fields(8, 4));
    EXPECT_EQ(w->width, 8);
    EXPECT_TRUE(w->restart_trig);
    // The last cell of an 8 by 4 grid, 8 * 4 - 1 = 31: the zero fill reaches the end.
    EXPECT_EQ(w->field_previous_previous[31], 0.0f);
    w->free_fields();
    EXPECT_EQ(free_count - frees, 3);
    EXPECT_EQ(w->width, 0);
    // A zero width is refused. The 2 by 2 grids made next are left in place on purpose, so that
    // destroy has something to free.
    EXPECT_FALSE(w->alloc_fields(0, 4));
    ASSERT_TRUE(w->alloc_fields(2, 2));
    destroy(w);  // the grids go with it
    EXPECT_EQ(memblock_nb, blocks);
}

// The first update, long after start, takes the frame's own step.
TEST_F(ImageTouchClasses, WaterTimeStep)
{
    struct step_case {
        FLOAT64 now, last, previous_frame, step;
    };
    // The step is now - last unless that is negative, then now - previous_frame, and 0 if both are
    // negative. Row two gives 10.5 - 10.0 = 0.5, not the frame's 0.1. In the last row a difference
    // of exactly 0 stands, and the frame's 1.0 is not used.
    const step_case cases[] = {
        {1000.0, FLT_MAX, 999.98, 0.02},  // first update
        {10.5, 10.0, 10.4, 0.5},          // the time since the last update
        {10.0, 12.0, 11.0, 0.0},          // both negative
        {10.0, 10.0, 9.0, 0.0},           // same instant
    };
    // A tolerance is needed because 1000.0 - 999.98 is not exactly 0.02 in binary.
    for (const step_case& c : cases)
        EXPECT_NEAR(c_bdd_img_water::time_step(c.now, c.last, c.previous_frame), c.step, 1e-9) << c.now;
}

TEST_F(ImageTouchClasses, ProcOwnsTwoFunctions)
{
    c_factory_base* fn = c_factory_base::get_factory_by_name("fn_3d");
    ASSERT_NE(fn, nullptr);
    // Counted relative to what already exists, so other live fn_3d objects do not disturb the +2
    // and the return to the start value.
    const INT32 before = fn->nb_obj;
    c_bdd_img_proc* p = make<c_bdd_img_proc>("bdd_img_proc");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->fn1, nullptr);
    ASSERT_NE(p->fn2, nullptr);
    EXPECT_NE(p->fn1.get(), p->fn2.get());
    EXPECT_EQ(fn->nb_obj, before + 2);
    destroy(p);
    EXPECT_EQ(fn->nb_obj, before);
}

TEST_F(ImageTouchClasses, ContourIsGreyAndAnswersItsBlobs)
{
    c_bdd_img_contour* c = make<c_bdd_img_contour>("bdd_img_contour");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->mono);
    EXPECT_EQ(c->get_blob_nb(), 0);
    EXPECT_EQ(c->get_blob(0), nullptr);
    // The blobs are put in by hand, so no image has to be processed. With two kept, 0 and 1 are
    // the valid indices; 2 and -1 check both sides of the range and must give null.
    c->blobs_kept.resize(2);
    c->blobs_kept[1].id = 7;
    ASSERT_EQ(c->get_blob_nb(), 2);
    EXPECT_EQ(c->get_blob(1)->id, 7);
    EXPECT_EQ(c->get_blob(2), nullptr);
    EXPECT_EQ(c->get_blob(-1), nullptr);
    // The drawing image is made by the first processing.
    EXPECT_EQ(c->draw_image, nullptr);
    destroy(c);
}

TEST_F(ImageTouchClasses, TuioStartsEmpty)
{
    c_bdd_tuio* t = make<c_bdd_tuio>("bdd_tuio");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->cursors.empty());
    EXPECT_EQ(t->image, nullptr);
    EXPECT_EQ(t->silent_frame_nb, 0u);
    EXPECT_EQ(t->image_bind_out, -1);
    EXPECT_STREQ(t->get_file_ext(), "bdd_tuio");
    destroy(t);
}

// A gradient module's cache starts at values no parameter takes, so the
// first update always draws.
TEST_F(ImageTouchClasses, GradientCacheStartsOutOfReach)
{
    c_bdd_img_gradient* g = make<c_bdd_img_gradient>("bdd_img_gradient");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type_use, -42);
    // Exact comparison is fine here: -888 is a whole number that a float holds without rounding.
    EXPECT_EQ(g->start_offset_use, -888.0f);
    EXPECT_EQ(g->stop_offset_use, -888.0f);
    destroy(g);
}
