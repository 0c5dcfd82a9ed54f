#pragma once
// c_lenti: the lenticular interlacer. It builds one image for a lenticular
// lens sheet from a run of images of the 2D image bank (interlaced by
// columns under vertical lenses, by rows under horizontal ones) and writes
// it as an image file. View thread only.
#include <string>
#include <vector>

#include "object/obj_ui.h"

class c_img_2d;
template <class T>
class c_bind_img;

class c_lenti : public c_obj_ui {
public:
    explicit c_lenti(c_factory_base* factory = get_factory());
    ~c_lenti() override;
    // Registry name "lenti", label "Lenticular", extension "lent".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 5;
    void param_bind() override;

    // The interlaced image of the sources (given in bank order with the
    // names the messages use) into `out` (RGB, 8 bits a channel): 0, or -1
    // after the reason went to the object's error box (a source of fewer
    // than three 8-bit channels is refused there too); a source whose
    // channels are not 8-bit ends the build with no message.
    INT32 interlace(const std::vector<c_img_2d*>& sources, const std::vector<std::string>& names, c_img_2d& out);
    // One source checked in its turn (the first fixes the size, which
    // goes to *w, *h): false after the reason went to the error box.
    bool source_fits(const c_img_2d* s, const std::string& name, bool first, INT32* w, INT32* h);
    // The sources fetched from the 2D bank (read from their files when
    // needed), then interlace: 0 or -1.
    INT32 build(c_img_2d& out);
    // build, then the image written to `name`, in the format its extension
    // names (the default image type without one): the write's result, or
    // -1 when nothing was built.
    INT32 save_image(C_PCHAR name);
    // save_image of the process-wide interlacer; -3 (nothing printed)
    // while there is none.
    static INT32 save_image_cur(C_PCHAR name);

    INT32 image_start = 1;
    INT32 image_nb = 4;
    bool image_increasing = false;
    bool lens_vertical = false;
    INT32 pixel_by_image_by_lens = 2;

    // The 2D image bank, set by the program at start (null: none).
    static c_bind_img<c_img_2d>* (*bank)();
    // The process-wide interlacer (made at start when asked).
    static c_lenti* instance;
};

// Makes the process-wide interlacer (once), a child of `parent` (the
// application object; the root's current node when null), and gives it the
// parameter list's focus.
void lenti_create(c_obj_ui* parent);
// Plugs the save of the "Lenticular Image" data type: the process-wide
// interlacer builds its image into the chosen file; nothing while there is
// none.
void lenti_plug();
