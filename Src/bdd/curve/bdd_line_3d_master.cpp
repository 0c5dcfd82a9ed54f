// c_bdd_line_3d_master: the single object with the shared settings of the
// networked 3D lines, saved with the user environment. View thread only.
#include "bdd/curve/bdd_line_3d_master.h"

#include <iterator>

#include "object/factory.h"
#include "object/param.h"

c_bdd_line_3d_master* c_bdd_line_3d_master::instance = nullptr;

namespace {

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
// The block counters only grow: a reset to the initial values (and the one
// a load runs first) leaves them alone, and they are not written to files.
constexpr INT32 COUNT = param_type::Int32 | PARAM_TYPE_NOT_SAVED;
constexpr FLOAT32 INT32_LOW = -2147483648.0f;
// The largest single-precision value below 2^31.
constexpr FLOAT32 INT32_HIGH = 2147483520.0f;

// Each row: its storage, type, name, default, initial value, minimum, maximum.
#define LINE_MASTER_ROWS(ROW) \
    ROW(&o->net_in_active, BOOL, "net_in_active", 1, 1, 0, 1) \
    ROW(&o->net_in_update_continuous, BOOL, "net_in_update_continuous", 0, 0, 0, 1) \
    ROW(&o->net_out_active, BOOL, "net_out_active", 1, 1, 0, 1) \
    ROW(&o->net_out_blk_size_max, INT, "net_out_blk_size_max", 32768, 32768, 1024, 65379) \
    ROW(&o->blk_nb_out, COUNT, "blk_nb_out", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&o->blk_nb_in, COUNT, "blk_nb_in", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&o->blk_nb_in_processed, COUNT, "blk_nb_in_processed", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&o->blk_nb_in_error, COUNT, "blk_nb_in_error", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&o->verbose_receive_incoherent, BOOL, "verbose_receive_incoherent", 0, 0, 0, 1)

const c_param_def line_master_params[] = {
#define LINE_MASTER_DEF(storage, ...) {__VA_ARGS__},
    LINE_MASTER_ROWS(LINE_MASTER_DEF)
#undef LINE_MASTER_DEF
};
static_assert(std::size(line_master_params) == c_bdd_line_3d_master::PARAM_NB);

}  // namespace

c_factory_base* c_bdd_line_3d_master::get_factory()
{
    static c_factory<c_bdd_line_3d_master> factory("bdd_line_3d_master", c_obj_ui::get_factory(),
                                                   "Bdd Line Master", "bdd_line_3d_master", nullptr);
    return &factory;
}

c_bdd_line_3d_master::c_bdd_line_3d_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(line_master_params, PARAM_NB);
}

c_bdd_line_3d_master::~c_bdd_line_3d_master()
{
    if (instance == this)
        instance = nullptr;
}

void c_bdd_line_3d_master::param_bind()
{
    c_bdd_line_3d_master* const o = this;
    void* const values[] = {
#define LINE_MASTER_VALUE(storage, ...) storage,
        LINE_MASTER_ROWS(LINE_MASTER_VALUE)
#undef LINE_MASTER_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_bdd_line_3d_master::update()
{
    blk_nb_in_error = blk_nb_in - blk_nb_in_processed;
}
