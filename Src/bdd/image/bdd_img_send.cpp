// The image sender: factory, 56-row table and binding, and the per-frame
// send. View thread only.
#include "bdd/image/bdd_img_send.h"

#include <cstring>
#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/img_bank.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_img_rows;

// Names for out_bind_dst, whose row starts at -1, so "Same" stands for -1. The list ends with null
// because the row's maximum, I32_MAX, says nothing about its length.
const char* const same_names[] = {"Same", nullptr};

constexpr INT32 LOCKED_STATUS = param_type::Int32 | PARAM_TYPE_LOCKED;

// Rows 45 to 55: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define BDD_IMG_SEND_ROWS(R)                                                                                  \
    R(&send_params.link_index, param_type::Int32, "link_index", 1, 0, 0, 16, nullptr)                         \
    R(&send_params.channel, param_type::Int32, "channel_id", 2, 1, 1, 65535, nullptr)                         \
    R(&out_bind_dst, param_type::Symbolic_negative, "out_bind_dst", 0, -1, -1, I32_MAX, same_names)          \
    R(&send_crop, param_type::Bool, "crop", 1, 0, 0, 1, nullptr)                                              \
    R(&send_params.crop_left, param_type::Int32, "crop_left", 1, 0, 0, I32_MAX, nullptr)                      \
    R(&send_params.crop_right, param_type::Int32, "crop_right", 1, 0, 0, I32_MAX, nullptr)                    \
    R(&send_params.crop_bottom, param_type::Int32, "crop_bottom", 1, 0, 0, I32_MAX, nullptr)                  \
    R(&send_params.crop_top, param_type::Int32, "crop_top", 1, 0, 0, I32_MAX, nullptr)                        \
    R(&send_compress, param_type::Bool, "compress", 0, 1, 0, 1, nullptr)                                      \
    R(&send_params.blk_nb, LOCKED_STATUS, "blk_nb", 0, 0, I32_MIN, I32_MAX, nullptr)                          \
    R(&send_params.memory_size, LOCKED_STATUS, "memory_size", 0, 0, I32_MIN, I32_MAX, nullptr)

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_send, c_bdd_img, "bdd_img_send", "Image Sender", "bdd_img_send",
                      "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_send::param_table()
{
    // 4 + 23 + 18 + 11 rows. The sender's crop rows repeat names of the geometry block but are
    // bound to send_crop and send_params, whose margins are whole pixels; position alone keeps the
    // two sets apart.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 40)
                                           BDD_IMG_GEOMETRY_ROWS(BDD_IMG_ROW_DEF)
                                               BDD_IMG_SEND_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "56 rows");
    return rows;
}

c_bdd_img_send::c_bdd_img_send(c_factory_base* factory) : c_bdd_img(factory)
{
    // The two locked status rows show these counts, so they start at 0 before the first send.
    send_params.blk_nb = 0;
    send_params.memory_size = 0;
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_send::~c_bdd_img_send() = default;

void c_bdd_img_send::param_bind()
{
    c_param* header = get_param_header();
    // The flags match the table: no second source, geometry present. The result is the index of
    // the last shared row, 44, so the pre-increment below runs from link_index at 45 to
    // memory_size at 55.
    INT32 index = attach_params(false, true);  // rows 0 to 44
    // The channel is held unsigned by the send record; the row reads it as
    // a 32-bit value.
    void* const storage[] = {
#define SEND_STORAGE(storage, ...) static_cast<void*>(storage),
        BDD_IMG_SEND_ROWS(SEND_STORAGE)
#undef SEND_STORAGE
    };
    // With a shorter table the loop would write past its end.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage)
        header[++index].value = s;
}

void c_bdd_img_send::param_update_flags()
{
    // The row's position, found by its name once.
    static const INT32 row = [] {
        // The table is the same for every instance, so one search serves them all; it gives 45 for
        // the present layout.
        const c_param_def* rows = param_table();
        for (INT32 i = 0; i < PARAM_NB; i++)
            if (std::strcmp(rows[i].name.c_str(), "link_index") == 0)
                return i;
        return -1;
    }();
    if (row < 0 || row >= _params.nb || _params.data == nullptr)
        return;
    c_param* entry = _params.get_param(row);
    const INT32 index = send_params.link_index;
    // An index outside 0 to 16, an unset hook and an empty slot all end as null. Null is passed to
    // attach_obj too, so the row is told when the chosen index has no link.
    c_obj_ui* link = index >= 0 && index <= 16 && img_net_hooks.link_object ? img_net_hooks.link_object(index) : nullptr;
    entry->attach_obj(link);
}

void c_bdd_img_send::update()
{
    bool converted = false;
    if (!update_mat_src(&converted))
        return;
    INT32 index = 0;
    // A converted copy lies in the destination slot; otherwise the source is sent from its own
    // slot without a copy. With image_src 5 and image_dst_base 9, an unconverted image goes out
    // from 5. An image_src of -1 falls back to image_dst_base.
    if (converted) {
        index = image_dst_base;
        update_dst_index(index, false);
    } else {
        index = image_src == -1 ? image_dst_base : image_src;
    }
    if (bdd_img_bank == nullptr)
        return;
    c_img_2d* image = bdd_img_bank->get_img(index);
    // The -1 is replaced before the cast, so it does not become a huge unsigned slot. For index 5,
    // "Same" asks for slot 5 at the receiver, while out_bind_dst 12 asks for slot 12.
    send_params.dst_id = static_cast<UINT32>(out_bind_dst == -1 ? index : out_bind_dst);
    // The Bool rows are bound to bool members, so both flags are copied into the record before
    // each send.
    send_params.compress = send_compress ? 1 : 0;
    send_params.crop = send_crop ? 1 : 0;
    if (image != nullptr)
        image->send(send_params);
}
