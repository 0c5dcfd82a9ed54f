// The OpenCL particle module (bdd_opencl_part.h): factory, dataset and the
// prepare / run / draw operations. View thread only.
#include "bdd/gl/bdd_opencl_part.h"

#include "gol/cl/cl_platform.h"
#include "object/factory.h"

c_factory_base* c_bdd_opencl_part::get_factory()
{
    static c_factory<c_bdd_opencl_part> factory("bdd_opencl_part", c_bdd::get_factory(), "OpenCL Part",
                                                "bdd_opencl_part", "sub_menu=\"Point\";");
    return &factory;
}

c_bdd_opencl_part::c_bdd_opencl_part(c_factory_base* factory) : c_bdd(factory)
{
}

c_bdd_opencl_part::~c_bdd_opencl_part() = default;

bool c_bdd_opencl_part::opencl_ready()
{
    return QVK_OPENCL::initialised && QVK_OPENCL::opencl_available;
}

void c_bdd_opencl_part::prepare_to_run()
{
    if (particles_ready)
        return;
    if (kernel_script.len == 0) {
        // Asked every frame by scripts: said once, then counted.
        if (prepare_failures++ == 0)
            print_error("%s() no kernel script to build the particles with", "c_bdd_opencl_part::prepare_to_run");
        return;
    }
}

void c_bdd_opencl_part::update_kernels(INT32 batch)
{
    (void)batch;
    if (!particles_ready)
        return;
    kernel_runs++;
}

void c_bdd_opencl_part::draw_dataset(INT32 n)
{
    (void)n;
    if (!opencl_ready() || !particles_ready)
        return;
}
