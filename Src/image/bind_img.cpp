#include "image/bind_img.h"

#include <mutex>
#include <string>
#include <type_traits>

#include "base/print.h"
#include "files/dir.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "object/bind.h"
#include "object/factory.h"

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

// Readers of each image kind.
c_img_2d* read_image(c_img_2d* image, C_PCHAR name)
{
    return img_read_2d(image, name);
}

c_img_3d* read_image(c_img_3d* image, C_PCHAR name)
{
    return img_read_3d(image, name);
}

// An image that cannot be used as it stands: no pixels while marked without
// data, or marked for upload with nothing to upload.
bool image_unusable(const c_img_base* image)
{
    if (image == nullptr)
        return true;
    if (image->no_data && image->data == nullptr)
        return true;
    if (image->gpu_upload && image->data_size == 0)
        return true;
    return false;
}

}  // namespace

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
    bool is_2d = std::is_same<T, c_img_2d>::value;
    label.set(is_2d ? "Texture Binds" : "Texture 3d Binds");
    prefix.set(is_2d ? "image_bind" : "tex3d_bind");
    init_bank();
}

template <class T>
c_bind_img<T>::~c_bind_img()
{
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        for (T*& image : slots) {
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
    if (bind_ui == nullptr)
        return;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        for (T*& image : slots) {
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
T* c_bind_img<T>::load_slot(INT32 slot)
{
    slot = get_index_valid(slot);
    if (slot < 0 || slot >= size)
        return nullptr;
    T* image = nullptr;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        image = slots[static_cast<size_t>(slot)];
    }
    const o_str* name = get_file_name(slot);
    if (name == nullptr || name->len == 0) {
        if (image)
            image->no_data = 1;
        return image;
    }
    // Relative bank names are resolved in the default folder.
    o_str& def = c_dir::get_def();
    if (def.len > 0)
        c_dir::change(def.c_str(), false);
    o_str file(*name);
    T* result = read_image(image, file.c_str());
    std::lock_guard<qvk::c_mutex> hold(mutex);
    T*& stored = slots[static_cast<size_t>(slot)];
    if (stored != result && stored == image)
        delete image;
    stored = result;
    return result;
}

template <class T>
T* c_bind_img<T>::img_at_loaded(INT32 index)
{
    INT32 slot = 0;
    if (!resolve(index, &slot))
        return nullptr;
    T* image = nullptr;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        image = slots[static_cast<size_t>(slot)];
    }
    if (image_unusable(image))
        return load_slot(slot);
    if (image->file_name.len == 0)
        return image;
    T* result = static_cast<T*>(c_img_base::reread(image));
    if (result == nullptr || result == image)
        return image;  // unchanged file, or a failed re-read: the pixels stay
    std::lock_guard<qvk::c_mutex> hold(mutex);
    T*& stored = slots[static_cast<size_t>(slot)];
    if (stored == image)
        delete image;
    stored = result;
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
        delete stored;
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
        delete slots[static_cast<size_t>(slot)];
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
        delete image;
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

template class c_bind_img<c_img_2d>;
template class c_bind_img<c_img_3d>;
