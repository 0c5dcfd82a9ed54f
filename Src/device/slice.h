#pragma once
// c_slice: one of the 64 MIDI slices ("slice", label "Slice", extension
// "slice"). Slice k covers controls 8k+1 .. 8k+8 of each MIDI channel for the
// control surfaces and holds the labels of their strips, the counts of
// strips with a second (bis) layer and the exclusive button rows. The set of
// 64 is made at device start-up under the node "NODE_MIDI_SLICE" and
// destroyed at the teardown. View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_node_ui;

class c_slice : public c_obj_ui {
public:
    explicit c_slice(c_factory_base* factory = get_factory());
    ~c_slice() override;
    static c_factory_base* get_factory();
    void param_bind() override;

    static constexpr INT32 PARAM_NB = 11;

    o_str name;             // shown on the surface's top display line
    o_str fader_info;       // fader labels: 8 columns of 7 characters
    INT32 fader_bis_nb = 0; // faders 1..n move to channel 9 with fader shift
    o_str fader_info_bis;
    o_str vpot_info;        // V-Pot labels, laid out like fader_info
    INT32 vpot_bis_nb = 0;  // V-Pots 1..n move to channel 10 with V-Pot shift
    o_str vpot_info_bis;
    bool but_exclusive[4] = {};  // rows a..d (channels 3..6) are exclusive selectors
};

constexpr INT32 SLICE_NB = 64;

// Makes the 64 slices in index order under the slice node, unless the set
// exists. Also offers the set to the MIDI objects (midi_slice_service).
void slices_create();
// Destroys the 64 slices and forgets the set and its node (deleted when it
// holds nothing else).
void slices_destroy();
// Slice k (0..63) of the set; null without a set or outside the range.
c_slice* slice_get(INT32 k);
// The "NODE_MIDI_SLICE" node, made on first use under the trackers node
// (under the root while there is none); null when it can't be made.
c_node_ui* slice_node();
// Slice n-1 saved to / loaded from base + "_NN" + ".slice" (NN = 01..64).
void slices_save(C_PCHAR base);
void slices_load(C_PCHAR base);
