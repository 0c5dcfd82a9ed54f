// Received text commands' setter (c_obj_ui::set_param_value) and the OSC
// packets routed to objects (command.h). View thread only.
#include "object/command.h"

#include <cstdlib>
#include <cstring>

#include "base/number_text.h"
#include "base/print.h"
#include "object/obj_ui.h"
#include "object/param.h"

// ---------------------------------------------------------------- received lines

INT32 c_obj_ui::set_param_value(c_obj_ui* obj, C_PCHAR name, C_PCHAR value, bool quoted)
{
    // Returns ERR_OBJ_NULL for a null object, but ERR_ANY for a missing name, an object without
    // parameters or a name that matches none.
    if (obj == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_obj_ui::set_param_value");
        return ERR_OBJ_NULL;
    }
    if (name == nullptr || obj->_params.data == nullptr)
        return ERR_ANY;
    c_param* found = nullptr;
    // The search covers indexes 1 to nb, both included, and the first match wins; entry 0 is not
    // looked at.
    for (INT32 p = 1; p <= obj->_params.nb; p++) {
        c_param& param = obj->_params.data[p];
        if (param.data && param_text_equal_no_case(param.get_name(), name)) {
            found = &param;
            break;
        }
    }
    if (found == nullptr)
        return ERR_ANY;
    // The value pointers are refreshed before the write. In a bank, for example, param_attach
    // points parameter i + 1 at item i's name.
    obj->param_attach();
    if (quoted)
        return found->set_value_from_str(value);
    // A type at least 256 wide takes its text as it stands, even without quotes; narrower types go
    // through a number.
    if (param_type_width(found->get_type_word()) >= 256)
        return found->set_value_str(value);
    double x = 0.0;
    {
        // strtod follows the current locale: where the decimal mark is a comma, "1.5" would be
        // read as 1.
        c_locale_scope c_numbers;
        // Null or non-numeric text gives 0, which is then stored like any other value; "12abc"
        // gives 12.
        x = std::strtod(value ? value : "", nullptr);
    }
    return found->set_value_num_from_double(x);
}

obj_net_services obj_net_service;

// ---------------------------------------------------------------- OSC

INT32 (*osc_packet_route)(c_obj_ui* obj, const void* data, INT32 length) = nullptr;
void (*osc_message_trace)(const osc_message_view& message) = nullptr;
bool (*osc_packet_take)(const c_obj_ui* taker, C_PCHAR address, o_str& packet) = nullptr;

void c_obj_ui::osc_receive_buffer(c_obj_ui* obj, const o_str& buffer)
{
    osc_receive(obj, buffer.data, buffer.len);
}

INT32 c_obj_ui::osc_receive_all(c_obj_ui* obj, C_PCHAR address)
{
    if (obj == nullptr || address == nullptr || osc_packet_take == nullptr)
        return 0;
    INT32 count = 0;
    o_str packet;
    // The count is of packets taken, whether or not osc_receive routed them.
    while (osc_packet_take(obj, address, packet)) {
        osc_receive(obj, packet.data, packet.len);
        packet.clear();
        count++;
    }
    return count;
}

void c_obj_ui::osc_receive(c_obj_ui* obj, const void* data, INT32 length)
{
    if (obj == nullptr || data == nullptr || length <= 0 || osc_packet_route == nullptr)
        return;
    osc_packet_route(obj, data, length);
}
