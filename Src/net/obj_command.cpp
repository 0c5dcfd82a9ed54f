// Text commands between instances: received lines applied to objects, and
// parameter changes sent as lines (obj_command.h). View thread only.
#include "net/obj_command.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/print.h"
#include "base/number_text.h"
#include "files/asc_parser.h"
#include "files/folders/user_path.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/net_peer.h"
#include "net/net_peer_errors.h"
#include "object/bind.h"
#include "object/command.h"
#include "object/obj_ref.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_origin.h"

namespace {

// A received text as it may be printed: control bytes replaced, cut to the
// room of one printed line. Nothing is allocated.
C_PCHAR printable(C_PCHAR text)
{
    thread_local char shown[PRINT_BUFFER_SIZE];
    size_t n = 0;
    for (; text && text[n] && n + 1 < sizeof shown; n++) {
        const unsigned char u = static_cast<unsigned char>(text[n]);
        shown[n] = (u < 0x20 || u == 0x7F) ? '?' : text[n];
    }
    shown[n] = 0;
    return shown;
}

// The parameter of that name names a file or a folder: a file or folder
// name, or an item of a bank ("Bind_" rows, which name the shows, modules
// and files the bank loads).
bool names_a_file(c_obj_ui* obj, C_PCHAR name)
{
    if (dynamic_cast<c_bind_abstract*>(obj) && strncasecmp(name, "Bind_", 5) == 0)
        return true;
    if (obj->_params.data == nullptr)
        return false;
    for (INT32 p = 1; p <= obj->_params.nb; p++) {
        const c_param& param = obj->_params.data[p];
        if (param.data && param_text_equal_no_case(param.get_name(), name))
            return param.get_type() == param_type::File_name || param.get_type() == param_type::Dir_name;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- received lines

bool obj_command_parse(char* line, C_PCHAR sender)
{
    if (line == nullptr)
        return false;
    if (!net_peer_is_allowed(c_net::instance, sender))
        return false;
    print_debug("COMMAND : %s", printable(line));

    c_asc_parser parser(line);
    char* word = parser.get_word();
    if (word == nullptr)
        return false;
    if (std::strcmp(word, "obj_find(") != 0) {
        print_error("%s() dont understand : %s", "command_do", printable(word));
        return false;
    }

    bool quoted = false;
    char* designator = parser.get_arg(quoted);
    if (designator == nullptr)
        return false;
    c_obj_ui* obj = nullptr;
    if (quoted) {
        obj = obj_find(designator);
    } else {
        const UINT32 n = static_cast<UINT32>(text_to_int32(designator, nullptr));
        obj = n <= OBJ_INDEX_MASK ? obj_table_get(n) : nullptr;
    }
    if (obj == nullptr)
        return false;

    char* call = parser.get_word();
    if (call == nullptr)
        return false;
    // A peer's change: the rows set only on this machine refuse it.
    const std::string peer = std::strcmp(sender, NET_PEER_LOCAL) != 0 ? printable(sender) : "";
    param_remote_scope origin(peer.c_str());
    if (std::strcmp(call, ")->set_param(") == 0) {
        bool name_quoted = false;
        char* name = parser.get_arg(name_quoted);
        if (name == nullptr || name[0] == 0)
            return false;
        bool value_quoted = false;
        char* value = parser.get_arg(value_quoted);
        if (value == nullptr || value[0] == 0)
            return false;
        // Names from a peer stay inside the user folders.
        if (std::strcmp(sender, NET_PEER_LOCAL) != 0 && names_a_file(obj, name) && !path_stays_below(value)) {
            const std::string from = printable(sender);
            const std::string row = printable(name);
            char line[PRINT_BUFFER_SIZE];
            snprintf(line, sizeof line, "%s() refused from %s: %s of %s names \"%s\", outside the user folders",
                     "obj_command_parse", from.c_str(), row.c_str(), obj->get_class_name(), printable(value));
            // One line per name refused, its repeats counted.
            net_peer_error((std::string("name outside the user folders ") + value).c_str(), from.c_str(), line);
            return false;
        }
        c_obj_ui::set_param_value(obj, name, value, value_quoted);
        return true;
    }
    if (std::strcmp(call, ")->do_command(") == 0) {
        // The rest of the line after the blank that ended the call word.
        obj->do_command(parser.get_cur());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- sending

void obj_command_send(c_obj_ui* obj, C_PCHAR call)
{
    c_net* hub = c_net::instance;
    if (hub == nullptr || !hub->remote || obj == nullptr)
        return;
    char line[OBJ_COMMAND_LINE_SIZE];
    int n;
    if (obj->_filename.len > 0)
        n = std::snprintf(line, sizeof line, "obj_find( \"%s\" )->%s;", obj->_name.c_str(), call ? call : "");
    else
        n = std::snprintf(line, sizeof line, "obj_find( %u )->%s;", obj->_id & OBJ_INDEX_MASK, call ? call : "");
    // A cut line would carry another value or name: it is not sent at all.
    if (n < 0 || n >= static_cast<int>(sizeof line)) {
        print_error("%s() command line of %d bytes is longer than %d bytes, not sent", "obj_command_send", n,
                    OBJ_COMMAND_LINE_SIZE - 1);
        return;
    }
    print_verbose("%s", line);
    net_send_text(line);
}

void net_send_text(C_PCHAR text)
{
    c_net* hub = c_net::instance;
    if (hub == nullptr || !hub->running || text == nullptr)
        return;
    const size_t n = std::strlen(text) + 1;
    if (n > static_cast<size_t>(NET_BLK_DATA_SIZE_MAX)) {
        print_error("%s() text of %zu bytes is larger than a block, not sent", "net_send_text", n);
        return;
    }
    hub->sendto(hub->remote_link, 0, BLK_COMMAND_V0, text, static_cast<INT32>(n));
}

void obj_command_init()
{
    param_command_send = obj_command_send;
}

void net_object_links_plug()
{
    obj_net_service.hub_exists = [] { return c_net::instance != nullptr; };
    obj_net_service.send_params = [](UINT32 channel, const void* block, INT32 length) {
        c_net* net = c_net::instance;
        if (net != nullptr && net->running && length > 0)
            net->sendto(0, channel, BLK_DATA, block, length);
    };
    obj_net_service.command_send = obj_command_send;
    obj_net_service.receive_params = [](c_obj_ui* obj, UINT32 channel) {
        c_net* net = c_net::instance;
        INT32 applied = 0;
        if (net == nullptr || obj == nullptr)
            return applied;
        while (c_net_blk* blk = net->take_data_block(static_cast<INT32>(channel))) {
            // The list of allowed peers may have changed since the block came in.
            if (net_peer_is_allowed(net, blk->sender.c_str())) {
                obj->net_receive_params_from(blk->data, blk->data ? blk->len : 0);
                applied++;
            }
            net->give_back_block(blk);
        }
        return applied;
    };
}
