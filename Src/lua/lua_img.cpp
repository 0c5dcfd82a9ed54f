// The script tables qvk.img and qvk.img3d (lua/lua_img.h). Sections: the
// argument readers and the image lookup, slots (reading, readiness, names,
// erase, swap, save), the current image, sizes and formats, GPU transfers
// and copies, pixels, registration.
// View thread: the functions run on the thread that runs the scripts and
// take no lock of their own; the banks lock their slots, the images their
// pixels while a file, an upload or a read-back uses them.
#include "lua/lua_img.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#include "base/fname_stack.h"
#include "base/print.h"
#include "files/folders/user_path.h"
#include "image/bind_img.h"
#include "image/convert/img_conv.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_file.h"
#include "gol/tex/pixel_format.h"
#include "lua/lua_call.h"
#include "lua/lua_check.h"
#include "lua/lua_img_cur.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"

// Turns script calls into work on the image banks. Each Lua entry point is a plain function, or a
// pair stamped from one template, that checks its argument count, resolves its first argument to a
// slot or an image, and pushes its results. The templates reach the right bank and current image
// through img_kind, so the 2D and 3D tables share one body. The state shared between calls is the
// two banks and the two current-image pointers, which set_lua_cur changes and a nil image argument
// reads. Many refusals return no value at all, which a script sees as nil rather than false.
lua_img_hooks lua_img_service;

namespace {

// ---------------------------------------------------------------- arguments and lookup

// What each table works on: its bank and its current image.
template <class T>
struct img_kind;

// cur() returns a reference to the global pointer, so set_lua_cur can assign through it and a
// later call with a nil argument sees the new image. The bank pointer can be null, and the callers
// test it.
template <>
struct img_kind<c_img_2d> {
    static c_bind_img<c_img_2d>* bank() { return bind_img_global.bank_2d; }
    static c_img_2d*& cur() { return img_lua_cur; }
};

template <>
struct img_kind<c_img_3d> {
    static c_bind_img<c_img_3d>* bank() { return bind_img_global.bank_3d; }
    static c_img_3d*& cur() { return img3d_lua_cur; }
};

// A flag argument: a boolean's value, else the number as a 32-bit float is
// neither 0 nor NaN.
bool read_flag(lua_State* L, int position)
{
    // Unlike Lua's own truth rule, the number 0 counts as false here. An argument that is nil,
    // missing or not convertible to a number also gives false, because lua_tonumber answers 0 for
    // it.
    if (lua_type(L, position) == LUA_TBOOLEAN)
        return lua_toboolean(L, position) != 0;
    // The test is made after narrowing to 32 bits, so a tiny value such as 1e-60 rounds to 0 and
    // reads as false. The comparison of f with itself fails only for NaN.
    const FLOAT32 f = static_cast<FLOAT32>(lua_tonumber(L, position));
    return f == f && f != 0.0f;
}

FLOAT32 read_real(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// A real truncated toward zero, kept inside the 32-bit range.
INT32 read_count(lua_State* L, int position)
{
    // The limits are tested before the cast, because converting a double outside the range of an
    // INT32 is undefined in C++. So 2.9 gives 2, -2.9 gives -2, 1e12 gives 2147483647 and NaN
    // gives 0.
    const double d = lua_read_real(L, position);
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    // The lowest value is written as a subtraction because the literal 2147483648 does not fit a
    // 32-bit int before the minus sign is applied.
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<INT32>(d);
}

img_component channel_of(INT32 channel)
{
    return static_cast<img_component>(lua_index_from_1_unchecked(channel));
}

// A file name from a script received over the network must stay inside the
// user folders; false (with the line) when it does not.
bool name_allowed(const lua_context& context, C_PCHAR name)
{
    // The file rule applies only while the wrapper on top of the stack is the network one. The
    // comparison is by identity, so with no network wrapper set each name passes.
    if (g_lua_wrap_net == nullptr || lua_wrap_stack_top() != g_lua_wrap_net)
        return true;
    // A null or empty name passes, so a caller that needs a real name tests for null itself, as
    // read_slot and save do. set_bind_filename relies on this to send a null name on to the bank.
    if (name == nullptr || name[0] == 0 || path_inside_user_folders(name))
        return true;
    // At most 128 characters of the name are printed, so a long string from a script can't flood
    // the line.
    lua_print_error(context, "refused: a network script may only use files inside the user folders (%.128s)", name);
    return false;
}

// The script line running on a state, for the lines of a read it asks
// (img_read_place): made only when a read fails.
std::string script_site_of(void* L)
{
    // The callback type carries a void pointer, so whatever is given to img_read_place beside this
    // function must be a lua_State.
    return lua_script_site(static_cast<lua_State*>(L));
}

// The image argument at a position: nil the table's current image (when
// nil_ok), a slot index otherwise, its slot read from the bank's file list
// when the slot holds nothing usable, a failed read's line naming the
// script line. False when the function must return nothing (a negative
// index); `out` may be null after true.
template <class T>
bool img_from_arg(const lua_context& context, int position, bool nil_ok, T*& out)
{
    // Cleared first so that each early return leaves the caller a defined pointer.
    out = nullptr;
    if (nil_ok && lua_isnil(context.L, position)) {
        out = img_kind<T>::cur();
        return true;
    }
    INT32 index = lua_check_int(context, position);
    // False and a null `out` are different answers. In exist, a negative index pushes nothing,
    // while a missing bank or image pushes false.
    if (index < 0)
        return false;
    c_bind_img<T>* bank = img_kind<T>::bank();
    if (bank == nullptr || bank->size <= 0)
        return true;
    // An index past the end falls back to slot 0 after its message. In a bank of 8 slots, index 12
    // reports a maximum of 7 and the call then works on slot 0, including for functions that write
    // pixels.
    if (index >= bank->size) {
        debug_break("in C++ %s( %d )index too high, maximum is %d",
                    (std::string(c_bind_img<T>::class_name()) + "::get_index_valid").c_str(), index, bank->size - 1);
        index = 0;
    }
    // A local object, so it stays in place until the function returns and covers the read that
    // img_at_loaded may start.
    const img_read_place place(&script_site_of, context.L);
    out = bank->img_at_loaded(index);
    return true;
}

// The image argument of the functions that take or make the slot's image:
// nil the current image, a negative index none, else the slot's image
// (created empty when missing; none for an index the bank refuses).
template <class T>
T* img_or_create(const lua_context& context, int position)
{
    // The current image is returned as it is and may be null, so callers test the result in both
    // cases. Unlike img_from_arg, this path doesn't ask for the slot's file to be read.
    if (lua_isnil(context.L, position))
        return img_kind<T>::cur();
    const INT32 index = lua_check_int(context, position);
    if (index < 0)
        return nullptr;
    c_bind_img<T>* bank = img_kind<T>::bank();
    return bank ? bank->get_or_create(index) : nullptr;
}

// The pixels can be read: a valid image with a CPU copy.
bool has_pixels(c_img_base* image, C_PCHAR name)
{
    // The image must not be null here. The second test matters because an image can be valid with
    // its pixels on the GPU only, and then data is null.
    return image->is_valid(name) && image->data != nullptr;
}

// Values go on the stack in array order, so values[0] becomes the script's first result. The
// binding must return the same n as its result count.
void push_numbers(lua_State* L, const FLOAT32* values, int n)
{
    for (int i = 0; i < n; i++)
        lua_pushnumber(L, values[i]);
}

// ---------------------------------------------------------------- slots

template <class T>
int read_slot(lua_State* L, C_PCHAR name, bool report)
{
    const lua_context context{L, name};
    // Arguments 3 to 6 are optional and count as false when left out. With three arguments only
    // free_on_gpu is read from the script.
    const int n = lua_check_count_range(context, 2, 6);
    const INT32 index = lua_check_int(context, 1);
    C_PCHAR file = lua_check_str(context, 2);
    const bool free_on_gpu = n >= 3 && read_flag(L, 3);
    const bool async = n >= 4 && read_flag(L, 4);
    const bool keep_on_cpu = n >= 5 && read_flag(L, 5);
    const bool premultiply = n >= 6 && read_flag(L, 6);
    if (file == nullptr || !name_allowed(context, file))
        return 0;
    c_bind_img<T>* bank = img_kind<T>::bank();
    if (bank == nullptr)
        return 0;
    // A failed read's lines name the script line that asked, in front.
    if (async) {
        // The loading mark is set before the load is handed over, so an is_ready call made right
        // after this one answers false even if the loader hasn't started. The lock's scope ends
        // with this block, so it is not held across load_texture_async.
        if (T* image = bank->get_or_create(index)) {
            c_img_lock hold(image);
            image->loading = 1;
        }
        // The script position is turned into text now, because the read can run after this call
        // has returned, when the state no longer stands on that line. The direct read below can
        // leave it to a callback.
        const std::string site = lua_script_site(L);
        bank->load_texture_async(index, file, free_on_gpu, keep_on_cpu, premultiply, nullptr, site.c_str());
        // True says only that the read was asked for. The script learns that it has ended through
        // is_ready, and whether pixels arrived through exist.
        lua_pushboolean(L, 1);
        return 1;
    }
    const img_read_place place(&script_site_of, L);
    // load_texture answers 0 for success, so the test is for zero and true is pushed inside it.
    if (bank->load_texture(index, file, false, free_on_gpu, keep_on_cpu, premultiply) == 0) {
        lua_pushboolean(L, 1);
        return 1;
    }
    // A failure returns no value whether or not the line is printed, so a script tests the result
    // for nil, not for false.
    if (report)
        lua_print_error(context, "can't read image %s in bind %d", file, index);
    return 0;
}

template <class T>
int read(lua_State* L, C_PCHAR name)
{
    return read_slot<T>(L, name, true);
}

// Gives the same result as read and leaves out only the closing "can't read image" line.
template <class T>
int read_no_error(lua_State* L, C_PCHAR name)
{
    return read_slot<T>(L, name, false);
}

template <class T>
int is_ready(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const INT32 index = lua_check_int(context, 1);
    c_bind_img<T>* bank = img_kind<T>::bank();
    // Stays false for a missing bank, an index out of range, an empty slot or an image held by
    // someone else. The script can't tell these cases apart.
    bool ready = false;
    if (bank != nullptr && bank->is_index_valid(index)) {
        // Calls img_at, not the img_at_loaded that img_from_arg uses to read a slot's file,
        // because a script may poll this function often.
        T* image = bank->img_at(index);
        // Never waits: a holder (a loader reading, an upload) means not ready.
        if (image != nullptr && image->try_lock()) {
            // Only the loading mark is looked at, so an image without pixels also counts as ready
            // once no load is pending. exist is the function that tests for pixels.
            ready = image->loading == 0;
            image->unlock();
        }
    }
    lua_pushboolean(L, ready ? 1 : 0);
    return 1;
}

// Asking can itself read the file, since img_from_arg loads a slot that holds nothing usable. The
// answer is therefore whether pixels are there after that attempt, and the call can take as long
// as the read.
template <class T>
int exist(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    T* image = nullptr;
    if (!img_from_arg<T>(context, 1, false, image))
        return 0;
    lua_pushboolean(L, image != nullptr && image->no_data == 0);
    return 1;
}

template <class T>
int get_bind_index(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    // Position -1 is the top of the stack, which with exactly one argument is the same as position
    // 1.
    C_PCHAR text = lua_check_str(context, -1);
    c_bind_img<T>* bank = img_kind<T>::bank();
    if (text == nullptr || bank == nullptr)
        return 0;
    // A linear search with an exact, case-sensitive comparison. When several slots carry the same
    // name the lowest index wins, and with no match nothing is returned.
    for (INT32 i = 0; i < bank->size; i++) {
        const o_str* item = bank->get_file_name(i);
        if (item != nullptr && std::strcmp(item->c_str(), text) == 0) {
            lua_pushinteger(L, i);
            return 1;
        }
    }
    return 0;
}

template <class T>
int get_bind_filename(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const INT32 index = lua_check_int(context, 1);
    c_bind_img<T>* bank = img_kind<T>::bank();
    const o_str* item = bank ? bank->get_file_name(index) : nullptr;
    // A slot without a name gives an empty string rather than nil, so scripts can use the result
    // as text directly. Lua makes its own copy of the string.
    lua_pushstring(L, item ? item->c_str() : "");
    return 1;
}

template <class T>
int set_bind_filename(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    static const int counts[] = {1, 2};
    const int n = lua_check_count_choice(context, counts, 2);
    const INT32 index = lua_check_int(context, 1);
    // With one argument the text stays null, name_allowed lets it through, and the bank receives a
    // null name for the slot.
    C_PCHAR text = n == 2 ? lua_check_str(context, 2) : nullptr;
    if (!name_allowed(context, text))
        return 0;
    if (c_bind_img<T>* bank = img_kind<T>::bank())
        bank->set_file_name(index, text);
    return 0;
}

template <class T>
int erase(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const INT32 index = lua_check_int(context, 1);
    c_bind_img<T>* bank = img_kind<T>::bank();
    // An index past the end erases slot 0 after the bank's line.
    if (index >= 0 && bank != nullptr)
        bank->free_img(index);
    return 0;
}

template <class T>
int swap(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 2);
    const INT32 a = lua_check_int(context, 1);
    const INT32 b = lua_check_int(context, 2);
    if (c_bind_img<T>* bank = img_kind<T>::bank())
        bank->swap(a, b);
    return 0;
}

int save(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::save"};
    static const int counts[] = {2, 3};
    const int n = lua_check_count_choice(context, counts, 2);
    const INT32 index = lua_check_int(context, 1);
    C_PCHAR file = lua_check_str(context, 2);
    // With three arguments the extension is still cut from the name, but it doesn't choose the
    // type.
    if (n == 3)
        lua_check_str(context, 3);  // its text is not used: the settings' default type
    if (file == nullptr || !name_allowed(context, file))
        return 0;
    // The pushed name is popped only after the save. There is no return between the two, so the
    // stack stays balanced on each path. If the push gives null, the script's own string is used.
    o_str* copy = fname_stack_push(file);
    std::string base = copy ? copy->c_str() : file;
    INT32 type = 10;
    // The last dot starts an extension only if no path separator follows it. "out/pic.png" gives
    // the base "out/pic" and the type of "png", while "shots.old/pic" has its dot in a folder name
    // and is left whole, with the default type.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && base.find_first_of("/\\", dot) == std::string::npos) {
        // The extension is read from base before the resize below cuts it off, so these two steps
        // can't change places.
        if (n == 2)
            type = img_get_file_type(base.c_str() + dot + 1);
        base.resize(dot);
    }
    c_bind_img<c_img_2d>* bank = img_kind<c_img_2d>::bank();
    // A value other than 0, so that with no bank the comparison at the end pushes false.
    INT32 result = -3;
    if (bank != nullptr)
        result = bank->save_img(index, base.c_str(), type);
    else
        print_error("no image in bind %d to save as %s", index, base.c_str());
    fname_stack_pop();
    lua_pushboolean(L, result == 0);
    return 1;
}

int build_snap_filename(lua_State* L)
{
    o_str name;
    // The program supplies the name through a hook. While none is set, the script gets an empty
    // string.
    if (lua_img_service.snap_filename != nullptr)
        lua_img_service.snap_filename(name);
    lua_pushstring(L, name.c_str());
    return 1;
}

// ---------------------------------------------------------------- current image, sizes, formats

template <class T>
int set_lua_cur(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    T* image = nullptr;
    // A failed choice clears the current image instead of keeping the previous one, so later calls
    // with nil don't quietly work on an old image.
    if (!img_from_arg<T>(context, 1, false, image)) {
        img_kind<T>::cur() = nullptr;
        lua_pushboolean(L, 0);
        return 1;
    }
    // An image object without pixels is refused too, so the stored pointer is either null or an
    // image that held data at this moment.
    const bool usable = image != nullptr && image->no_data == 0;
    img_kind<T>::cur() = usable ? image : nullptr;
    lua_pushboolean(L, usable ? 1 : 0);
    return 1;
}

// The image of a getter; null when it must return nothing.
template <class T>
T* getter_image(lua_State* L, C_PCHAR name)
{
    // Folds the two failures of img_from_arg, a negative index and no image, into one null, so the
    // getters have a single case to test.
    const lua_context context{L, name};
    lua_check_count(context, 1);
    T* image = nullptr;
    if (!img_from_arg<T>(context, 1, true, image))
        return nullptr;
    return image;
}

int push_size(lua_State* L, const c_img_2d* image, bool with_channels)
{
    lua_pushinteger(L, image->width);
    lua_pushinteger(L, image->height);
    if (!with_channels)
        return 2;
    lua_pushinteger(L, image->channel_nb);
    return 3;
}

// The overload is picked by the image type, which lets get_size and get_size_channel stay one
// template. A volume of 64 by 32 by 8 with 4 channels gives 64, 32, 8 and then 4, while a 2D image
// has no depth result and puts the channel count third.
int push_size(lua_State* L, const c_img_3d* image, bool with_channels)
{
    lua_pushinteger(L, image->width);
    lua_pushinteger(L, image->height);
    lua_pushinteger(L, image->depth);
    if (!with_channels)
        return 3;
    lua_pushinteger(L, image->channel_nb);
    return 4;
}

template <class T>
int get_size(lua_State* L, C_PCHAR name)
{
    T* image = getter_image<T>(L, name);
    return image ? push_size(L, image, false) : 0;
}

template <class T>
int get_size_channel(lua_State* L, C_PCHAR name)
{
    T* image = getter_image<T>(L, name);
    return image ? push_size(L, image, true) : 0;
}

template <class T>
int get_channel(lua_State* L, C_PCHAR name)
{
    T* image = getter_image<T>(L, name);
    if (image == nullptr)
        return 0;
    lua_pushinteger(L, image->channel_nb);
    return 1;
}

template <class T>
int get_format_name(lua_State* L, C_PCHAR name)
{
    T* image = getter_image<T>(L, name);
    if (image == nullptr)
        return 0;
    lua_pushstring(L, pixel_format_get(image->format).name);
    return 1;
}

template <class T>
int get_state_unique(lua_State* L, C_PCHAR name)
{
    T* image = getter_image<T>(L, name);
    if (image == nullptr)
        return 0;
    lua_pushnumber(L, image->unique_id);
    return 1;
}

// The pixel type is fixed to 8-bit unsigned. Calling set_size_channel on an image of another type
// therefore changes its format even when the channel count is the same.
qvk::PIXEL_FORMAT format_of_channels(INT32 channels)
{
    // An unsupported count prints its line and gives "Unknown".
    return qvk::c_pixel_format::make_format_from_channel_type(channels, PIXEL_TYPE::UINT_8, 0);
}

// A new size or format leaves the image without valid pixels until they
// are written or read in.
INT32 size_image(lua_State* L, c_img_2d* image, C_PCHAR name)
{
    const lua_context context{L, name};
    const INT32 width = lua_check_int(context, 2);
    const INT32 height = lua_check_int(context, 3);
    const INT32 channels = lua_check_int(context, 4);
    const qvk::PIXEL_FORMAT format = format_of_channels(channels);
    // Compared before the allocation, which puts the new values in the image. Asking again for the
    // size and format it already has leaves no_data as it was, so pixels that were valid stay
    // marked valid.
    const bool same = image->width == width && image->height == height && image->format == format;
    const INT32 result = image->set_format_and_alloc(width, height, format, name);
    // The mark is set whatever the allocation returned, so after a failed change the image isn't
    // taken for one with valid pixels either.
    if (!same)
        image->no_data = 1;
    return result;
}

// Depth takes position 4 here, which moves the channel count to position 5.
INT32 size_image(lua_State* L, c_img_3d* image, C_PCHAR name)
{
    const lua_context context{L, name};
    const INT32 width = lua_check_int(context, 2);
    const INT32 height = lua_check_int(context, 3);
    const INT32 depth = lua_check_int(context, 4);
    const INT32 channels = lua_check_int(context, 5);
    const qvk::PIXEL_FORMAT format = format_of_channels(channels);
    const bool same =
        image->width == width && image->height == height && image->depth == depth && image->format == format;
    const INT32 result = image->set_format_and_alloc(width, height, depth, format, name);
    if (!same)
        image->no_data = 1;
    return result;
}

template <class T>
int set_size_channel(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    // The 3D form needs one more argument, for the depth.
    lua_check_count(context, std::is_same<T, c_img_3d>::value ? 5 : 4);
    T* image = img_or_create<T>(context, 1);
    // size_image reads the remaining arguments itself, and it runs only when there is an image.
    // With none, false is pushed.
    lua_pushboolean(L, image != nullptr && size_image(L, image, name) == 0);
    return 1;
}

template <class T>
int set_cpu_keep(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 2);
    const INT32 index = lua_check_int(context, 1);
    const bool keep = read_flag(L, 2);
    c_bind_img<T>* bank = img_kind<T>::bank();
    // The image is created if the slot has none, so a script can set the flag before anything is
    // read into the slot.
    T* image = bank ? bank->get_or_create(index) : nullptr;
    if (image == nullptr)
        return 0;
    image->cpu_keep = keep ? 1 : 0;
    lua_pushboolean(L, 1);
    return 1;
}

// ---------------------------------------------------------------- GPU transfers and copies

template <class T>
int move_to_gpu(lua_State* L, C_PCHAR name)
{
    const lua_context context{L, name};
    lua_check_count(context, 1);
    const INT32 index = lua_check_int(context, 1);
    if (c_bind_img<T>* bank = img_kind<T>::bank())
        bank->load_data_and_move_to_gpu(index);
    return 0;
}

int move_from_gpu(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::move_from_gpu"};
    lua_check_count(context, 1);
    const INT32 index = lua_check_int(context, 1);
    c_bind_img<c_img_2d>* bank = img_kind<c_img_2d>::bank();
    c_img_2d* image = bank ? bank->get_or_create(index) : nullptr;
    if (image == nullptr)
        return 0;
    // The slot's texture is bound before the read-back. move_from_gpu is given no slot or texture,
    // so the two calls must stay in this order. The bank can't be null here, since the image came
    // from it.
    bank->bind_tex(index);
    image->move_from_gpu();
    return 0;
}

int copy_tex_to_tex(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::copy_tex_to_tex"};
    const int n = lua_check_count_range(context, 2, 3);
    const INT32 source = lua_check_int(context, 1);
    const INT32 destination = lua_check_int(context, 2);
    // When left out, this flag counts as true, the opposite of the optional flags of read.
    const bool mipmap = n < 3 || read_flag(L, 3);
    if (c_bind_img<c_img_2d>* bank = img_kind<c_img_2d>::bank())
        bank->copy_tex_to_tex(source, destination, mipmap, true);
    return 0;
}

int copy(lua_State* L)
{
    static const C_PCHAR name = "qvklua::n_img::copy";
    const lua_context context{L, name};
    static const int counts[] = {6};
    lua_check_count_choice(context, counts, 1);
    c_img_2d* source = img_or_create<c_img_2d>(context, 1);
    c_img_2d* destination = img_or_create<c_img_2d>(context, 2);
    INT32 width = lua_check_int(context, 5);
    INT32 height = lua_check_int(context, 6);
    INT32 y = lua_check_int(context, 4);
    INT32 x = lua_check_int(context, 3);
    if (source == nullptr || destination == nullptr)
        return 0;
    // The rectangle is kept inside the source: nothing outside its pixels
    // is read.
    const INT64 x1 = std::min<INT64>(static_cast<INT64>(x) + width, source->width);
    const INT64 y1 = std::min<INT64>(static_cast<INT64>(y) + height, source->height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // For a source 100 wide, x -10 with width 50 becomes x 0 with width 40, and x 90 with width 50
    // keeps width 10. With x 120 the edge lies left of x, and the width becomes 0 instead of
    // negative.
    width = x1 > x ? static_cast<INT32>(x1 - x) : 0;
    height = y1 > y ? static_cast<INT32>(y1 - y) : 0;
    // A copy of an image into itself reads a copy of its pixels.
    c_img_2d* from = source;
    c_img_2d* own = nullptr;
    bool readable = has_pixels(source, "c_img_base::is_valid");
    // The copy must be made before the destination is resized. Here both are the same image, so
    // the resize would change the very pixels and stride being read.
    if (source == destination && readable) {
        own = new c_img_2d();
        readable = own->copy_from_img(source, false, false);
        from = own;
    }
    // The allocation comes first in the condition, so the destination takes the new size and the
    // source's format even when the source has no readable pixels. Only the pixel copy is then
    // skipped.
    if (destination->set_format_and_alloc(width, height, source->format, name) == 0 && readable) {
        st_img_conv request(width, height, false);
        request.x = x;
        request.y = y;
        destination->copy_from_src(from->data, from->stride, from->format, request, name);
    }
    // own is null unless an image was copied into itself, and deleting null does nothing.
    delete own;
    return 0;
}

int make_tex_index(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::make_tex_index"};
    lua_check_count(context, 2);
    const INT32 row = lua_check_int(context, 1);
    const INT32 column = lua_check_int(context, 2);
    c_bind_img<c_img_2d>* bank = img_kind<c_img_2d>::bank();
    // Without a bank the column is returned unchanged.
    lua_pushinteger(L, bank ? bank->special_index(row, column) : column);
    return 1;
}

// ---------------------------------------------------------------- pixels

// The image of a pixel function; null when it must return nothing. Every
// reader but get_color_xy keeps the CPU copy of what it reads.
c_img_2d* pixel_image(const lua_context& context, bool keep)
{
    c_img_2d* image = nullptr;
    if (!img_from_arg<c_img_2d>(context, 1, true, image) || image == nullptr)
        return nullptr;
    // The flag stays on the image after the call, so a single read from a script has a lasting
    // effect on memory use. A script can turn it off again with set_cpu_keep.
    if (keep)
        image->cpu_keep = 1;
    return image;
}

int get_component_xy(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_component_xy"};
    lua_check_count(context, 4);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    const INT32 x = lua_check_int(context, 2);
    const INT32 y = lua_check_int(context, 3);
    const INT32 channel = lua_check_int(context, 4);
    // The answer when the image has no CPU pixels is 1 here, while the uv readers answer 0 in the
    // same case.
    FLOAT32 value = 1.0f;
    if (has_pixels(image, context.name))
        value = image->get_valid_value_from_xy(x, y, channel_of(channel));
    lua_pushnumber(L, value);
    return 1;
}

int get_component_max_rect_xy(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_component_max_rect_xy"};
    lua_check_count(context, 6);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    // Both x bounds come before both y bounds, not corner by corner. The arguments 0, 9, 0, 4 mean
    // x from 0 to 9 and y from 0 to 4.
    const INT32 x0 = lua_check_int(context, 2);
    const INT32 x1 = lua_check_int(context, 3);
    const INT32 y0 = lua_check_int(context, 4);
    const INT32 y1 = lua_check_int(context, 5);
    const INT32 channel = lua_check_int(context, 6);
    lua_pushnumber(L, c_img_2d::get_value_max_from_rect(image, x0, x1, y0, y1, channel_of(channel)));
    return 1;
}

int get_color_xy(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_color_xy"};
    lua_check_count(context, 3);
    c_img_2d* image = pixel_image(context, false);
    if (image == nullptr)
        return 0;
    const INT32 x = lua_check_int(context, 2);
    const INT32 y = lua_check_int(context, 3);
    FLOAT32 colour[4] = {0, 0, 0, 0};
    // The position is tested here, before the low-level read. Outside the image, or without CPU
    // pixels, the script gets four zeros, which look the same as a black pixel with zero alpha.
    if (has_pixels(image, context.name) && x >= 0 && y >= 0 && x < image->width && y < image->height)
        image->get_color4r_from_xy_low(colour, x, y);
    push_numbers(L, colour, 4);
    return 4;
}

int set_color_xy(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::set_color_xy"};
    static const int counts[] = {4, 6, 7};
    const int n = lua_check_count_choice(context, counts, 3);
    c_img_2d* image = nullptr;
    // Remembered so that an index without an image prints a line, while nil with no current image
    // set returns silently.
    const bool by_index = !lua_isnil(L, 1);
    if (!img_from_arg<c_img_2d>(context, 1, true, image))
        return 0;
    if (image == nullptr) {
        if (by_index)
            lua_print_error(context, "No image for bind %d", lua_check_int(context, 1));
        return 0;
    }
    // This function doesn't go through pixel_image, so unlike most readers it doesn't ask for the
    // CPU copy to be kept.
    if (!has_pixels(image, context.name)) {
        lua_print_error(context, "img have no data on Cpu");
        return 0;
    }
    const INT32 x = lua_check_int(context, 2);
    const INT32 y = lua_check_int(context, 3);
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) {
        lua_print_error(context, "%d,%d invalid x,y", x, y);
        return 0;
    }
    FLOAT32 colour[4] = {0, 0, 0, 0};
    // Four arguments have two forms: a table holds the colour's components, and a single number is
    // a grey level put into the first three. Six arguments give three components, and seven give
    // four.
    if (n == 4 && lua_istable(L, 4)) {
        lua_table_to_rgba(context, colour, 4);
        image->set_xy_color4r_low(x, y, colour);
    } else if (n == 4) {
        colour[0] = colour[1] = colour[2] = read_real(L, 4);
        image->set_xy_color3r_low(x, y, colour);
    } else {
        // With 6 arguments k runs from 0 to 2 and reads positions 4 to 6. With 7 it also reads
        // position 7 into colour[3], which is why the four-component setter is used only then.
        for (int k = 0; k < n - 3; k++)
            colour[k] = static_cast<FLOAT32>(lua_tonumber(L, 4 + k));
        if (n == 6)
            image->set_xy_color3r_low(x, y, colour);
        else
            image->set_xy_color4r_low(x, y, colour);
    }
    return 0;
}

// The sampling arguments after the image: u, v, [radius u, radius v,
// points,] channel, clamp, [linear].
struct uv_args {
    // The radii and the point count keep these zeros when the call has no ellipse arguments.
    FLOAT32 u = 0, v = 0, ru = 0, rv = 0;
    INT32 points = 0;
    img_component channel = COMPO_RED;
    bool clamp = false, linear = false;
};

uv_args read_uv(const lua_context& context, int count, bool ellipse)
{
    lua_State* L = context.L;
    uv_args a;
    // p walks the stack in argument order, so the reads can't be reordered. Without an ellipse,
    // channel is at 4, clamp at 5 and linear at 6. With one, the radii and points take 4 to 6, and
    // the others move to 7, 8 and 9.
    int p = 2;
    a.u = read_real(L, p++);
    a.v = read_real(L, p++);
    if (ellipse) {
        a.ru = read_real(L, p++);
        a.rv = read_real(L, p++);
        a.points = read_count(L, p++);
    }
    a.channel = channel_of(lua_check_int(context, p++));
    a.clamp = read_flag(L, p++);
    // p now stands on the optional last argument. With 5 arguments it is 6, so the test fails and
    // linear is false without the stack being read.
    a.linear = count >= p && read_flag(L, p);
    return a;
}

int get_component_uv(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_component_uv"};
    static const int counts[] = {5, 6};
    const int n = lua_check_count_choice(context, counts, 2);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    const uv_args a = read_uv(context, n, false);
    FLOAT32 value = 0.0f;
    if (has_pixels(image, context.name))
        value = image->get_valid_value_from_uv(a.u, a.v, a.clamp, a.channel, a.linear);
    lua_pushnumber(L, value);
    return 1;
}

int get_component_uv_ellipse(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_component_uv_ellipse"};
    static const int counts[] = {8, 9};
    const int n = lua_check_count_choice(context, counts, 2);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    const uv_args a = read_uv(context, n, true);
    FLOAT32 value = 0.0f;
    if (has_pixels(image, context.name))
        value = image->get_mean_value_on_ellipse(a.u, a.v, a.ru, a.rv, a.points, a.clamp, a.channel, a.linear);
    lua_pushnumber(L, value);
    return 1;
}

int get_gradient_uv(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_gradient_uv"};
    static const int counts[] = {5, 6};
    const int n = lua_check_count_choice(context, counts, 2);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    const uv_args a = read_uv(context, n, false);
    // Two results are pushed whenever there is an image, and both are 0 when it has no CPU pixels.
    FLOAT32 gradient[2] = {0, 0};
    if (has_pixels(image, context.name)) {
        // The plain gradient has a separate function for each sampling mode, whereas the ellipse
        // version takes linear as an argument.
        if (a.linear)
            image->get_gradient_from_uv_linear(gradient, a.u, a.v, a.clamp, a.channel);
        else
            image->get_gradient_from_uv_nearest(gradient, a.u, a.v, a.clamp, a.channel);
    }
    push_numbers(L, gradient, 2);
    return 2;
}

int get_gradient_uv_ellipse(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_gradient_uv_ellipse"};
    static const int counts[] = {8, 9};
    const int n = lua_check_count_choice(context, counts, 2);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    const uv_args a = read_uv(context, n, true);
    FLOAT32 gradient[2] = {0, 0};
    if (has_pixels(image, context.name))
        image->get_mean_gradient_on_ellipse(gradient, a.u, a.v, a.ru, a.rv, a.points, a.clamp, a.channel, a.linear);
    push_numbers(L, gradient, 2);
    return 2;
}

int get_color_uv(lua_State* L)
{
    const lua_context context{L, "qvklua::n_img::get_color_uv"};
    lua_check_count(context, 4);
    c_img_2d* image = pixel_image(context, true);
    if (image == nullptr)
        return 0;
    // The arguments are read directly because this call has no channel, which read_uv would expect
    // between v and clamp. There is no linear flag either, so sampling is always nearest.
    const FLOAT32 u = read_real(L, 2);
    const FLOAT32 v = read_real(L, 3);
    const bool clamp = read_flag(L, 4);
    FLOAT32 colour[4] = {0, 0, 0, 0};
    if (image->data != nullptr)
        c_img_2d::get_color4r_from_uv_nearest(image, colour, u, v, clamp);
    push_numbers(L, colour, 4);
    return 4;
}

// ---------------------------------------------------------------- registration

// The functions of both tables, one pair of bindings each.
#define QVK_IMG_BOTH(fn)                                                     \
    int fn##_2d(lua_State* L) { return fn<c_img_2d>(L, "qvklua::n_img::" #fn); } \
    int fn##_3d(lua_State* L) { return fn<c_img_3d>(L, "qvklua::n_img::" #fn "_3d"); }
// Lua calls a binding with the state alone, so these wrappers supply the image type and the name
// used in messages. QVK_IMG_BOTH(read) defines read_2d, which passes "qvklua::n_img::read", and
// read_3d, which passes the same name with "_3d" added. A new shared function needs a line here
// and a row in both tables below.
QVK_IMG_BOTH(read)
QVK_IMG_BOTH(read_no_error)
QVK_IMG_BOTH(is_ready)
QVK_IMG_BOTH(get_bind_index)
QVK_IMG_BOTH(get_bind_filename)
QVK_IMG_BOTH(set_bind_filename)
QVK_IMG_BOTH(exist)
QVK_IMG_BOTH(erase)
QVK_IMG_BOTH(swap)
QVK_IMG_BOTH(set_lua_cur)
QVK_IMG_BOTH(get_size)
QVK_IMG_BOTH(get_size_channel)
QVK_IMG_BOTH(get_channel)
QVK_IMG_BOTH(set_size_channel)
QVK_IMG_BOTH(get_format_name)
QVK_IMG_BOTH(get_state_unique)
QVK_IMG_BOTH(set_cpu_keep)
QVK_IMG_BOTH(move_to_gpu)
#undef QVK_IMG_BOTH

const lua_binding img_bindings[] = {
    {"make_tex_index", make_tex_index, nullptr},
    {"read", read_2d, nullptr},
    {"read_no_error", read_no_error_2d, nullptr},
    {"is_ready", is_ready_2d, nullptr},
    {"get_bind_index", get_bind_index_2d, nullptr},
    {"get_bind_filename", get_bind_filename_2d, nullptr},
    {"set_bind_filename", set_bind_filename_2d, nullptr},
    {"exist", exist_2d, nullptr},
    {"erase", erase_2d, nullptr},
    {"swap", swap_2d, nullptr},
    {"set_lua_cur", set_lua_cur_2d, nullptr},
    {"get_size", get_size_2d, nullptr},
    {"get_size_channel", get_size_channel_2d, nullptr},
    {"get_channel", get_channel_2d, nullptr},
    {"set_size_channel", set_size_channel_2d, nullptr},
    {"get_format_name", get_format_name_2d, nullptr},
    {"get_state_unique", get_state_unique_2d, nullptr},
    {"set_cpu_keep", set_cpu_keep_2d, nullptr},
    {"move_to_gpu", move_to_gpu_2d, nullptr},
    {"move_from_gpu", move_from_gpu, nullptr},
    {"copy_tex_to_tex", copy_tex_to_tex, nullptr},
    {"copy", copy, nullptr},
    {"save", save, nullptr},
    {"get_component_xy", get_component_xy, nullptr},
    {"get_component_max_rect_xy", get_component_max_rect_xy, nullptr},
    {"get_color_xy", get_color_xy, nullptr},
    {"set_color_xy", set_color_xy, nullptr},
    {"get_component_uv", get_component_uv, nullptr},
    {"get_component_uv_ellipse", get_component_uv_ellipse, nullptr},
    {"get_gradient_uv", get_gradient_uv, nullptr},
    {"get_gradient_uv_ellipse", get_gradient_uv_ellipse, nullptr},
    {"get_color_uv", get_color_uv, nullptr},
    {"build_snap_filename", build_snap_filename, nullptr},
};
// Stops the build when a row is added or lost without this count being changed as well.
static_assert(std::size(img_bindings) == 33);

// Holds just the functions made by QVK_IMG_BOTH. Pixel access, copies, saving and the GPU
// read-back exist for 2D images only.
const lua_binding img3d_bindings[] = {
    {"read", read_3d, nullptr},
    {"read_no_error", read_no_error_3d, nullptr},
    {"is_ready", is_ready_3d, nullptr},
    {"get_bind_index", get_bind_index_3d, nullptr},
    {"get_bind_filename", get_bind_filename_3d, nullptr},
    {"set_bind_filename", set_bind_filename_3d, nullptr},
    {"exist", exist_3d, nullptr},
    {"erase", erase_3d, nullptr},
    {"swap", swap_3d, nullptr},
    {"set_lua_cur", set_lua_cur_3d, nullptr},
    {"get_size", get_size_3d, nullptr},
    {"get_size_channel", get_size_channel_3d, nullptr},
    {"get_channel", get_channel_3d, nullptr},
    {"set_size_channel", set_size_channel_3d, nullptr},
    {"get_format_name", get_format_name_3d, nullptr},
    {"get_state_unique", get_state_unique_3d, nullptr},
    {"set_cpu_keep", set_cpu_keep_3d, nullptr},
    {"move_to_gpu", move_to_gpu_3d, nullptr},
};
static_assert(std::size(img3d_bindings) == 18);

}  // namespace

namespace qvklua::n_img {

void register_all(lua_State* L)
{
    // The row count is passed along because the array reaches the function as a bare pointer.
    lua_register_subtable(L, "img", img_bindings, static_cast<INT32>(std::size(img_bindings)));
    lua_register_subtable(L, "img3d", img3d_bindings, static_cast<INT32>(std::size(img3d_bindings)));
}

}  // namespace qvklua::n_img

void lua_img_plug()
{
    // This only hands over the function under the name "img". The script tables are created when
    // register_all is later called with a state.
    lua_registrar_set("img", qvklua::n_img::register_all);
}
