// The Spout texture-sharing module: its factory and parameter table. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

// Group counts include nested headings. "In..." has 30 rows: the receive switch, the "Receiver
// senders..." heading, its 18 rows and the 10 receiver rows after them. A row added among the
// senders therefore raises both numbers, 18 and 30. "Out..." has 10, which leaves size_x and
// size_y outside the groups. These two are bound to width and height, so the shown names differ
// from the members. There are 16 sender slots, 0 to 15, while receiver_index may go up to U_MAX,
// so a high index has no sender row of its own.
#define SPOUT2_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&enabled, Bool, "enabled", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&gpu_adapter, Int32, "gpu_adapter", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "In...", 30, 0, 0, 0, nullptr, KEPT) \
    ROW(&receive, Bool, "receive", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Receiver senders...", 18, 0, 0, 0, nullptr, KEPT) \
    ROW(&receiver_sender_enum_trig, Bool, "receiver_sender_enum_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&receiver_sender_count, Int32, "receiver_sender_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&senders[0], String, "src_0", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[1], String, "src_1", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[2], String, "src_2", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[3], String, "src_3", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[4], String, "src_4", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[5], String, "src_5", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[6], String, "src_6", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[7], String, "src_7", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[8], String, "src_8", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[9], String, "src_9", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[10], String, "src_10", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[11], String, "src_11", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[12], String, "src_12", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[13], String, "src_13", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[14], String, "src_14", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&senders[15], String, "src_15", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&receiver_index, UInt32, "receiver_index", 1, 0, 0, U_MAX, nullptr, 0) \
    ROW(&receiver_name, String, "receiver_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&receive_image, Bool, "receive_image", 1, 0, 0, 1, nullptr, 0) \
    ROW(&receiver_vertical_flip, Bool, "receiver_vertical_flip", 1, 0, 0, 1, nullptr, 0) \
    ROW(&receiver_dx9_asked, Bool, "receiver_dx9_asked", 1, 0, 0, 1, nullptr, 0) \
    ROW(&receiving, Bool, "receiving", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&receiving_count, Int32, "receiving_count", 1, 0, I_MIN, I_MAX, nullptr, KEPT) \
    ROW(&receiver_dx9_compatible, Bool, "receiver_dx9_compatible", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&receiver_dx9_use, Bool, "receiver_dx9_use", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&receiver_memory_share, Bool, "receiver_memory_share", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group, "Out...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&send, Bool, "send", 0, 1, 0, 1, nullptr, 0) \
    ROW(&send_image, Bool, "send_image", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sender_name, Reference, "sender_name", 0, 0, 0, 0, nullptr, 0) \
    ROW(&sender_vertical_flip, Bool, "sender_vertical_flip", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sender_dx9_asked, Bool, "sender_dx9_asked", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sending, Bool, "sending", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&sending_count, Int32, "sending_count", 1, 0, I_MIN, I_MAX, nullptr, KEPT) \
    ROW(&sender_dx9_compatible, Bool, "sender_dx9_compatible", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&sender_dx9_use, Bool, "sender_dx9_use", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&sender_memory_share, Bool, "sender_memory_share", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&width, Int32, "size_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&height, Int32, "size_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const spout2_factory = c_bdd_spout2::get_factory();
// Holds only what is the same for all Spout modules. It is constant, and the values themselves
// live in each object.
const c_param_def spout2_rows[] = {SPOUT2_ROWS(BDD_ROW_DEF)};
// Every row yields one definition, group headings included, so a heading counts towards ROW_NB
// just as a value does.
static_assert(std::size(spout2_rows) == c_bdd_spout2::ROW_NB, "one row per parameter");

}  // namespace

// The extension is "spout2", without the prefix that the registry name "bdd_spout2" carries, so
// the two strings are not interchangeable.
BDD_CATALOGUE_FACTORY(c_bdd_spout2, c_bdd, "bdd_spout2", "Spout2", "spout2", "sub_menu=\"Special\";")

c_bdd_spout2::c_bdd_spout2(c_factory_base* factory) : c_bdd(factory)
{
    // The definitions are passed without any member address. Those are supplied by param_bind.
    param_init_with(spout2_rows, ROW_NB);
}

void c_bdd_spout2::param_bind()
{
    // The test comes before attach_name_param as well as the binding, because both work on this
    // object's parameters.
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // The headings name no member but still take a place in the list. Dropping them here would
    // shift the rows after them onto the wrong members.
    void* const values[] = {SPOUT2_ROWS(BDD_ROW_VALUE)};
    // Takes the same count as the constructor, so the addresses and the definitions cover the same
    // rows.
    bdd_rows::bind(this, values, ROW_NB);
}

c_bdd_spout2::~c_bdd_spout2()
{
    // Texture sharing has no peer on this system: nothing was ever made.
    sender = nullptr;
    // Both pointers are dropped without a release, which holds only as long as neither is given an
    // object. Code that creates a sender or receiver must also free it here.
    receiver = nullptr;
}
