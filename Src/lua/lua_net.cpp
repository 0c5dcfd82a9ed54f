// The `net` script table: OSC messages out (bundled per destination or at
// once), received OSC messages taken as tables, Lua and TEXT_8 texts to other
// instances, Wake-on-LAN packets and link restarts; and the plug of the
// "net" and "midi" registrars. View thread.
#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/print.h"
#include "lua/lua_check.h"
#include "lua/lua_net.h"
#include "lua/lua_register.h"
#include "lua/lua_state.h"
#include "net/net.h"
#include "net/net_blk.h"
#include "net/net_link.h"
#include "net/net_osc_out.h"
#include "net/net_peer_errors.h"
#include "net/osc.h"

namespace {

constexpr INT32 WOL_SIZE = 102;

// Rough size of a message, to decide whether it still fits the open bundle.
INT32 message_estimate(lua_State* L, size_t address_len, int first, int top)
{
    const INT32 values = top - first + 1 > 0 ? top - first + 1 : 0;
    INT32 size = (INT32)(address_len / 4 * 4) + 8 + 4 * values;
    for (int i = first; i <= top; i++)
        if (lua_type(L, i) == LUA_TSTRING)
            size += (INT32)(lua_objlen(L, i) / 4 * 4);
    size += (values + 1) / 4 * 4 + 4;
    return size;
}

void append_values(const lua_context& context, OutboundPacketStream& stream, int first, int top)
{
    lua_State* L = context.L;
    const lua_context script{L, nullptr};
    for (int i = first; i <= top; i++) {
        if (stream.Capacity() - stream.Size() < 8) {
            ::print_error("OSC : Out of Memory");
            lua_print_error(script, "osc_send() no more space in OutboundPacketStream at argument index %d", i);
            return;
        }
        const int type = lua_type(L, i);
        switch (type) {
        case LUA_TNUMBER: {
            const float value = (float)lua_tonumber(L, i);
            if (value == std::floor(value) && value >= -2147483648.0f && value < 2147483648.0f)
                stream.AddInt32((INT32)value);
            else
                stream.AddFloat(value);
            break;
        }
        case LUA_TSTRING:
            stream.AddString(lua_tostring(L, i));
            break;
        case LUA_TBOOLEAN:
            stream.AddBool(lua_toboolean(L, i) != 0);
            break;
        case LUA_TNIL:
            stream.AddNil();
            break;
        default:
            stream.AddNil();
            lua_print_error(script, "osc_send() don't deal with argument of type %s, pushing nil instead",
                            lua_type_name(type));
            break;
        }
    }
}

int osc_send_with(lua_State* L, C_PCHAR name, bool bundle)
{
    const lua_context context{L, name};
    const int top = lua_check_count_range(context, 2, -1);
    const INT32 destination = lua_check_int(context, 1);
    C_PCHAR address = lua_check_str(context, 2);
    if (address == nullptr)
        return 0;
    if (!osc_destination_check(destination))
        return 0;
    OutboundPacketStream* stream = nullptr;
    if (bundle) {
        osc_streams_create();
        stream = osc_stream(destination);
        char* bundle_address = osc_stream_bundle_address(destination);
        const size_t address_len = strlen(address);
        if (stream->IsBundleInProgress()) {
            const INT32 room = (INT32)stream->Capacity() - (INT32)stream->Size() - 20;
            if (strcmp(bundle_address, address) != 0 || address_len >= OSC_STREAM_ADDRESS_SIZE ||
                message_estimate(L, address_len, 3, top) > room)
                osc_stream_close_and_send(destination);
        }
        if (!stream->IsBundleInProgress()) {
            stream->Clear();
            stream->BeginBundle(OSC_TIME_TAG_IMMEDIATE);
            snprintf(bundle_address, OSC_STREAM_ADDRESS_SIZE, "%s", address);
        }
    } else {
        stream = &osc_stream_of_thread();
        stream->Clear();
    }
    stream->BeginMessage(address);
    append_values(context, *stream, 3, top);
    stream->EndMessage();
    if (!bundle && stream->IsReady()) {
        if (c_net::instance)
            c_net::instance->send_osc(destination, stream->Data(), (INT32)stream->Size());
        stream->Clear();
    }
    return 0;
}

int osc_send(lua_State* L)
{
    return osc_send_with(L, "qvklua::n_net::osc_send", true);
}

int osc_send_no_bundle(lua_State* L)
{
    return osc_send_with(L, "qvklua::n_net::osc_send_no_bundle", false);
}

int osc_flush(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net::osc_flush"};
    lua_check_count(context, 1);
    const INT32 destination = lua_check_int(context, 1);
    if (c_net::instance)
        c_net::instance->osc_flush(destination);
    else if (osc_destination_check(destination))
        osc_stream_close_and_send(destination);
    return 0;
}

void push_osc_argument(lua_State* L, const osc_arg_iterator& it)
{
    switch (*it.type_tag) {
    case 'F':
        lua_pushboolean(L, 0);
        break;
    case 'T':
        lua_pushboolean(L, 1);
        break;
    case 'I':
        lua_pushnumber(L, DBL_MAX);
        break;
    case 'S':
    case 's':
        lua_pushstring(L, osc_arg_as_string_unchecked(it));
        break;
    case 'c': {
        const char c = osc_arg_as_char_unchecked(it);
        lua_pushlstring(L, &c, 1);
        break;
    }
    case 'd':
        lua_pushnumber(L, osc_arg_as_double_unchecked(it));
        break;
    case 'f':
        lua_pushnumber(L, osc_arg_as_float_unchecked(it));
        break;
    case 'i':
        lua_pushnumber(L, osc_arg_as_int32_unchecked(it));
        break;
    case 'h':
    case 't':
        lua_pushnumber(L, (lua_Number)osc_arg_as_int64_unchecked(it));
        break;
    case 'm':
    case 'r':
        lua_pushnumber(L, osc_arg_as_rgba_unchecked(it));
        break;
    default:
        lua_pushnil(L);
        break;
    }
}

// Appends one message as entry `n` + 1 of the table on top; the new count.
int add_message(lua_State* L, const char* bytes, INT32 size, int n)
{
    osc_message_view view;
    osc_parse_message(view, bytes, size);
    if (!view.valid)
        return n;
    lua_newtable(L);
    lua_newtable(L);
    int part = 0;
    const char* p = view.address;
    while (*p) {
        while (*p == '/')
            p++;
        const char* start = p;
        while (*p && *p != '/')
            p++;
        if (p > start) {
            lua_pushlstring(L, start, (size_t)(p - start));
            lua_rawseti(L, -2, ++part);
        }
    }
    lua_setfield(L, -2, "tags");
    if (osc_message_argument_count(view) > 0) {
        lua_newtable(L);
        int index = 0;
        for (osc_arg_iterator it = osc_arg_begin(view); !osc_arg_at_end(it, view); osc_arg_iterator_next(it)) {
            push_osc_argument(L, it);
            lua_rawseti(L, -2, ++index);
        }
        lua_setfield(L, -2, "args");
    }
    lua_rawseti(L, -2, n + 1);
    return n + 1;
}

int osc_take_by_start(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net::osc_take_by_start"};
    static const int counts[] = {0, 1};
    const int n_args = lua_check_count_choice(context, counts, 2);
    C_PCHAR prefix = "";
    if (n_args == 1) {
        prefix = lua_check_str(context, 1);
        if (prefix == nullptr)
            return 0;
    }
    c_net* hub = c_net::instance;
    if (!hub)
        return 0;
    c_net_blk* blk = hub->osc_take_by_start(prefix);
    if (!blk)
        return 0;
    lua_newtable(L);
    int n = 0;
    while (blk) {
        // What is wrong in the packet is its sender's.
        osc_peer_scope scope(blk->sender.c_str());
        if (blk->len > 0 && blk->data[0] == '#') {
            osc_bundle_view bundle;
            osc_parse_bundle(bundle, blk->data, blk->len);
            if (bundle.valid) {
                const char* slot = osc_bundle_first_element(bundle);
                for (UINT32 e = 0; e < bundle.element_count; e++, slot = osc_element_next(slot)) {
                    const UINT32 size = osc_element_size(slot);
                    const char* contents = osc_element_contents(slot);
                    if ((size & 0x80000000u) || size == 0 || contents[0] != '#')
                        n = add_message(L, contents, (INT32)size, n);
                    else
                        lua_print_error(lua_context{L, nullptr}, "this is bundle in Bundle Osc, can't treat this for now");
                }
            }
        } else {
            n = add_message(L, blk->data, blk->len, n);
        }
        hub->give_back_block(blk);
        blk = hub->osc_take_by_start(prefix);
    }
    return 1;
}

int lua_send(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net::lua_send"};
    const int top = lua_check_count_range(context, 3, -1);
    const INT32 link = lua_check_int(context, 1);
    const INT32 channel = lua_check_int(context, 2);
    for (int i = 3; i <= top; i++) {
        C_PCHAR text = lua_check_str(context, i);
        if (text == nullptr)
            continue;
        c_net* hub = c_net::instance;
        if (hub && hub->running)
            hub->sendto(link, (UINT32)channel, BLK_LUA, text, (INT32)strlen(text) + 1);
    }
    return 0;
}

int send_text8(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net::send_text8"};
    const int top = lua_check_count_range(context, 2, -1);
    const INT32 link = lua_check_int(context, 1);
    for (int i = 2; i <= top; i++) {
        C_PCHAR text = lua_check_str(context, i);
        if (text == nullptr)
            continue;
        std::vector<char> packet(strlen(text) + 2);
        packet[0] = 0x12;
        memcpy(packet.data() + 1, text, strlen(text) + 1);
        if (c_net::instance)
            c_net::instance->sendto_raw(link, packet.data(), (INT32)packet.size());
    }
    return 0;
}

int send_magic_packet(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net::send_magic_packet"};
    lua_check_count(context, 2);
    const INT32 link = lua_check_int(context, 1);
    C_PCHAR mac_text = lua_check_str(context, 2);
    if (mac_text == nullptr)
        return 0;
    const size_t len = strlen(mac_text);
    UINT8 mac[6] = {};
    for (size_t k = 0; k < 6; k++) {
        const size_t at = 3 * k;
        if (at >= len)
            break;
        mac[k] = (UINT8)(strtoul(mac_text + at, nullptr, 16) % 256);
    }
    UINT8 packet[WOL_SIZE];
    memset(packet, 0xFF, 6);
    for (int r = 0; r < 16; r++)
        memcpy(packet + 6 + 6 * r, mac, 6);
    if (c_net::instance)
        c_net::instance->sendto_raw(link, packet, WOL_SIZE);
    return 0;
}

int restart(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net::restart"};
    lua_check_count(context, 1);
    const INT32 index = lua_check_int(context, 1);
    c_net* hub = c_net::instance;
    if (!hub || index < 0 || index >= c_net::LINK_NB || !hub->links[index]) {
        ::print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", index);
        return 0;
    }
    hub->links[index]->restart();
    return 0;
}

const lua_binding bindings[] = {
    {"osc_send", osc_send, nullptr},
    {"osc_send_no_bundle", osc_send_no_bundle, nullptr},
    {"osc_flush", osc_flush, nullptr},
    {"osc_take_by_start", osc_take_by_start, nullptr},
    {"lua_send", lua_send, nullptr},
    {"send_text8", send_text8, nullptr},
    {"send_magic_packet", send_magic_packet, nullptr},
    {"restart", restart, nullptr},
};
static_assert(std::size(bindings) == 8);

}  // namespace

namespace qvklua::n_net {

void register_all(lua_State* L)
{
    lua_register_subtable(L, "net", bindings, static_cast<INT32>(std::size(bindings)));
    lua_getfield(L, -1, "net");
    qvklua::n_net_requests::register_all(L);
    lua_pop(L, 1);
    osc_streams_create();
}

}  // namespace qvklua::n_net

void lua_net_plug()
{
    lua_registrar_set("net", qvklua::n_net::register_all);
    lua_registrar_set("midi", qvklua::n_midi::register_all);
    // The script streams that the table's registration makes go with the state.
    lua_release_output_streams = &osc_streams_delete;
}
