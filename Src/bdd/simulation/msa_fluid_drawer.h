#pragma once
// ofxMSAFluidDrawer: turns the fluid solver's fields into RGBA pixels (dye,
// motion, speed), copied into a 2D bank image, or draws the velocity as GL
// lines. It refers to the solver without owning it. View thread only.

#include "base/types.h"
#include "image/img_hold.h"

class c_img_2d;
class ofxMSAFluidSolver;

class ofBaseDraws {
public:
    virtual ~ofBaseDraws() = default;
    virtual void draw(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h) = 0;
    virtual void draw(FLOAT32 x, FLOAT32 y) = 0;
    virtual FLOAT32 getHeight() = 0;
    virtual FLOAT32 getWidth() = 0;
};

enum fluid_draw_mode : INT32 { kFluidDrawColor = 0, kFluidDrawMotion, kFluidDrawSpeed, kFluidDrawVectors };
// "kFluidDrawColor", "kFluidDrawMotion", "kFluidDrawSpeed", "kFluidDrawVectors".
extern const char* const fluid_draw_mode_titles[4];

class ofxMSAFluidDrawer : public ofBaseDraws {
public:
    ofxMSAFluidDrawer();
    ~ofxMSAFluidDrawer() override;
    ofxMSAFluidDrawer(const ofxMSAFluidDrawer&) = delete;
    ofxMSAFluidDrawer& operator=(const ofxMSAFluidDrawer&) = delete;

    void draw(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h) override;
    void draw(FLOAT32 x, FLOAT32 y) override { draw(x, y, 1024, 1024); }
    FLOAT32 getHeight() override;
    FLOAT32 getWidth() override;

    // The pixel buffer sized to the solver's grid.
    void createTexture();
    // The pixels copied into `image` when it has the grid's size; false
    // otherwise (nothing written).
    bool uploadImage();
    void fillColor(bool withAlpha, bool invertAlpha);
    void fillMotion(bool withAlpha, bool invertAlpha);
    void fillSpeed(bool withAlpha, bool invertAlpha);
    void drawVectors(FLOAT32 x, FLOAT32 y, FLOAT32 w, FLOAT32 h);
    // True with a ready solver; otherwise one of the two lines.
    bool isFluidReady();

    FLOAT32 brightness = 1;
    // NX x NY RGBA, row j - 1 holding grid row j: an aligned block of the
    // memory layer, `pixels_size` bytes (null and 0 without a grid).
    UINT8* pixels = nullptr;  // owned
    size_t pixels_size = 0;
    INT32 drawMode = kFluidDrawColor;
    c_img_hold<c_img_2d> image;          // the bank's, held from the update
    ofxMSAFluidSolver* solver = nullptr;  // not owned

private:
    template <class F>
    void fill(bool withAlpha, bool invertAlpha, F cell);
};
