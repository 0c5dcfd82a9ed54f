// The operations of an object on its parameters as a whole: creation from
// the class's descriptions, the header name, resets, copies between objects
// of one class, and the exchange of values with the network peers. View
// thread only.
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "base/print.h"
#include "base/spy.h"
#include "object/command.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_file.h"

INT32 c_obj_ui::param_nb_max = 0;
C_PCHAR c_obj_ui::param_nb_max_class = nullptr;

namespace {

constexpr UINT32 RANGE_COLOR_PARAM_INIT = 0xFF80C0FF;
constexpr UINT32 RANGE_COLOR_PARAM_RESET = 0xFFC080FF;

// The range reset over all parameters of an array: no value or locked are
// left alone; the reset to initial values also leaves the not-saved ones,
// the reset to defaults the not-saved ones that show a value another
// object holds (a module's rows of its layer's settings, for one).
void params_reset(c_params& params, bool to_ina)
{
    for (INT32 p = 1; p <= params.nb; p++) {
        c_param& param = params.data[p];
        if (param.storage() == nullptr || param.is_locked() || param.data == nullptr)
            continue;
        if (to_ina) {
            if (param.data->type & PARAM_TYPE_NOT_SAVED)
                continue;
            param.set_to_ina();
        } else {
            if ((param.data->type & PARAM_TYPE_NOT_SAVED) && param.is_value_elsewhere())
                continue;
            param.set_to_def();
        }
    }
}

}  // namespace

void c_obj_ui::param_init_with(const c_param_def* defs, INT32 n)
{
    PUSH_RANGE_DIRECT("param_init_with", RANGE_COLOR_PARAM_INIT);
    if (defs && _factory && n > 0) {
        auto& table = _factory->param_data;
        while (static_cast<INT32>(table.size()) < n) {
            c_param_data* description = new (std::nothrow) c_param_data(defs[table.size()]);
            if (description == nullptr) {
                ::print_error("%s() can't allocate param description", "c_obj_ui::param_init_with");
                break;
            }
            table.push_back(description);
            const INT32 size = static_cast<INT32>(table.size());
            if (size > param_nb_max && strcasecmp(_factory->class_name.c_str(), "bind") != 0) {
                param_nb_max = size;
                param_nb_max_class = _factory->class_name.c_str();
            }
        }
    }
    if (_params.nb == 0 && _params.data == nullptr) {
        _params.init_for_obj(this, n);
        // The parameter trace is the "Param Verbose" switch.
        if (param_verbose)
            print_verbose("param_init_with for %s", get_label());
        make_param_header_name();
        param_bind();
        param_init_to_ina();
        param_init_done();
    } else if (n != 0) {
        ::print_error("%s() _params should not exist yet.", "c_obj_ui::param_init_with");
    }
    POP_RANGE_DIRECT();
}

void c_obj_ui::make_param_header_name()
{
    c_param* header = _params.data;
    if (header == nullptr) {
        ::print_error("%s() obj_ui have no header, this should not happen.", "c_obj_ui::make_param_header_name");
        return;
    }
    char text[200];
    std::snprintf(text, sizeof text, "%.64s(%u)%.64s", get_class_name(), _id & OBJ_INDEX_MASK, get_label());
    header->set_name(text);
}

void c_obj_ui::param_init_to_ina()
{
    PUSH_RANGE_DIRECT("param_init_to_ina", RANGE_COLOR_PARAM_RESET);
    param_attach();
    for (INT32 p = 1; p <= _params.nb; p++) {
        c_param& param = _params.data[p];
        if (param.storage() == nullptr || param.is_locked())
            continue;
        param.set_to_ina();
    }
    POP_RANGE_DIRECT();
}

void c_obj_ui::param_set_to_ina()
{
    PUSH_RANGE_DIRECT("param_set_to_ina", RANGE_COLOR_PARAM_RESET);
    param_attach();
    params_reset(_params, true);
    POP_RANGE_DIRECT();
}

void c_obj_ui::param_set_to_def()
{
    PUSH_RANGE_DIRECT("param_set_to_def", RANGE_COLOR_PARAM_RESET);
    param_attach();
    params_reset(_params, false);
    POP_RANGE_DIRECT();
}

void c_obj_ui::cpy_params_from(const c_obj_ui* source, INT32 i, INT32 n)
{
    if (source == nullptr || source->_factory != _factory) {
        ::print_error("Can't %s() with object from different class", "c_obj_ui::cpy_params_from");
        return;
    }
    if (_params.data == nullptr || source->_params.data == nullptr) {
        ::print_error("Can't %s() from object with no param", "c_obj_ui::cpy_params_from");
        return;
    }
    _params.cpy_values_from(source->_params, i, n);
}

void c_obj_ui::cpy_params_from_skip(const c_obj_ui* source, INT32 i, INT32 k)
{
    if (source == nullptr || source->_factory != _factory) {
        ::print_error("Can't %s() with object from different class", "c_obj_ui::cpy_params_from_skip");
        return;
    }
    if (_params.data == nullptr || source->_params.data == nullptr) {
        ::print_error("Can't %s() from object with no param", "c_obj_ui::cpy_params_from_skip");
        return;
    }
    _params.cpy_values_from_skip(source->_params, i, k);
}

void c_obj_ui::net_send_params(UINT32 channel)
{
    if (obj_net_service.hub_exists == nullptr || !obj_net_service.hub_exists())
        return;
    param_attach();
    UINT8 block[PARAMS_MEM_NB * 8];
    const UINT8* end = write_to_mem(_params, block, sizeof block);
    const INT32 length = static_cast<INT32>(end - block);
    if (obj_net_service.send_params)
        obj_net_service.send_params(channel, block, length);
}

void c_obj_ui::net_receive_params(UINT32 channel)
{
    if (obj_net_service.receive_params != nullptr)
        obj_net_service.receive_params(this, channel);
}

void c_obj_ui::net_receive_params_from(const void* data, INT64 size)
{
    if (data == nullptr) {
        ::print_error("net_receive NULL pointer");
        return;
    }
    param_attach();
    read_from_mem(_params, static_cast<const UINT8*>(data), size);
}
