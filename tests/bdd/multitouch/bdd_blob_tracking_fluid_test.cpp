// The fluid module's blob brush fed by the blob-tracking module: each
// tracked blob that moves dyes the fluid in the hue of its track id; a
// still blob, the brush switched off or a tracker deleted add nothing.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "bdd/img_bank.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/simulation/msa_fluid_solver.h"
#include "bdd/simulation/simulation_modules.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

class c_fluid_bank : public c_bind_img<c_img_2d> {
public:
    c_fluid_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

class FluidBlob : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bank = new c_fluid_bank();
        bdd_img_bank = bank;
        saved_service = blob_tracking_service;
        saved_clock = clock_time;
        saved_last = time_last;
    }
    void TearDown() override
    {
        blob_tracking_service = saved_service;
        clock_time = saved_clock;
        time_last = saved_last;
        c_bdd_blob::last_updated = nullptr;
        bdd_img_bank = nullptr;
        delete bank;
        object_model_test::TearDown();
    }
    // A module on an 8 x 8 grid, after its first update, with no source
    // switched on.
    c_bdd_fluid* quiet()
    {
        c_bdd_fluid* f = c_obj_ui::obj_new<c_bdd_fluid>(c_root::root);
        EXPECT_NE(f, nullptr);
        f->size_x = f->size_y = 8;
        f->smoke_src = f->image_src = f->gradient_src = f->inject_mouse = false;
        clock_time = 1;
        f->update();
        return f;
    }
    static FLOAT32 total(const ofxMSAFluidSolver& s, const FLOAT32* x)
    {
        FLOAT32 t = 0;
        for (INT32 k = 0; k < s.cellCount; k++)
            t += x[k] < 0 ? -x[k] : x[k];
        return t;
    }
    c_fluid_bank* bank = nullptr;
    blob_tracking_services saved_service;
    FLOAT64 saved_clock = 0, saved_last = 0;
};

}  // namespace

// Each dyed by its track id.
// Track id x inject_blob_color_freq = 1/3 is pure green.
TEST_F(FluidBlob, BlobsOfTheTrackerInjectByTrackId)
{
    const struct {
        const char* what;
        bool inject_blob;
        FLOAT32 step;       // movement of the blob between the two frames
        bool tracker_gone;  // the tracking module is deleted before the fluid update
        bool dyed;
    } cases[] = {
        {"moving blob", true, 0.05f, false, true},
        {"still blob", true, 0, false, false},
        {"inject_blob off", false, 0.05f, false, false},
        {"tracker deleted", true, 0.05f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* tracking = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        auto* source = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
        ASSERT_NE(tracking, nullptr);
        tracking->_active = 1;
        tracking->use_mouse = false;
        tracking->read_bdd_blob_as_src = true;
        tracking->read_bdd_img_contour_as_src = false;
        for (FLOAT32 x : {0.5f, 0.5f + c.step}) {
            source->blobs.clear();
            c_blob b;
            b.valid = true;
            b.set_center_box(x, 0.5f, 0.25f, 0.25f);
            source->blobs.push_back(b);
            c_bdd_blob::last_updated = source;
            tracking->update();
        }
        ASSERT_EQ(tracking->blob_nb, 1);
        const INT32 id = tracking->get_blob_track(0)->id_tracking;
        ASSERT_NE(id, 0);
        if (c.tracker_gone)
            delete tracking;
        c_bdd_fluid* f = quiet();
        f->inject_blob = c.inject_blob;
        f->inject_blob_color_freq = 1.f / (3.f * static_cast<FLOAT32>(id));
        f->fade_speed = 0;
        clock_time = 1.04;
        f->update();
        const ofxMSAFluidSolver& s = *f->solver;
        EXPECT_EQ(total(s, s.g) > 0, c.dyed);
        EXPECT_EQ(total(s, s.u) > 0, c.dyed);
        EXPECT_EQ(total(s, s.r) + total(s, s.b), 0.f);
        delete f;
        if (!c.tracker_gone)
            delete tracking;
        delete source;
        c_bdd_blob::last_updated = nullptr;
    }
    EXPECT_EQ(c_bdd::blob_tracker_id, 0u);
}
