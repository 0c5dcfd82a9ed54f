#pragma once
// c_bdd_img_erode_dilate: the registered place of a morphological erode and
// dilate module. It is made, saved and loaded with its settings, works on
// one channel (its "mono" is on and locked), and each update reports that
// the processing is not provided; it takes no source and writes nothing.
// View thread only.
#include <memory>

#include "bdd/image/bdd_img.h"

class c_bdd_img_erode_dilate : public c_bdd_img {
public:
    explicit c_bdd_img_erode_dilate(c_factory_base* factory = get_factory());
    ~c_bdd_img_erode_dilate() override;
    // "bdd_img_erode_dilate" ("Image Erode Dilate", sub menu "Image").
    static c_factory_base* get_factory();

    // Reports "Unimplemented for now in : %s" with the linked OpenCV
    // version (repeats counted by the image modules' rule).
    void update() override;
    void draw() override {}
    void param_bind() override;

    static constexpr INT32 PARAM_NB = 34;

    // Empties both result holders; a null module is reported (debug).
    static void release(c_bdd_img_erode_dilate* module);
    // True while neither holder holds an image.
    bool holders_empty() const;

    bool dilate_first = false;
    bool erode = false;
    INT32 erode_image_dst = 0;
    INT32 erode_pass = 1;
    bool dilate = false;
    INT32 dilate_image_dst = 0;
    INT32 dilate_pass = 1;  // the second row named "erode_pass"

    static const c_param_def* param_table();

private:
    struct holders;  // the eroded and the dilated image
    std::unique_ptr<holders> results;
};
