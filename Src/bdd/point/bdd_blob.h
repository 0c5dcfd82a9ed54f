#pragma once
// The blob receivers: c_bdd_blob_base, the abstract base whose two
// operations give the number of blobs and a blob by index, and c_bdd_blob,
// the module that holds a list of blobs that scripts (or senders) add and
// shares it with other instances over the network. View thread only.
#include <set>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/point/blob.h"

class c_bdd_blob;
class c_net_buf_obj;
template <class C, class T>
class c_net_data_receiver;
template <class R>
struct net_data_receivers;
// A blob module's receivers, one per sender (made by the network folder).
using bdd_blob_senders = net_data_receivers<c_net_data_receiver<std::vector<c_blob>, c_blob>>;

// The network side of the blob modules, set by the network folder when it
// plugs its services at start. While `attach` is null a new module holds no
// network buffer and no receivers, and its updates neither send nor receive.
struct bdd_blob_net_services {
    // Makes the module's network buffer and its (empty) set of receivers;
    // leaves both null when memory runs out.
    void (*attach)(c_bdd_blob& module) = nullptr;
    // Frees what attach made; both pointers become null.
    void (*release)(c_bdd_blob& module) = nullptr;
    // One update's network turn: the flags from net_send and net_received
    // (off without a running network), the blobs sent, the received blocks
    // fed to their senders' receivers and the published blobs appended.
    // Gives the number of blobs appended.
    INT32 (*turn)(c_bdd_blob& module) = nullptr;
};
extern bdd_blob_net_services bdd_blob_net_service;

class c_bdd_blob_base : public c_bdd_multiple {
public:
    explicit c_bdd_blob_base(c_factory_base* factory);
    ~c_bdd_blob_base() override;
    // "bdd_blob_base" ("Bdd Blob Base", under "bdd_multiple"), abstract.
    static c_factory_base* get_factory();

    // Number of blobs.
    virtual INT32 get_blob_nb() = 0;
    // The blob at a 0-based index below get_blob_nb (callers test it).
    virtual c_blob* get_blob(INT32 index) = 0;
};

class c_bdd_blob : public c_bdd_blob_base {
public:
    explicit c_bdd_blob(c_factory_base* factory = get_factory());
    ~c_bdd_blob() override;
    // Registry name "bdd_blob", label "Blob", extension "bdd_blob", sub
    // menu "Point".
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 32;
    static constexpr INT32 ROW_UI_PREF = 3;  // "Bdd_ui_pref->"
    void param_attach() override;

    INT32 get_blob_nb() override { return (INT32)blobs.size(); }
    // Null outside 0 .. count - 1.
    c_blob* get_blob(INT32 index) override
    {
        return index >= 0 && index < (INT32)blobs.size() ? &blobs[(size_t)index] : nullptr;
    }
    // The blob centres (raw, without offset or scale) are the module's points.
    INT32 get_point_nb() override { return (INT32)blobs.size(); }
    FLOAT32* get_point_pt(INT32 index) override;
    // x, y, 0 of every blob in order, valid until the next call or update;
    // null without blobs.
    FLOAT32* get_points() override;
    INT32 get_point_and_id(FLOAT32* xyz, INT32 index) override;

    // Appends a valid blob: centre (x, y), box of size (sx, sy) around it,
    // no outline; the next update keeps the list.
    void add_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 sx, FLOAT32 sy);
    // Frees every blob with its outline; the list is emptied.
    void clear_blobs();

    // Records a source for the next update (once, ordered by address).
    void add_source(c_bdd* source) override;
    void forget_source(c_bdd* source) override;
    // Appends a source's blob (the list's state is left to the update).
    void take_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 x_min, FLOAT32 x_max, FLOAT32 y_min,
                   FLOAT32 y_max) override;
    const std::set<c_bdd*>& get_sources() const { return sources; }

    std::vector<c_blob> blobs;
    bool added = false;  // set by add_blob, cleared by the update
    // Once per frame: the list is emptied (or, after add_blob, kept without
    // what the previous update derived), the sources give their blobs, the
    // network turn runs, then the jittered copies are appended.
    void update() override;
    // Outlines, boxes or ellipses and fiducial numbers, as the draw rows ask.
    void draw_single() override;
    // One copy of the layer's multiple node per blob, sized by its box.
    void draw_multiple() override;

    // The blob module that finished an update last; null when none.
    static c_bdd_blob* last_updated;
    // State of the generator every blob module draws its copies from.
    static UINT32 jitter_state();
    static void set_jitter_state(UINT32 state);

    // --- parameters
    bool reset_trig = false;
    INT32 blob_nb = 0;  // blobs after the last update (read only)
    FLOAT32 offset[3] = {0, 0, 0};  // center_x, center_y, center_z
    FLOAT32 scale[3] = {1, 1, 1};   // the model node's size at the update
    bool multiply = false;
    INT32 multiply_nb = 1;
    FLOAT32 multiply_range_x = 0.125f, multiply_range_y = 0.125f;
    bool multiply_unstable = true;
    bool contour_draw = false, contour_draw_as_quad = false;
    bool bounding_draw = false;
    FLOAT32 size_factor = 1, size_min = 0;
    bool bounding_draw_ellipse = false;
    INT32 ellipse_segments = 12;
    INT32 fiducial_nb = 0;
    bool fiducial_draw = false;
    bool net_received = false;
    bool net_send = false;
    INT32 net_link = 0;         // 0 .. 16
    INT32 net_channel = 1;      // 1 .. 128
    INT32 net_channel_sub = 1;  // 1 .. 128

    // --- the network side, null while the network folder hasn't plugged it
    c_net_buf_obj* net = nullptr;
    bdd_blob_senders* senders = nullptr;

private:
    void (*net_release)(c_bdd_blob& module) = nullptr;  // what frees net and senders
    std::set<c_bdd*> sources;  // ascending addresses
    // What the last update appended (sources, network, copies):
    // [derived_from, derived_to); dropped when add_blob keeps the list.
    size_t derived_from = 0, derived_to = 0;

    std::vector<FLOAT32> point_cache;  // x, y, 0 of each blob, for get_point_pt
};
