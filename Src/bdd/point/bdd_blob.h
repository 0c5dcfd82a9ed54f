#pragma once
// The blob receivers: c_bdd_blob_base, the abstract base whose two
// operations give the number of blobs and a blob by index, and c_bdd_blob,
// the module that holds a list of blobs that scripts (or senders) add.
// View thread only.
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/multitouch/blob.h"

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

    INT32 get_blob_nb() override { return (INT32)blobs.size(); }
    c_blob* get_blob(INT32 index) override { return &blobs[(size_t)index]; }
    // The blob centres are the module's points.
    INT32 get_point_nb() override { return (INT32)blobs.size(); }
    FLOAT32* get_point_pt(INT32 index) override;
    INT32 get_point_and_id(FLOAT32* xyz, INT32 index) override;

    // Appends a blob: centre (x, y), box of size (sx, sy) around it, no
    // outline; marks the module changed.
    void add_blob(INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 sx, FLOAT32 sy);
    // Frees every blob with its outline; the list is emptied.
    void clear_blob();

    std::vector<c_blob> blobs;
    bool changed = false;  // set by add_blob, cleared by the update
    void update() override;

private:
    std::vector<FLOAT32> point_cache;  // x, y, 0 of each blob, for get_point_pt
};
