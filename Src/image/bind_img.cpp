// The image banks: slots and their index rules, file names, the loader
// threads and their queue, list files. Slot pointers change under `mutex`,
// the queue under `queue_mutex` (never both held); the slots' GPU side is in
// app/image_banks.cpp. View thread, except the loader threads' turns.
// Sections: helpers and the loader thread class, construction and sizing,
// index rules, slot operations, files and loader threads.
#include "image/bind_img.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "base/line_reader.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/files_async.h"
#include "gol/tex/tex_names.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_cur.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// The bank's bind object may have been destroyed by the object model's own
// teardown: it is used only while its class still lists it with its id.
bool bind_alive(const c_bind* bind, UINT32 id)
{
    if (bind == nullptr)
        return false;
    for (const c_obj_ui* listed : c_bind::get_factory()->objs)
        if (listed == bind)
            return listed->_id == id;
    return false;
}

// Readers of each image kind, with the reader's options (a 3D image takes
// the first two).
c_img_2d* read_with_options(c_img_2d* image, C_PCHAR name, UINT8 a, UINT8 b, UINT8 c)
{
    return img_read_2d(image, name, a, b, c);
}

c_img_3d* read_with_options(c_img_3d* image, C_PCHAR name, UINT8 a, UINT8 b, UINT8)
{
    return img_read_3d(image, name, a, b);
}

// An image its slot reads from the file: none, one marked without data that
// names no file, or one that keeps its CPU pixels and holds none. An image
// freed after its upload (without data, but named after its file) is not
// read again: its texture holds the pixels, and its file may be gone since.
bool image_unusable(const c_img_base* image)
{
    if (image == nullptr)
        return true;
    if (image->no_data && image->data == nullptr && image->file_name.len == 0)
        return true;
    if (image->cpu_keep && image->data_size == 0)
        return true;
    return false;
}

// The slots' ownership rule for a read. The image leaves its slot before
// the reader has it (take_for_read), marked as kept by its owner, so that no
// reader destroys it (a file that is not there answers null and leaves it):
// what the reader answers goes back by store_read, and an image the slot no
// longer holds is retired like an erased one, freed at the next frame's
// start, since a borrower of this frame (a multiple node, a deformer) may
// still read it. Only the slot's own operations delete what it holds.
template <class T>
T* take_for_read(qvk::c_mutex& mutex, std::vector<T*>& slots, size_t slot)
{
    std::lock_guard<qvk::c_mutex> hold(mutex);
    T* image = slots[slot];
    slots[slot] = nullptr;
    if (image != nullptr)
        image->owner_keeps = 1;
    return image;
}

// Stores a read's result in a slot, the later finisher winning. image: what
// the read was given (null for a fresh read, the loader threads' kind), the
// view thread's retire: the bank's retire, which also leaves the scripts'
// current image.
template <class T, class R>
void store_read(std::vector<T*>& slots, std::vector<T*>& retired, size_t slot, T* image, T* result, R retire)
{
    if (result != nullptr)
        retired.erase(std::remove(retired.begin(), retired.end(), result), retired.end());
    if (image != nullptr && result != image)
        retire(image);
    T*& stored = slots[slot];
    if (stored != result) {
        if (stored != nullptr && stored != image &&
            std::find(retired.begin(), retired.end(), stored) == retired.end())
            retired.push_back(stored);
        stored = result;
    }
}

template <class T>
image_bank_loader& loader_settings()
{
    return std::is_same<T, c_img_2d>::value ? image_loader_2d : image_loader_3d;
}

// Clamps a 64-bit count into the settings' 32-bit display value.
INT32 shown(INT64 n)
{
    return n > 2147483647 ? 2147483647 : static_cast<INT32>(n);
}

}  // namespace

// A loader thread of a bank: reads queued files until told to stop.
template <class B>
class c_thread_bind_img_load : public c_thread {
public:
    explicit c_thread_bind_img_load(B* owner) : c_thread("bind_img_load_loop"), bank(owner) {}
    ~c_thread_bind_img_load() override
    {
        running = 0;
        join();
    }
    // The running flag is set before the thread starts, so that a stop
    // asked before the thread first runs is never undone.
    void run() override
    {
        while (running && !app_quitting.load()) {
            bank->loader_turn();
            const INT32 pause = bank->reader_thread_sleep.load();
            if (pause >= 0)
                sleep(pause);
        }
    }
    B* bank;
};

bind_img_globals bind_img_global;

template <>
C_PCHAR c_bind_img<c_img_2d>::class_name()
{
    return "c_bind_img<class c_img_2d>";
}

template <>
C_PCHAR c_bind_img<c_img_3d>::class_name()
{
    return "c_bind_img<class c_img_3d>";
}

template <class T>
c_bind_img<T>::c_bind_img(INT32 nb, INT32 per_bank) : bank_nb(nb), bank_size(per_bank)
{
    reader_thread_nb = 3;
    reader_thread_sleep = 1;
    bool is_2d = std::is_same<T, c_img_2d>::value;
    label.set(is_2d ? "Texture Binds" : "Texture 3d Binds");
    prefix.set(is_2d ? "image_bind" : "tex3d_bind");
    init_bank();
}

template <class T>
c_bind_img<T>::~c_bind_img()
{
    stop_threads();
    free_retired();
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        for (T*& image : slots) {
            if (c_img_base::owner_lets_go(image))
                delete image;
            image = nullptr;
        }
        slots.clear();
    }
    if (bind_alive(bind_ui, bind_ui_id))
        delete bind_ui;
    bind_ui = nullptr;
    bind_ui_id = 0;
}

template <class T>
void c_bind_img<T>::refresh()
{
}

template <class T>
void c_bind_img<T>::clear()
{
    stop_threads();
    free_retired();
    if (bind_ui == nullptr)
        return;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        for (T*& image : slots) {
            if (c_img_base::owner_lets_go(image))
                delete image;
            image = nullptr;
        }
        slots.clear();
    }
    if (bind_alive(bind_ui, bind_ui_id))
        delete bind_ui;
    bind_ui = nullptr;
    bind_ui_id = 0;
}

template <class T>
void c_bind_img<T>::init_bank()
{
    if (bind_ui != nullptr)
        return;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    INT64 total = static_cast<INT64>(bank_nb) * bank_size;
    if (bank_nb < 0 || bank_size < 0 || total > c_bind_abstract::ITEM_MAX) {
        debug_break("%s() bank of %d x %d images refused", "c_bind_img::init_bank", bank_nb, bank_size);
        total = 0;
    }
    size = static_cast<INT32>(total);
    bind_ui = c_bind_abstract::new_bank(prefix.c_str());
    if (bind_ui) {
        bind_ui_id = bind_ui->_id;
        bind_ui->set(size, label.c_str(), prefix.c_str(), bank_nb, false, false);
    }
    slots.resize(static_cast<size_t>(size), nullptr);
    slot_ask_.resize(static_cast<size_t>(size), 0);
}

template <class T>
UINT64 c_bind_img<T>::ask_read(INT32 slot)
{
    std::lock_guard<qvk::c_mutex> hold(mutex);
    const UINT64 ask = ++ask_count_;
    if (slot >= 0 && static_cast<size_t>(slot) < slot_ask_.size())
        slot_ask_[static_cast<size_t>(slot)] = ask;
    return ask;
}

template <class T>
bool c_bind_img<T>::superseded(INT32 slot, UINT64 ask) const
{
    return ask != 0 && slot >= 0 && static_cast<size_t>(slot) < slot_ask_.size() &&
           slot_ask_[static_cast<size_t>(slot)] > ask;
}

template <class T>
bool c_bind_img<T>::is_index_valid(INT32 index)
{
    if (index >= size) {
        debug_break("in C++ %s( %d )index too high, maximum is %d", (std::string(class_name()) + "::is_index_valid").c_str(),
                    index, size - 1);
        return false;
    }
    if (index < -1) {
        debug_break("in C++ %s( %d ) index too low, start at 0, and -1 for cur ",
                    (std::string(class_name()) + "::is_index_valid").c_str(), index);
        return false;
    }
    return true;
}

template <class T>
INT32 c_bind_img<T>::get_index_valid(INT32 index)
{
    if (index == -1)
        index = get_index_cur();
    if (index >= size) {
        debug_break("in C++ %s( %d )index too high, maximum is %d",
                    (std::string(class_name()) + "::get_index_valid").c_str(), index, size - 1);
        return 0;
    }
    if (index < 0) {
        debug_break("in C++ %s( %d ) index too low, start at 0", (std::string(class_name()) + "::get_index_valid").c_str(),
                    index);
        return 0;
    }
    return index;
}

template <class T>
bool c_bind_img<T>::resolve(INT32 index, INT32* slot)
{
    if (!is_index_valid(index))
        return false;
    if (index != -1) {
        *slot = index;
        return true;
    }
    // The current index comes from the layer tree and may itself lie outside
    // the bank (a negative offset, another bank size): never a slot then.
    INT32 cur = get_index_cur();
    if (cur >= 0 && cur < size) {
        *slot = cur;
        return true;
    }
    if (cur >= size)
        debug_break("in C++ %s( %d )index too high, maximum is %d",
                    (std::string(class_name()) + "::get_index_valid").c_str(), cur, size - 1);
    else
        debug_break("in C++ %s( %d ) index too low, start at 0", (std::string(class_name()) + "::get_index_valid").c_str(),
                    cur);
    return false;
}

template <class T>
T* c_bind_img<T>::get_or_create(INT32 index)
{
    if (!is_index_valid(index))
        return nullptr;
    INT32 slot = get_index_valid(index);
    if (slot < 0 || slot >= size)
        return nullptr;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    T*& image = slots[static_cast<size_t>(slot)];
    if (image == nullptr)
        image = new T();
    return image;
}

template <class T>
T* c_bind_img<T>::img_at(INT32 index)
{
    INT32 slot = 0;
    if (!resolve(index, &slot))
        return nullptr;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    return slots[static_cast<size_t>(slot)];
}

template <class T>
T* c_bind_img<T>::img_cur()
{
    return img_at(-1);
}

template <class T>
INT32 c_bind_img<T>::file_name_index(INT32 index) const
{
    if (bind_ui == nullptr || bind_ui->items.empty())
        return -1;
    INT32 n = static_cast<INT32>(bind_ui->items.size());
    INT32 i = index % n;
    if (i < 0)
        i += n;
    return i;
}

template <class T>
const o_str* c_bind_img<T>::get_file_name(INT32 index)
{
    if (!bind_alive(bind_ui, bind_ui_id) || bind_ui->items.empty())
        return nullptr;
    INT32 last = static_cast<INT32>(bind_ui->items.size()) - 1;
    INT32 i = index < 0 ? 0 : (index > last ? last : index);
    return &bind_ui->items[static_cast<size_t>(i)];
}

template <class T>
void c_bind_img<T>::set_file_name(INT32 index, C_PCHAR name)
{
    if (!bind_alive(bind_ui, bind_ui_id))
        return;
    const INT32 i = file_name_index(index);
    if (i < 0)
        return;
    if (name == nullptr || name[0] == 0) {
        bind_ui->clear_item_name(i);
        return;
    }
    const o_str text(name);
    bind_ui->set_item_name(i, &text);
}

template <class T>
std::string c_bind_img<T>::list_asker(INT32 index)
{
    if (!bind_alive(bind_ui, bind_ui_id))
        return "";
    const INT32 i = file_name_index(index);
    if (i < 0)
        return "";
    const c_param* row = i < bind_ui->_params.nb ? bind_ui->_params.get_param(i) : nullptr;
    std::string who = "slot ";
    who += row != nullptr ? row->get_name() : std::to_string(i);
    if (bind_ui->_filename.len > 0) {
        who += " of ";
        who += bind_ui->_filename.c_str();
    }
    return who;
}

template <class T>
T* c_bind_img<T>::load_slot(INT32 slot)
{
    slot = get_index_valid(slot);
    if (slot < 0 || slot >= size)
        return nullptr;
    const o_str* name = get_file_name(slot);
    if (name == nullptr || name->len == 0) {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        T* image = slots[static_cast<size_t>(slot)];
        if (image)
            image->no_data = 1;
        return image;
    }
    // Relative bank names are resolved in the default folder.
    o_str& def = c_dir::get_def();
    if (def.len > 0)
        c_dir::change(def.c_str(), false);
    o_str file(*name);
    const std::string who = list_asker(slot);
    const img_read_asker asker(who.c_str());
    ask_read(slot);
    T* image = take_for_read(mutex, slots, static_cast<size_t>(slot));
    // An image that keeps its CPU pixels asks the reader to keep them,
    // every other option off.
    T* result = read_with_options(image, file.c_str(), 0, image != nullptr ? image->cpu_keep : 0, 0);
    std::lock_guard<qvk::c_mutex> hold(mutex);
    store_read(slots, retired, static_cast<size_t>(slot), image, result, [this](T* p) { retire(p); });
    return result;
}

template <class T>
T* c_bind_img<T>::usable_or_loaded(INT32 index, INT32* slot, bool* loaded)
{
    *loaded = true;
    if (!resolve(index, slot))
        return nullptr;
    T* image = nullptr;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        image = slots[static_cast<size_t>(*slot)];
    }
    if (image_unusable(image))
        return load_slot(*slot);
    *loaded = false;
    return image;
}

template <class T>
T* c_bind_img<T>::img_at_loaded(INT32 index)
{
    // A usable image read from a file is read again when its file changed
    // (another time on disk); an unchanged file is not read, so pixels
    // written since stay, and a file removed since does not empty the slot.
    // A file whose new content did not read is tried again only once it
    // changes again, not at every ask while it stays as it is.
    INT32 slot = 0;
    bool loaded = false;
    T* image = usable_or_loaded(index, &slot, &loaded);
    if (loaded || image == nullptr || image->file_name.len == 0 || image->loading)
        return image;
    const INT64 time = c_file::get_mdate(image->file_name.c_str());
    if (time == 0 || time == image->file_time)
        return image;
    const std::string tried(image->file_name.c_str());
    if (reread_failed_.size() != static_cast<size_t>(size))
        reread_failed_.assign(static_cast<size_t>(size), c_file::failed_load());
    c_file::failed_load& failed = reread_failed_[static_cast<size_t>(slot)];
    if (!failed.should_try(tried.c_str()))
        return image;
    T* result = reread_slot(index);
    // A read that did not take the file leaves the image without data.
    if (result == nullptr || result->no_data)
        failed.failed(tried.c_str());
    else
        failed.reset();
    return result;
}

template <class T>
T* c_bind_img<T>::reread_slot(INT32 index)
{
    INT32 slot = 0;
    bool loaded = false;
    T* image = usable_or_loaded(index, &slot, &loaded);
    if (loaded)
        return image;
    if (image->file_name.len == 0)
        return image;
    // An unchanged file, or a failed re-read, answers the image with its
    // pixels; a file gone answers null (the image retired: see store_read).
    const std::string who = list_asker(slot);
    const img_read_asker asker(who.c_str());
    ask_read(slot);
    image = take_for_read(mutex, slots, static_cast<size_t>(slot));
    T* result = image ? static_cast<T*>(c_img_base::reread(image)) : nullptr;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    store_read(slots, retired, static_cast<size_t>(slot), image, result, [this](T* p) { retire(p); });
    return result;
}

template <class T>
void c_bind_img<T>::set_img(INT32 index, T* image)
{
    if (image == nullptr)
        return;
    INT32 slot = 0;
    if (!resolve(index, &slot))
        return;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    T*& stored = slots[static_cast<size_t>(slot)];
    if (stored != image)
        retire(stored);
    retired.erase(std::remove(retired.begin(), retired.end(), image), retired.end());
    stored = image;
}

template <class T>
void c_bind_img<T>::free_img(INT32 index)
{
    INT32 slot = get_index_valid(index);
    if (slot < 0 || slot >= size)
        return;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        retire(slots[static_cast<size_t>(slot)]);
        slots[static_cast<size_t>(slot)] = nullptr;
    }
    if (bind_alive(bind_ui, bind_ui_id)) {
        INT32 i = file_name_index(slot);
        if (i >= 0)
            bind_ui->clear_item_name(i);
    }
}

template <>
c_img_2d* c_bind_img<c_img_2d>::get_with_image_size(INT32 index, INT32 width, INT32 height, INT32 pixel_format)
{
    c_img_2d* image = get_or_create(index);
    if (image == nullptr)
        return nullptr;
    if (image->set_format_and_alloc(width, height, static_cast<qvk::PIXEL_FORMAT>(pixel_format),
                                    "c_bind_img_2d::get_with_image_size") != 0) {
        INT32 slot = get_index_valid(index);
        std::lock_guard<qvk::c_mutex> hold(mutex);
        if (slot >= 0 && slot < size && slots[static_cast<size_t>(slot)] == image)
            slots[static_cast<size_t>(slot)] = nullptr;
        retire(image);
        return nullptr;
    }
    return image;
}

template <>
c_img_3d* c_bind_img<c_img_3d>::get_with_image_size(INT32, INT32, INT32, INT32)
{
    debug_break("%s() is for 2D banks", "c_bind_img<class c_img_3d>::get_with_image_size");
    return nullptr;
}

template <>
c_img_2d* c_bind_img<c_img_2d>::get_img_ignore_bgr(INT32 index, INT32 pixel_format, INT32 width, INT32 height,
                                                   bool exact, const FLOAT32* fill_colour)
{
    if (!is_index_valid(index))
        return nullptr;
    c_img_2d* image = img_at_loaded(index);
    const qvk::PIXEL_FORMAT twin = pixel_format_get(pixel_format).swapped_format;
    if (image != nullptr && twin != qvk::UNKNOWN && image->format == twin && image_fits(image, width, height, exact))
        return image;
    return get_img(index, pixel_format, width, height, exact, fill_colour, "c_tex_video::move_video_flux",
                   "c_bind_img_2d::get_img_ignore_bgr");
}

template <>
c_img_3d* c_bind_img<c_img_3d>::get_img_ignore_bgr(INT32, INT32, INT32, INT32, bool, const FLOAT32*)
{
    debug_break("%s() is for 2D banks", "c_bind_img<class c_img_3d>::get_img_ignore_bgr");
    return nullptr;
}

template <class T>
bool c_bind_img<T>::has_index_cur()
{
    return true;
}

c_print_repeat& bind_index_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

namespace {

void tell_bind_index_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

template <class T>
INT32 c_bind_img<T>::build_index_from_param(INT32 index)
{
    // Asked every frame: a refusal is printed once per kind and bank class,
    // then counted.
    const std::string where = std::string(class_name()) + "::build_index_from_param";
    if (index < 0) {
        if (!has_index_cur()) {
            if (bind_index_error_repeat().admit(where + "|no layer", tell_bind_index_repeats,
                                                where + "() no layer cur use bind_dst 0"))
                ::print_error("%s() no layer cur use bind_dst 0", where.c_str());
            return 0;
        }
        return get_index_valid(index);
    }
    if (index >= size) {
        if (bind_index_error_repeat().admit(where + "|too high", tell_bind_index_repeats,
                                            where + "() bind is too high " + std::to_string(index) + ", max is " +
                                                std::to_string(size - 1)))
            ::print_error("%s() bind is too high %d, max is %d", where.c_str(), index, size - 1);
        return 0;
    }
    return index;
}

// ---------------------------------------------------------------- files and loader threads

namespace {

// The scripts' current image of the kind.
c_img_2d*& script_cur(c_img_2d*)
{
    return img_lua_cur;
}

c_img_3d*& script_cur(c_img_3d*)
{
    return img3d_lua_cur;
}

}  // namespace

template <class T>
void c_bind_img<T>::retire(T* image)
{
    if (image == nullptr)
        return;
    // Out of its slot, it is no longer the image the scripts work on.
    T*& cur = script_cur(image);
    if (cur == image)
        cur = nullptr;
    if (std::find(retired.begin(), retired.end(), image) == retired.end())
        retired.push_back(image);
}

template <class T>
void c_bind_img<T>::free_retired()
{
    std::vector<T*> doomed;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        doomed.swap(retired);
    }
    for (T* image : doomed) {
        // One that a module or node holds across its steps goes with its
        // last hold instead.
        if (!c_img_base::owner_lets_go(image))
            continue;
        // Waits for an upload or a read still holding the image.
        image->lock();
        image->unlock();
        delete image;
    }
}

namespace {

// The loader threads read into fresh images; the view thread into the slot's.
thread_local bool reading_fresh = false;
// The number of the request a loader thread reads.
thread_local UINT64 reading_ask = 0;

}  // namespace

template <class T>
INT32 c_bind_img<T>::load_texture(INT32 index, C_PCHAR file_name, bool no_ui, UINT8 option_a, UINT8 option_b,
                                  UINT8 option_c)
{
    if (file_name == nullptr || file_name[0] == 0)
        return -9;
    if (!is_index_valid(index))
        return -4;
    const INT32 slot = get_index_valid(index);
    if (slot < 0 || slot >= size)
        return -4;
    const UINT64 ask = reading_fresh ? reading_ask : ask_read(slot);
    T* image = reading_fresh ? nullptr : take_for_read(mutex, slots, static_cast<size_t>(slot));
    T* result = nullptr;
    // A failed read names the slot it was for, unless its asker does.
    std::string who;
    if (img_read_asker::current() == nullptr) {
        who = list_asker(slot);
        if (who.empty())
            who = "slot " + std::to_string(slot);
    }
    const img_read_asker asker(who.empty() ? img_read_asker::current() : who.c_str());
    try {
        result = read_with_options(image, file_name, option_a, option_b, option_c);
    } catch (const std::exception& e) {
        print_error("%s() Caught exception: %s", (std::string(class_name()) + "::load_texture").c_str(), e.what());
        // The image the read was given goes back to its slot unless the
        // slot took another meanwhile.
        std::lock_guard<qvk::c_mutex> hold(mutex);
        store_read(slots, retired, static_cast<size_t>(slot), image, image, [this](T* p) { retire(p); });
        return -1;
    }
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        if (reading_fresh && superseded(slot, ask)) {
            // A read asked since has taken the slot: this one's image is
            // not the slot's, nor its file name. The loader still says
            // what it read.
            if (result != nullptr && !result->no_data)
                print_debug("%s() slot %d : %s %dx%d", "bind_img_load_loop", slot, file_name, result->width,
                            result->height);
            if (result != nullptr)
                retire(result);
            return 1;
        }
        store_read(slots, retired, static_cast<size_t>(slot), image, result, [this](T* p) { retire(p); });
    }
    // A slot's image given back after a failed read holds no data of the
    // file: the read failed.
    if (result == nullptr || result->no_data)
        return -1;
    if (!no_ui) {
        if (bind_alive(bind_ui, bind_ui_id)) {
            INT32 i = file_name_index(slot);
            if (i >= 0)
                bind_ui->set_item_name(i, &result->file_name);
        }
        if (std::is_same<T, c_img_2d>::value)
            c_tex2d_base::index_cur = -2;
        else
            c_tex3d_base::index_cur = -2;
    }
    return 0;
}

template <class T>
INT32 c_bind_img<T>::load_texture_async(INT32 index, C_PCHAR file_name, UINT8 option_a, UINT8 option_b,
                                        UINT8 option_c, C_PCHAR asker, C_PCHAR place)
{
    std::lock_guard<qvk::c_mutex> hold(queue_mutex);
    // The loaders' sleep as the settings say at this read, also for a
    // pool already running.
    reader_thread_sleep = loader_settings<T>().thread_sleep;
    if (threads.empty()) {
        reader_thread_nb = loader_settings<T>().thread_nb;
        INT32 n = reader_thread_nb < 1 ? 1 : reader_thread_nb;
        for (INT32 i = 0; i < n; i++) {
            auto* thread = new c_thread_bind_img_load<c_bind_img<T>>(this);
            threads.push_back(thread);
            thread->running = 1;
            thread->start();
        }
    }
    bind_img_request request;
    request.index = index;
    request.name.set(file_name ? file_name : "");
    request.option_a = option_a;
    request.option_b = option_b;
    request.option_c = option_c;
    request.asker.set(asker ? asker : "");
    request.place.set(place ? place : "");
    request.ask = ask_read(index == -1 ? get_index_cur() : index);
    queue.push_back(request);
    queue_size = static_cast<INT64>(queue.size());
    waiting_nb = queue_size;
    loader_settings<T>().waiting_nb = shown(waiting_nb);
    return 0;
}

template <class T>
bool c_bind_img<T>::loader_turn()
{
    bind_img_request request;
    {
        std::lock_guard<qvk::c_mutex> hold(queue_mutex);
        if (loaders_held.load())
            return false;
        if (queue.empty()) {
            waiting_nb = 0;
            loader_settings<T>().waiting_nb = 0;
            return false;
        }
        request = queue.front();
        queue.pop_front();
        queue_size = static_cast<INT64>(queue.size());
        waiting_nb = queue_size;
        loader_settings<T>().waiting_nb = shown(waiting_nb);
        // Counted before the lock goes: a request is always either waiting
        // or being read.
        reading_nb = ++reading;
        loader_settings<T>().reading_nb = shown(reading_nb);
    }
    reading_fresh = true;
    reading_ask = request.ask;
    INT32 result = 0;
    {
        const img_read_asker asker(request.asker.c_str());
        const img_read_place place(request.place.c_str());
        result = load_texture(request.index, request.name.c_str(), true, request.option_a, request.option_b,
                              request.option_c);
    }
    reading_fresh = false;
    reading_ask = 0;
    clear_loading(request.index);
    if (result == 0) {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        const INT32 slot = request.index >= 0 && request.index < size ? request.index : -1;
        const T* image = slot >= 0 ? slots[static_cast<size_t>(slot)] : nullptr;
        if (image != nullptr)
            print_debug("%s() slot %d : %s %dx%d", "bind_img_load_loop", slot, request.name.c_str(), image->width,
                        image->height);
    }
    std::lock_guard<qvk::c_mutex> hold(queue_mutex);
    reading_nb = --reading;
    loader_settings<T>().reading_nb = shown(reading_nb);
    return true;
}

template <class T>
void c_bind_img<T>::clear_loading(INT32 index)
{
    {
        // A later request for the same slot keeps it loading.
        std::lock_guard<qvk::c_mutex> hold(queue_mutex);
        for (const bind_img_request& waiting : queue)
            if (waiting.index == index)
                return;
    }
    const INT32 slot = index == -1 ? get_index_cur() : index;
    if (slot < 0 || slot >= size)
        return;
    std::lock_guard<qvk::c_mutex> hold(mutex);
    T* image = slots[static_cast<size_t>(slot)];
    if (image == nullptr || !image->loading)
        return;
    c_img_lock held(image);
    image->loading = 0;
}

template <class T>
INT64 c_bind_img<T>::queue_length()
{
    std::lock_guard<qvk::c_mutex> hold(queue_mutex);
    return static_cast<INT64>(queue.size()) + reading.load();
}

template <class T>
void c_bind_img<T>::stop_threads()
{
    std::vector<c_thread*> pool;
    {
        std::lock_guard<qvk::c_mutex> hold(queue_mutex);
        pool.swap(threads);
    }
    for (c_thread* thread : pool) {
        if (!app_quitting.load()) {
            thread->running = 0;
            thread->resume();
        }
        thread->running = 0;
        thread->join();
        delete thread;
    }
}

template <class T>
void c_bind_img<T>::swap(INT32 a, INT32 b)
{
    a = get_index_valid(a);
    b = get_index_valid(b);
    if (a < 0 || a >= size || b < 0 || b >= size)
        return;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        T* first = slots[static_cast<size_t>(a)];
        T* second = slots[static_cast<size_t>(b)];
        for (T* image : {first, second})
            if (image) {
                image->stamp();
                image->no_data = 0;
            }
        slots[static_cast<size_t>(a)] = second;
        slots[static_cast<size_t>(b)] = first;
    }
    if (bind_alive(bind_ui, bind_ui_id))
        bind_ui->swap_item_names(a, b);
}

template <class T>
INT32 c_bind_img<T>::bank_save(INT32 first, INT32 count, C_PCHAR list_file)
{
    o_str name(list_file ? list_file : "");
    FILE* file = name.len > 0 ? c_file::FOPEN(name, "wt") : nullptr;
    if (file == nullptr) {
        print_error("%s() file list %s can't open", (std::string(class_name()) + "::bank_save").c_str(), name.c_str());
        return -1;
    }
    for (INT32 i = first; i < first + count; i++) {
        const o_str* item = get_file_name(i);
        if (item && item->len > 0)
            std::fwrite(item->c_str(), 1, static_cast<size_t>(item->len), file);
        std::fputc('\n', file);
    }
    c_file::FCLOSE(file);
    return 0;
}

template <class T>
INT32 c_bind_img<T>::bank_load_list(INT32 first, C_PCHAR list_file)
{
    o_str name(list_file ? list_file : "");
    FILE* file = name.len > 0 ? c_file::FOPEN(name, "rt") : nullptr;
    if (file == nullptr) {
        c_dir::getcwd();
        c_file::print_not_found("bank_2d_load_at_bind", name.c_str());
        return -1;
    }
    char line[520];
    INT32 n = first;
    // Only lines with a visible character name a picture.
    while (read_line_non_blank(file, line, sizeof line) == 1) {
        char* p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        size_t len = std::strlen(p);
        while (len > 0 && (p[len - 1] == '\n' || p[len - 1] == '\r'))
            p[--len] = 0;
        if (n == -2)
            n = get_index_cur();
        if (n >= size || n < 0) {
            debug_break("in C++ %s( %d )index too high, maximum is %d",
                        (std::string(class_name()) + "::get_index_valid").c_str(), n, size - 1);
            n = 0;
        }
        free_img(n);
        o_str relative;
        relative.set_fname_relative_to_default(p);
        if (bind_alive(bind_ui, bind_ui_id)) {
            INT32 i = file_name_index(n);
            if (i >= 0)
                bind_ui->set_item_name(i, &relative);
        }
        n++;
    }
    c_file::FCLOSE(file);
    return 0;
}

// ---------------------------------------------------------------- background stepping

template <class T>
void c_bind_img<T>::background_step()
{
    if (!step_on || step_count <= 0 || size <= 0)
        return;
    const INT32 first = step_first >= 0 && step_first < size ? step_first : 0;
    const INT32 last = step_last >= first && step_last < size ? step_last : size - 1;
    if (step_failed_.size() != static_cast<size_t>(size))
        step_failed_.assign(static_cast<size_t>(size), c_file::failed_load());
    for (INT32 n = 0; n < step_count; n++) {
        step_cursor = step_cursor < first || step_cursor >= last ? first : step_cursor + 1;
        if (img_at(step_cursor) != nullptr)
            continue;
        const o_str* name = get_file_name(step_cursor);
        if (name == nullptr || name->len == 0)
            continue;
        c_file::failed_load& failed = step_failed_[static_cast<size_t>(step_cursor)];
        if (!failed.should_try(name->c_str()))
            continue;
        const std::string tried(name->c_str());
        if (img_at_loaded(step_cursor) == nullptr)
            failed.failed(tried.c_str());
        else
            failed.reset();
    }
}

template class c_bind_img<c_img_2d>;
template class c_bind_img<c_img_3d>;
