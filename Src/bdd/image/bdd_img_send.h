#pragma once
// c_bdd_img_send ("Image Sender"): sends one image of the 2D bank every
// frame in IMAGE blocks on a link of the network hub, asking the receiver
// to store it in a slot of its bank. A copy processed by the common image
// options is first written into the destination slot and sent from there.
// View thread only.
#include "bdd/image/bdd_img.h"
#include "image/img_net.h"

class c_bdd_img_send : public c_bdd_img {
public:
    explicit c_bdd_img_send(c_factory_base* factory = get_factory());
    ~c_bdd_img_send() override;
    // "bdd_img_send" ("Image Sender", sub menu "Image").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 56;

    void update() override;
    void draw() override {}
    void param_bind() override;
    // The link_index row shows the hub's link object at that index (its
    // parameters open under it); none for an index above 16 or an empty
    // slot. A link without parameters is reported by the row and left off.
    void param_update_flags() override;

    // The send record: link, channel, receiver slot, compression, the
    // sender's own crop (whole pixels) and the counts of the last send.
    st_img_send send_params;
    INT32 out_bind_dst = -1;  // -1 "Same": the slot of the image sent
    bool send_compress = true;
    bool send_crop = false;

    static const c_param_def* param_table();
};
