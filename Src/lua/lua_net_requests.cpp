// The `requests` table under `net`: asynchronous HTTP requests by id, the
// process-wide credentials, and JSON texts turned into nested tables.
// Bindings run on the view thread; each request runs on a worker of the
// HTTP layer and shares only its own pending record with this thread.
#include <lua.hpp>
#include <strings.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "base/print.h"
#include "files/dir.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_net.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"
#include "platform/http_client.h"

namespace {

// Header names compared without regard to case, in that order.
struct header_name_less {
    // Only a negative strcasecmp() result counts as less, so two spellings of one name are neither
    // less nor greater than each other. The map then treats "Accept" and "accept" as a single key.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using header_map = std::map<std::string, std::string, header_name_less>;

// Deepest nesting of objects and arrays that json_to_table converts.
constexpr int JSON_DEPTH_MAX = 64;

// One set of credentials and one time-out serve all scripts. The bindings reach it through state()
// without a lock, so it must stay on the view thread. Whatever a worker needs is put into the
// request before it starts.
struct requests_state {
    // Holds a handle from a successful start until its result is taken. A request that is never
    // polled to its end keeps its entry.
    std::map<UINT32, http_handle> list;
    // The id of the last request started. It rises only after a start succeeds, so the first id is
    // 1 and a refused request uses up no number.
    UINT32 counter = 0;
    // The mode is kept apart from the switch below. disable_auth() turns only the switch off, and
    // enable_auth() can bring the same credentials back without the script giving them again.
    http_auth mode = http_auth::none;
    bool enabled = false;
    std::string user;
    std::string password;
    std::string token;
    // Seconds a request may take before it is ended: none unless a script
    // sets one (0: no limit).
    double timeout_seconds = 0;
};

// The local static is built on the first call, so no other file's start-up order matters.
requests_state& state()
{
    static requests_state s;
    return s;
}

// Narrows the half-open range a to b from both ends. In a text of blanks a meets b, and the result
// is empty rather than out of range.
std::string trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        a++;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        b--;
    return text.substr(a, b - a);
}

// Header text "name: value, name: value" (braces dropped) to a header map;
// no text gives the default header. A name given twice keeps its first
// spelling and takes the later value.
header_map header_from_text(C_PCHAR text)
{
    header_map map;
    // Only a missing or empty text brings the default header. The text "{}" is not empty, so it
    // gives a map without entries and the request carries no accept header from here.
    if (text == nullptr || *text == 0) {
        map.emplace("accept", "application/json");
        return map;
    }
    std::string rest;
    for (C_PCHAR p = text; *p; p++)
        if (*p != '{' && *p != '}')
            rest += *p;
    size_t start = 0;
    // The test includes start == rest.size(), where substr() still gives an empty piece, so a text
    // ending in a comma finishes normally. After the last piece start is size + 1, which ends the
    // loop.
    while (start <= rest.size()) {
        size_t comma = rest.find(',', start);
        if (comma == std::string::npos)
            comma = rest.size();
        // A comma ends a piece wherever it stands, so a value can't hold one. The first colon
        // splits name from value, so "x: a:b" gives x the value "a:b". A piece without a colon, or
        // with an empty side, is dropped.
        const std::string piece = rest.substr(start, comma - start);
        const size_t colon = piece.find(':');
        if (colon != std::string::npos) {
            const std::string name = trim(piece.substr(0, colon));
            const std::string value = trim(piece.substr(colon + 1));
            if (!name.empty() && !value.empty())
                map.insert_or_assign(name, value);
        }
        start = comma + 1;
    }
    return map;
}

// In HTTP/1.x a line break ends a header line, so the text after it would count as a further line
// of the request. issue() tests the URL and each header name and value with this before it starts
// anything.
bool has_line_break(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// A path named by a script that came over the network: relative, without
// "..", and then placed in the user folder. False when it would leave it.
bool network_path(std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Cuts the path at both kinds of slash and compares whole parts. "a/../b" and "a/.." are
    // refused, while "a..b/c" passes because ".." is only a piece of a name there.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    std::string base = dir_user.c_str();
    if (!base.empty() && base.back() != '/')
        base += '/';
    // The caller's path is rewritten only here, after the last test, so a refusal leaves it as it
    // was.
    path = base + path;
    return true;
}

// Reads a text argument: nil raises, a number gives its text, other types
// give false (nothing may go ahead).
bool read_text(const lua_context& context, int position, std::string& out)
{
    // The text is copied into the caller's string, so it no longer depends on the Lua stack. On a
    // false return the caller's string is unchanged.
    C_PCHAR text = lua_check_str(context, position);
    if (text == nullptr)
        return false;
    out = text;
    return true;
}

// The scheme and host of a URL, for lines: no user, password, path or query.
std::string url_host(const std::string& url)
{
    size_t begin = url.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    size_t end = url.find_first_of("/?#", begin);
    std::string host = url.substr(0, end == std::string::npos ? url.size() : end);
    // The last '@' is used, so a password that holds one goes as a whole. The path was cut off
    // before, so an '@' in it can't be taken for the end of the password.
    const size_t at = host.rfind('@');
    if (at != std::string::npos && at >= begin)
        host.erase(begin, at + 1 - begin);
    // Control characters would break up the printed line. The cast keeps bytes from 0x80 up from
    // comparing as negative, which would turn them into question marks too.
    for (char& c : host)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = '?';
    return host;
}

// Said on the request's worker when its time-out ends it.
void timed_out(const char* label, double seconds)
{
    print_error("%s() %s ended by its time-out after %g s without a whole answer (set_timeout changes it)",
                "qvklua::n_net_requests", label ? label : "request", seconds);
}

// Said on the request's worker when a download's file could not be made or
// written; the result the script polls carries the same text. Downloads to
// the same file that fail alike are counted by the print layer.
void file_failed(const char* file_error)
{
    print_error("%s() %s", "qvklua::n_net_requests::download", file_error ? file_error : "");
}

// Issues one request and pushes its id; nothing pushed when refused.
int issue(const lua_context& context, http_request request)
{
    // The common end of every request binding. The checks come first, then credentials, time-out
    // and label are added, and only then is the request handed over, since nothing may be changed
    // in it afterwards.
    requests_state& s = state();
    if (has_line_break(request.url)) {
        lua_print_error(context, "refused: line break in the URL");
        return 0;
    }
    for (const auto& [name, value] : request.headers) {
        if (has_line_break(name) || has_line_break(value)) {
            lua_print_error(context, "refused: line break in a header");
            return 0;
        }
    }
    // Both the switch and a mode are needed. The request gets its own copies, so a later set or
    // clear of the credentials doesn't reach a request already issued.
    if (s.enabled && s.mode != http_auth::none) {
        request.auth = s.mode;
        if (s.mode == http_auth::bearer)
            request.token = s.token;
        else {
            request.user = s.user;
            request.password = s.password;
        }
    }
    request.timeout_seconds = s.timeout_seconds;
    // The label names the id the request will get if it starts, hence counter + 1. It must be
    // built before the move below, which takes the URL away.
    request.label = "request " + std::to_string(s.counter + 1) + " to " + url_host(request.url);
    http_handle handle = http_start(std::move(request));
    if (!handle) {
        lua_print_error(context, "can't start a request");
        return 0;
    }
    s.counter++;
    s.list[s.counter] = std::move(handle);
    lua_pushnumber(context.L, s.counter);
    return 1;
}

// For methods without a body. No header map is made here, so the default accept header of
// header_from_text() is not added.
int request_url_only(lua_State* L, C_PCHAR name, C_PCHAR method)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    http_request request;
    request.method = method;
    if (!read_text(context, -1, request.url))
        return 0;
    return issue(context, std::move(request));
}

// Takes the URL, the body and optional header text. A nil header counts as left out; it is caught
// before lua_check_str(), which would raise on it.
int request_with_body(lua_State* L, C_PCHAR name, C_PCHAR method)
{
    const lua_context context{L, name};
    static const int counts[] = {2, 3};
    const int n = lua_check_count_choice(context, counts, 2);
    http_request request;
    request.method = method;
    if (!read_text(context, 1, request.url) || !read_text(context, 2, request.body))
        return 0;
    C_PCHAR header_text = nullptr;
    if (n == 3 && !lua_isnil(L, 3)) {
        header_text = lua_check_str(context, 3);
        if (header_text == nullptr)
            return 0;
    }
    const header_map headers = header_from_text(header_text);
    request.headers.assign(headers.begin(), headers.end());
    return issue(context, std::move(request));
}

int get(lua_State* L)
{
    return request_url_only(L, "qvklua::n_net_requests::get", "GET");
}

// The prefix is needed because delete is a C++ keyword. Scripts see the name from the table at the
// end.
int fn_delete(lua_State* L)
{
    return request_url_only(L, "qvklua::n_net_requests::fn_delete", "DELETE");
}

int post(lua_State* L)
{
    return request_with_body(L, "qvklua::n_net_requests::post", "POST");
}

int put(lua_State* L)
{
    return request_with_body(L, "qvklua::n_net_requests::put", "PUT");
}

int patch(lua_State* L)
{
    return request_with_body(L, "qvklua::n_net_requests::patch", "PATCH");
}

// Sets a download path instead of a body and leaves the method at what http_request starts with.
int download(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net_requests::download"};
    lua_check_count(context, 2);
    http_request request;
    if (!read_text(context, 1, request.url) || !read_text(context, 2, request.download_path))
        return 0;
    if (request.download_path.empty()) {
        lua_print_error(context, "no file name");
        return 0;
    }
    // The null test matters: with no wrap on the stack and g_lua_wrap_net also null, the two would
    // compare equal. network_path() runs only for a network script and replaces the path in place;
    // other scripts' paths go through as given.
    if (lua_wrap_stack_top() != nullptr && lua_wrap_stack_top() == g_lua_wrap_net &&
        !network_path(request.download_path)) {
        lua_print_error(context, "refused: a network script may only write inside the user folder");
        return 0;
    }
    return issue(context, std::move(request));
}

// Both texts are read into locals first, so a call that fails halfway leaves the earlier
// credentials whole. Setting them also switches them on, even after disable_auth().
int set_user_auth(lua_State* L, C_PCHAR name, http_auth mode)
{
    const lua_context context{L, name};
    lua_check_count(context, 2);
    std::string user, password;
    if (!read_text(context, 1, user) || !read_text(context, 2, password))
        return 0;
    requests_state& s = state();
    s.user = std::move(user);
    s.password = std::move(password);
    s.mode = mode;
    s.enabled = true;
    lua_pushnumber(L, 1);
    return 1;
}

int set_basic_auth(lua_State* L)
{
    return set_user_auth(L, "qvklua::n_net_requests::set_basic_auth", http_auth::basic);
}

int set_digest_auth(lua_State* L)
{
    return set_user_auth(L, "qvklua::n_net_requests::set_digest_auth", http_auth::digest);
}

int set_ntlm_auth(lua_State* L)
{
    return set_user_auth(L, "qvklua::n_net_requests::set_ntlm_auth", http_auth::ntlm);
}

// The user and password of an earlier call stay stored, but issue() sends only the token while the
// mode is bearer.
int set_oauth(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net_requests::set_oauth"};
    lua_check_count(context, 1);
    std::string token;
    if (!read_text(context, 1, token))
        return 0;
    requests_state& s = state();
    s.token = std::move(token);
    s.mode = http_auth::bearer;
    s.enabled = true;
    lua_pushnumber(L, 1);
    return 1;
}

// Setting the mode to none is what makes a later enable_auth() answer 0. The time-out and the
// pending requests are left alone.
int clear_auth(lua_State* L)
{
    requests_state& s = state();
    s.enabled = false;
    s.mode = http_auth::none;
    s.user.clear();
    s.password.clear();
    s.token.clear();
    lua_pushnumber(L, 1);
    return 1;
}

int enable_auth(lua_State* L)
{
    requests_state& s = state();
    if (s.mode == http_auth::none) {
        lua_pushnumber(L, 0);
        return 1;
    }
    s.enabled = true;
    lua_pushnumber(L, 1);
    return 1;
}

int disable_auth(lua_State* L)
{
    state().enabled = false;
    lua_pushnumber(L, 1);
    return 1;
}

// False can mean an unknown id, a request still running, or one that ended without a status. A
// result is given once: the entry is erased when taken, so asking again for the same id gives
// false.
int get_request_result_if_done(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net_requests::get_request_result_if_done"};
    lua_check_count(context, 1);
    const UINT32 id = lua_check_uint32(context, 1);
    requests_state& s = state();
    auto it = s.list.find(id);
    if (it == s.list.end() || !http_ready(it->second)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // The response is moved out before the erase, which destroys the handle it came from.
    http_response response = http_take(it->second);
    s.list.erase(it);
    if (response.status_code == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_createtable(L, 0, 5);
    lua_pushnumber(L, (lua_Number)response.status_code);
    lua_setfield(L, -2, "status_code");
    lua_pushstring(L, response.text.c_str());
    lua_setfield(L, -2, "text");
    lua_pushstring(L, response.url.c_str());
    lua_setfield(L, -2, "url");
    lua_pushnumber(L, response.elapsed);
    lua_setfield(L, -2, "elapsed");
    // A download that did not reach its file says so beside its status.
    if (!response.file_error.empty()) {
        lua_pushstring(L, response.file_error.c_str());
        lua_setfield(L, -2, "file_error");
    }
    return 1;
}

// The time-out of the requests issued from now on, in seconds (0: none).
int set_timeout(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net_requests::set_timeout"};
    lua_check_count(context, 1);
    if (lua_type(L, 1) != LUA_TNUMBER) {
        lua_print_error(context, "the time-out is a number of seconds");
        return 0;
    }
    const double seconds = lua_tonumber(L, 1);
    // Written as a negated test so that NaN, for which every comparison is false, is refused with
    // the negative numbers. The upper bound is 86400 * 365 = 31536000 seconds and also stops
    // infinity.
    if (!(seconds >= 0) || seconds > 86400.0 * 365) {
        lua_print_error(context, "a time-out of %g s: from 0 (none) to a year", seconds);
        return 0;
    }
    state().timeout_seconds = seconds;
    lua_pushnumber(L, 1);
    return 1;
}

// Keys are ids and values are 1 for finished or 0 for running. Ids of taken results are missing,
// so a script should walk it with pairs(). Nothing is taken from the list.
int get_request_list(lua_State* L)
{
    lua_newtable(L);
    for (const auto& [id, handle] : state().list) {
        lua_pushnumber(L, id);
        lua_pushnumber(L, http_ready(handle) ? 1 : 0);
        lua_settable(L, -3);
    }
    return 1;
}

bool json_value_push(lua_State* L, const rapidjson::Value& value, int depth);

// Pushes a table of the object's members; false (nothing pushed) when the
// nesting is too deep.
bool json_object_to_table(lua_State* L, const rapidjson::Value& object, int depth)
{
    if (depth > JSON_DEPTH_MAX || !lua_checkstack(L, 4))
        return false;
    lua_newtable(L);
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
        // A null member is left out, which a script reads as nil just the same.
        if (m->value.IsNull())
            continue;
        lua_pushlstring(L, m->name.GetString(), strlen(m->name.GetString()));
        // On failure no value was pushed, so only the key and this table are on top. Each level
        // removes its own, and the stack ends as it was at the first call.
        if (!json_value_push(L, m->value, depth)) {
            lua_pop(L, 2);
            return false;
        }
        lua_settable(L, -3);
    }
    return true;
}

bool json_array_to_table(lua_State* L, const rapidjson::Value& array, int depth)
{
    if (depth > JSON_DEPTH_MAX || !lua_checkstack(L, 4))
        return false;
    lua_newtable(L);
    int position = 0;
    for (const rapidjson::Value& element : array.GetArray()) {
        // Counted before the null test, so elements keep their places: [10, null, 30] gives
        // entries 1 and 3, with nothing at 2.
        position++;
        if (element.IsNull())
            continue;
        if (!json_value_push(L, element, depth)) {
            lua_pop(L, 1);
            return false;
        }
        lua_rawseti(L, -2, position);
    }
    return true;
}

// Pushes exactly one value on true and nothing on false. Booleans become 1 and 0, and since 0
// counts as true in Lua, a script must compare with 0. The depth grows only for objects and
// arrays.
bool json_value_push(lua_State* L, const rapidjson::Value& value, int depth)
{
    if (value.IsString())
        lua_pushstring(L, value.GetString());
    else if (value.IsBool())
        lua_pushnumber(L, value.GetBool() ? 1 : 0);
    else if (value.IsInt64())
        lua_pushnumber(L, (lua_Number)value.GetInt64());
    else if (value.IsUint64())
        lua_pushnumber(L, (lua_Number)value.GetUint64());
    else if (value.IsNumber())
        lua_pushnumber(L, value.GetDouble());
    else if (value.IsObject())
        return json_object_to_table(L, value, depth + 1);
    else if (value.IsArray())
        return json_array_to_table(L, value, depth + 1);
    else
        lua_pushnil(L);
    return true;
}

int json_to_table(lua_State* L)
{
    const lua_context context{L, "qvklua::n_net_requests::json_to_table"};
    lua_check_count(context, 1);
    C_PCHAR text = lua_check_str(context, -1);
    if (text == nullptr)
        return 0;
    rapidjson::Document document;
    // The iterative parser keeps deep documents off the machine stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text);
    if (document.HasParseError() || !document.IsObject()) {
        lua_pushnil(L);
        return 1;
    }
    // Starts at depth 1, so 64 nested levels convert and a 65th fails the whole document. Nothing
    // is left on the stack then, and the nil makes up the one result.
    if (!json_object_to_table(L, document, 1))
        lua_pushnil(L);
    return 1;
}

const lua_binding bindings[] = {
    {"get", get, nullptr},
    {"post", post, nullptr},
    {"put", put, nullptr},
    {"patch", patch, nullptr},
    {"delete", fn_delete, nullptr},
    {"download", download, nullptr},
    {"set_basic_auth", set_basic_auth, nullptr},
    {"set_digest_auth", set_digest_auth, nullptr},
    {"set_ntlm_auth", set_ntlm_auth, nullptr},
    {"set_oauth", set_oauth, nullptr},
    {"clear_auth", clear_auth, nullptr},
    {"enable_auth", enable_auth, nullptr},
    {"disable_auth", disable_auth, nullptr},
    {"get_request_result_if_done", get_request_result_if_done, nullptr},
    {"get_request_list", get_request_list, nullptr},
    {"json_to_table", json_to_table, nullptr},
    {"set_timeout", set_timeout, nullptr},
};
// Adding or removing a binding means changing this count too.
static_assert(std::size(bindings) == 17);

}  // namespace

namespace qvklua::n_net_requests {

void register_all(lua_State* L)
{
    lua_register_subtable(L, "requests", bindings, static_cast<INT32>(std::size(bindings)));
    http_timed_out_hook = timed_out;
    http_file_failed_hook = file_failed;
}

// Counts finished requests whose result no script has taken yet, as well as running ones.
int pending_count()
{
    return static_cast<int>(state().list.size());
}

}  // namespace qvklua::n_net_requests
