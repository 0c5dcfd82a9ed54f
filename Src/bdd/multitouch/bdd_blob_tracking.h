#pragma once
// c_bdd_blob_tracking: the blob-tracking module. Its records are tracks,
// each a blob record followed by the tracking fields; it answers the blob
// receivers' two operations with its tracks, the track's id standing as the
// blob's id. The matching of blobs to tracks fills the list. View thread only.
#include <vector>

#include "bdd/point/bdd_blob.h"

class c_bdd_blob_tracking : public c_bdd_blob_base {
public:
    // One track.
    struct track {
        c_blob blob;     // the blob the track follows now
        INT32 id = 0;    // the track's id
        bool ghost = false;  // kept alive without a blob
    };

    explicit c_bdd_blob_tracking(c_factory_base* factory = get_factory());
    ~c_bdd_blob_tracking() override;
    // Registry name "bdd_blob_tracking", label "Blob Tracking", sub menu
    // "Multitouch", under "bdd_blob_base".
    static c_factory_base* get_factory();

    // Number of tracks.
    INT32 get_blob_nb() override { return (INT32)tracks.size(); }
    // The track's blob with the track's id copied over the blob id; null
    // outside 0 .. count - 1.
    c_blob* get_blob(INT32 index) override;

    std::vector<track> tracks;
};
