// The particle-solver wrapper and the module's frame against a stand-in
// solver library that logs every call (fixtures/fake_flex.cpp), on a real
// GL context (Mesa under Xvfb): creation, reset, the order of a step's
// calls, emission, the rebuild test, the three time modes, script scenes
// and rigid read-back.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>

#include "base/print_probe.h"
#include "bdd/simulation/bdd_flex.h"
#include "gol/core/gl_test_context.h"
#include "object/object_model_fixture.h"

namespace {

// Both library names point into this string through c_str(), so it has to outlive each test and
// stay unmodified. One file stands in for the solver and for the CUDA runtime.
const std::string stub = std::string(QVK_BINARY_DIR) + "/fake_flex/libNvFlexReleaseCUDA_x64.so";

struct stand_in {
    void* handle = nullptr;
    const char* (*log)() = nullptr;
    void (*clear)() = nullptr;
    const flex_params* (*params)() = nullptr;
    int (*shapes)() = nullptr;
    int (*updates)() = nullptr;
};

class FlexSolver : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        GL_TEST_CONTEXT_OR_SKIP(ctx);
        // Forgetting any earlier binding before the names change makes the bind below load the
        // stub, not keep a library bound by another test.
        flex_library_forget();
        saved_flex = dll_flex.name;
        saved_cuda = dll_cudart.name;
        dll_flex.name = stub.c_str();
        dll_cudart.name = stub.c_str();
        ASSERT_TRUE(flex_library_bind()) << stub;
        ASSERT_TRUE(flex_cuda_bound());
        // Opening a library that is already loaded yields the same instance, so these functions
        // read the very log that the wrapper's calls write to.
        lib.handle = dlopen(stub.c_str(), RTLD_NOW);
        ASSERT_NE(lib.handle, nullptr);
        lib.log = reinterpret_cast<const char* (*)()>(dlsym(lib.handle, "fake_flex_log"));
        lib.clear = reinterpret_cast<void (*)()>(dlsym(lib.handle, "fake_flex_clear"));
        lib.params = reinterpret_cast<const flex_params* (*)()>(dlsym(lib.handle, "fake_flex_last_params"));
        lib.shapes = reinterpret_cast<int (*)()>(dlsym(lib.handle, "fake_flex_shape_count"));
        lib.updates = reinterpret_cast<int (*)()>(dlsym(lib.handle, "fake_flex_update_count"));
        ASSERT_TRUE(lib.log && lib.clear && lib.params && lib.shapes && lib.updates);
        lib.clear();
    }
    void TearDown() override
    {
        object_model_test::TearDown();
        flex_library_forget();
        // SetUp can end before it saves the names, and gtest still runs TearDown then. A null
        // saved_flex means there is nothing to restore.
        if (saved_flex) {
            dll_flex.name = saved_flex;
            dll_cudart.name = saved_cuda;
        }
        if (lib.handle)
            dlclose(lib.handle);
    }
    std::string log() const { return lib.log(); }
    // Plain substring matching: a bare function name counts its calls whatever their arguments,
    // and a trailing number also matches longer ones, so "1 5" would match "1 50".
    INT32 count(const std::string& text) const
    {
        const std::string l = log();
        INT32 n = 0;
        for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1))
            n++;
        return n;
    }
    // A module with a small capacity, settled: its first updates rebuild
    // (no solver, then the first clock sample).
    c_bdd_flex* settled(INT32 init_mode = c_bdd_flex::INIT_RANDOM_BOX, INT32 capacity = 64)
    {
        auto* m = c_obj_ui::obj_new<c_bdd_flex>(c_root::root);
        // The module comes back unsettled when it has no solver wrapper, which is why callers
        // assert both m and m->flex before going on.
        if (m == nullptr || m->flex == nullptr)
            return m;
        // Set before the first update so that the first rebuild already uses this capacity and
        // scene.
        m->p.particle_nb_max = capacity;
        m->p.init_mode = init_mode;
        m->p.force_field_compute = false;
        m->update();
        m->update();
        m->update();
        lib.clear();
        return m;
    }

    gl_test_context ctx;
    stand_in lib;
    C_PCHAR saved_flex = nullptr;
    C_PCHAR saved_cuda = nullptr;
};

TEST_F(FlexSolver, ResetAndStepCallTheLibraryInOrder)
{
    c_flex_solver* s = c_flex_solver::create_library();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(log().find("NvFlexInit 120"), std::string::npos);
    flex_solver_description d;
    // The capacity of 8 is the limit that the emission checks further down run into.
    d.particle_max = 8;
    d.contact_max = 6;
    d.neighbour_max = 96;
    d.phase_mode = 2;
    d.set_phases = true;
    d.shape_max = 2;
    s->reset(d);
    EXPECT_TRUE(s->ready);
    ASSERT_NE(s->positions, nullptr);
    EXPECT_NE(s->counter, nullptr);
    EXPECT_EQ(s->smooth_positions, nullptr);
    EXPECT_EQ(s->active_count(), 0u);
    // The active list stays zero and still reaches the solver.
    EXPECT_EQ(reinterpret_cast<UINT32*>(s->active_list->host)[3], 0u);
    // Searching for both lines joined by a newline also proves that nothing is logged between
    // them.
    EXPECT_NE(log().find("NvFlexSetPhases device -1\nNvFlexSetActive host -1"), std::string::npos) << log();
    lib.clear();
    s->set_active_count(5);
    s->set_time_step(0.5f);
    flex_step_request r;
    r.substeps = 2;
    s->step(r);
    // The whole log is compared, so a missing, extra or moved call fails. Inputs go in before the
    // update and results come out after it, each with the active count 5, not the capacity 8.
    EXPECT_EQ(log(),
              "NvFlexSetParticles device 5\nNvFlexSetVelocities device 5\nNvFlexSetParams\n"
              "NvFlexSetActiveCount 5\nNvFlexSetShapes 0\nNvFlexUpdateSolver 0.500000 2 0\n"
              "NvFlexGetParticles gl 5\nNvFlexGetVelocities gl 5\n");
    // Emission stops at the capacity, the offset wraps.
    s->emit_advance(2);
    // The active count goes 5 + 2 + 5 = 12 and is held at 8, while the offset only adds up what
    // was emitted: 2 + 5 = 7.
    s->emit_advance(5);
    EXPECT_EQ(s->active_count(), 8u);
    EXPECT_EQ(s->emit_offset(), 7u);
    s->emit_advance(3);
    // 7 + 3 = 10 passes the capacity of 8 and wraps to 2.
    EXPECT_EQ(s->emit_offset(), 2u);
    // A shape list longer than the capacity keeps the previous shapes.
    flex_shape_record shapes[3];
    s->set_shapes(shapes, 2);
    s->set_shapes(shapes, 3);
    EXPECT_EQ(s->shapes.count, 2u);
    EXPECT_EQ(s->read_counter(), 0u);
    s->release();
    // A second release must do no harm, and neither must the delete that follows it.
    s->release();
    EXPECT_EQ(s->solver, nullptr);
    delete s;
    EXPECT_NE(log().find("NvFlexShutdown"), std::string::npos);
}

TEST_F(FlexSolver, FrameRebuildsOnlyWhenItMust)
{
    c_bdd_flex* m = settled();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->flex, nullptr);
    ASSERT_TRUE(m->flex->ready);
    EXPECT_EQ(m->get_point_nb(), 64);
    m->p.cohesion = 1;
    m->p.colliders = true;
    // Of the ten entries switched on, one reaches the solver as a plane inside its parameters and
    // four as shapes in its shape list, so the two counts are checked separately.
    for (INT32 k = 0; k < 10; ++k)
        m->p.collider[k].on = true;
    m->update();
    EXPECT_EQ(count("NvFlexCreateSolver"), 0) << log();
    // The row's value is scaled on its way to the solver: 1 arrives as 0.025.
    EXPECT_FLOAT_EQ(lib.params()->cohesion, 0.025f);
    EXPECT_EQ(lib.params()->num_planes, 1);
    EXPECT_EQ(lib.shapes(), 4);
    EXPECT_EQ(count("NvFlexUpdateSolver 0.033330 3 0"), 1) << log();
    lib.clear();
    m->p.spring_nb_max = 1000;
    m->update();
    EXPECT_EQ(count("NvFlexCreateSolver"), 0) << "spring_nb_max takes effect at the next rebuild";
    EXPECT_EQ(m->spring_host->capacity, 524288u);
    // The rebuild forced by this row also picks up the pending spring_nb_max, so the capacity
    // drops from 524288 to 1000 only now.
    m->p.cloth.nb_u = 10;
    m->update();
    EXPECT_EQ(count("NvFlexCreateSolver"), 1) << "a cloth row rebuilds even outside the cloth scene";
    EXPECT_EQ(m->spring_host->capacity, 1000u);
    lib.clear();
    m->p.solver_run = false;
    m->update();
    EXPECT_EQ(count("NvFlexUpdateSolver"), 0);
    // stepped reads true although no solver update was logged, so it does not tell whether the
    // library advanced.
    EXPECT_TRUE(m->stepped);
}

TEST_F(FlexSolver, TimeModesAndEmissionCount)
{
    c_bdd_flex* m = settled();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->flex, nullptr);
    m->p.time_mode = c_bdd_flex::TIME_REALTIME_LOOPED;
    m->p.time_delta = 0.04f;
    m->p.substep_nb = 3;
    // 0.05 s holds one fixed step of 0.04 s, run as three updates of 0.04 / 3 = 0.013333 s with
    // one substep each; the remaining 0.01 s waits in the accumulator.
    m->step_time(0.05f);
    EXPECT_EQ(lib.updates(), 3);
    EXPECT_EQ(count("NvFlexUpdateSolver 0.013333 1 0"), 3) << log();
    EXPECT_NEAR(m->time_accumulator, 0.01f, 1e-5f);
    lib.clear();
    m->time_accumulator = 0;
    // A frame shorter than time_delta is run at once as a single update of its own length, and
    // nothing is carried over.
    m->step_time(0.005f);
    EXPECT_EQ(count("NvFlexUpdateSolver 0.005000 1 0"), 1) << log();
    EXPECT_EQ(m->time_accumulator, 0.f);
    lib.clear();
    m->p.time_mode = c_bdd_flex::TIME_REALTIME;
    m->step_time(0.5f);
    EXPECT_EQ(count("NvFlexUpdateSolver 0.100000 3 0"), 1) << "capped by time_delta_max";
    m->p.emitter_emit_per_second = true;
    m->p.emitter_emit_nb = 32;
    // 32 per second over 0.02 s is 0.64, which is cut to 0 and not rounded to 1; over 0.5 s it is
    // exactly 16.
    EXPECT_EQ(m->emit_count(0.02f), 0u);
    EXPECT_EQ(m->emit_count(0.5f), 16u);
    m->p.emitter_emit_per_second = false;
    // Without the per-second mode the count is the row's value, whatever the elapsed time.
    EXPECT_EQ(m->emit_count(0.02f), 32u);
}

TEST_F(FlexSolver, ScriptSceneRebuildsUnderLuaOnly)
{
    for (const INT32 mode : {c_bdd_flex::INIT_LUA, c_bdd_flex::INIT_RANDOM_BOX}) {
        c_bdd_flex* m = settled(mode);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->flex, nullptr);
        m->create_begin();
        // The points lie sqrt(9 + 16) = 5 apart. That is the second number expected in the
        // NvFlexSetSprings line, although append receives only ones beside the two particle
        // indices.
        const FLOAT32 a[3] = {0, 0, 0}, b[3] = {3, 4, 0}, v[3] = {0, 0, 0};
        m->particle_host->append(a, 1, v, flex_defaults.phase());
        m->particle_host->append(b, 1, v, flex_defaults.phase());
        m->spring_host->append(0, 1, 1, 1);
        m->create_end();
        m->update();
        // Both modes rebuild once after create_end; the mode decides only whether the new solver
        // is filled from the host lists.
        EXPECT_EQ(count("NvFlexCreateSolver"), 1) << mode;
        if (mode == c_bdd_flex::INIT_LUA) {
            EXPECT_EQ(count("NvFlexSetSprings 1 5"), 1) << log();
            EXPECT_EQ(m->get_point_nb(), 2);
            EXPECT_EQ(m->flex->spring_nb, 1u);
        } else {
            EXPECT_EQ(count("NvFlexSetSprings"), 0) << "the hosts are ignored outside Lua";
            EXPECT_EQ(m->get_point_nb(), 64);
        }
    }
}

TEST_F(FlexSolver, RigidShapesReadBack)
{
    c_bdd_flex* m = settled(c_bdd_flex::INIT_RIGID_SHAPES, 4096);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->flex, nullptr);
    EXPECT_EQ(m->get_rigid_nb(), 6);
    m->p.rigid_readback_to_cpu = true;
    m->update();
    // Zeroed first, so the non-zero values checked below can only come from the read-back.
    FLOAT32 t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0};
    ASSERT_TRUE(m->get_rigid_transform(5, t, q));
    EXPECT_EQ(t[0], 1.f);
    EXPECT_EQ(t[2], 3.f);
    EXPECT_EQ(q[3], 1.f);
    // With six rigids the valid indices are 0 to 5; -1 and 6 are the nearest ones outside.
    EXPECT_FALSE(m->get_rigid_transform(-1, t, q));
    EXPECT_FALSE(m->get_rigid_transform(6, t, q));
    EXPECT_EQ(m->get_point_pt(m->get_point_nb()), nullptr);
}

TEST_F(FlexSolver, RefusedSceneLeavesTheModuleIdle)
{
    c_bdd_flex* m = settled(c_bdd_flex::INIT_LUA);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->flex, nullptr);
    m->create_begin();
    const FLOAT32 a[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    // 65 particles are one more than the capacity of 64 that settled() gives by default.
    for (INT32 i = 0; i < 65; ++i)
        m->particle_host->append(a, 1, v, 0);
    m->create_end();
    // Created before the update, so that it is in place when the refusal is printed.
    print_probe probe;
    m->update();
    EXPECT_TRUE(probe.has("particle overflow (needed)   :    65."));
    EXPECT_FALSE(m->flex->ready);
    EXPECT_EQ(m->get_point_nb(), 0);
    lib.clear();
    // A further update must not step a solver that was left not ready.
    m->update();
    EXPECT_EQ(count("NvFlexUpdateSolver"), 0);
}

}  // namespace
