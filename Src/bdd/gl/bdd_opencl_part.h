#pragma once
// c_bdd_opencl_part: the OpenCL particle module. Here: its class, its
// dataset of 200 floats that scripts fill and that its kernels receive, and
// the three operations scripts call (prepare, run, draw). The kernels and
// the GL buffers come with the module's particle program. View thread only.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_bdd_opencl_part : public c_bdd {
public:
    static constexpr INT32 DATASET_NB = 200;

    explicit c_bdd_opencl_part(c_factory_base* factory = get_factory());
    ~c_bdd_opencl_part() override;
    // Registry name "bdd_opencl_part", label "OpenCL Part", sub menu "Point",
    // under "bdd".
    static c_factory_base* get_factory();

    // Whether the OpenCL layer is set up.
    static bool opencl_ready();
    // Makes the particles and binds their buffers; sets particles_ready on
    // success, reports on the module otherwise.
    void prepare_to_run();
    // Runs the kernels on every particle (batch < 1) or on that batch.
    void update_kernels(INT32 batch);
    // Draws the particles; nothing unless OpenCL and the particles are ready.
    void draw_dataset(INT32 n);

    FLOAT32 dataset[DATASET_NB] = {};  // handed to the kernels as "ds"
    bool particles_ready = false;
    INT32 kernel_runs = 0;             // kernel runs done
    o_str kernel_script;               // the kernel program's file; empty: none chosen
    INT32 prepare_failures = 0;        // failed preparations (the first one is reported)
};
