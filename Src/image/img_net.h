#pragma once
// Images over the network: the payload of IMAGE blocks (a small opcode
// stream, optionally run-length compressed), the sender that cuts an image
// into blocks and the receiver that writes received rows into the 2D bank.
// The network and the bank are reached through hooks set at start (the
// network hub and the application sit above the image layer). View thread
// only: both directions use process-wide buffers.
#include "base/types.h"

class c_img_2d;
class c_obj_ui;

// The largest data length of one block.
constexpr INT32 IMG_BLK_DATA_MAX = 65347;
// The largest image a received definition may ask for, in bytes.
constexpr INT64 IMG_NET_BYTES_MAX = 256ll * 1024 * 1024;

enum img_net_opcode : INT32 {
    IMG_OP_INVALID = 0,
    IMG_OP_DEFINE = 1,
    IMG_OP_SELECT = 2,
    IMG_OP_END_IMAGE = 3,
    IMG_OP_ROWS = 4,
    IMG_OP_END_BLOCK = 5,
};

// The opcode word: 0x01004200 | opcode << 16 | variant; an invalid word
// unpacks as (0, 0).
UINT32 img_op_pack(INT32 opcode, INT32 variant);
void img_op_unpack(UINT32 word, INT32& opcode, INT32& variant);

// Send options, filled from the image-sender module's parameters.
struct st_img_send {
    INT32 link_index = 0;
    UINT32 channel = 0;
    UINT32 dst_id = 0;
    UINT8 compress = 0;
    UINT8 crop = 0;
    INT32 crop_left = 0;
    INT32 crop_bottom = 0;
    INT32 crop_right = 0;
    INT32 crop_top = 0;
    INT32 blk_nb = 0;       // out: blocks built by the last call
    INT32 memory_size = 0;  // out: bytes of block data built by the last call
};

// What the image transfer needs of the network hub and the 2D bank.
enum img_net_count : INT32 { IMG_NET_SENT = 0, IMG_NET_RECEIVED = 1, IMG_NET_REFUSED = 2 };
struct img_net_services {
    // 0 ready; -1 the hub or the link is off or not started; -2 the index
    // is out of range or the slot empty.
    INT32 (*link_state)(INT32 link_index) = nullptr;
    // One block of type IMAGE on the link (nothing when it cannot send).
    void (*send)(INT32 link_index, UINT32 channel, const void* data, INT32 length) = nullptr;
    // One image counted on the link (when it exists) and in the total.
    void (*count)(INT32 link_index, img_net_count what) = nullptr;
    // The 2D bank's image of that id, created empty on first use; null when
    // the bank refuses the id.
    c_img_2d* (*bank_image)(UINT32 id) = nullptr;
    // The hub's link object at that index (its parameters are shown under
    // a sender's link row); null without a hub, out of range or an empty
    // slot.
    c_obj_ui* (*link_object)(INT32 link_index) = nullptr;
};
extern img_net_services img_net_hooks;

// Compressed form of `length` bytes into destination (room for length + 32):
// its size, bitmap included.
INT32 blk_img_compress(const UINT8* source, INT32 length, UINT8* destination);
// Expands a compressed form of source_length bytes until `length` bytes are
// produced (at most IMG_BLK_DATA_MAX) into the receiver's buffer: the
// compressed bytes read, or -1 when the form ends early or a run goes past
// `length`.
INT32 blk_img_decompress(const UINT8* source, INT32 source_length, INT32 length);
// The receiver's decompressed stream.
const UINT8* blk_img_decompressed();

// The received-block entry that the network hub calls for each IMAGE block:
// c_img_2d::process_blk while the image master's net_in_active is on.
void img_net_receive(const void* payload, INT32 length, INT32 link_index);
// The lines of refused blocks are said once per kind, then counted under
// the repeat rule; this forgets them (a new state, tests).
void img_net_refusals_reset();
