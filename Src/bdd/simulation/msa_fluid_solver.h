#pragma once
// ofxMSAFluidSolver: a two-dimensional stable-fluids grid of NX x NY inner
// cells with a one-cell border. One update adds the forces and dye sources
// held in the Prev arrays (per second, times deltaT), diffuses the velocity
// by Gauss-Seidel sweeps, projects it free of divergence, advects it and the
// dye semi-Lagrangian with bilinear samples, optionally adds vorticity
// confinement, and fades the dye. Cell (i, j) is at i + (NX + 2) j. Only the
// fluid module uses it, on the view thread; it knows no GL nor images.
#include "base/types.h"

class c_rand_lin;

class ofBaseUpdates {
public:
    virtual ~ofBaseUpdates() = default;
    virtual void update() = 0;
};

class ofxMSAFluidSolver : public ofBaseUpdates {
public:
    // Largest side accepted: larger sizes leave the solver not ready.
    static constexpr INT32 SIDE_MAX = 1 << 20;
    // Most cells, border included: the eleven arrays of a larger grid pass
    // 700 MB, and one update of it takes seconds.
    static constexpr INT64 CELL_NB_MAX = 1 << 24;

    ofxMSAFluidSolver();
    ~ofxMSAFluidSolver() override;
    ofxMSAFluidSolver(const ofxMSAFluidSolver&) = delete;
    ofxMSAFluidSolver& operator=(const ofxMSAFluidSolver&) = delete;

    // Default settings, then setSize.
    void init(INT32 nx, INT32 ny);
    // Stores the size and resets (every field zero).
    void setSize(INT32 nx, INT32 ny);
    // Arrays made anew and zeroed; ready unless they could not be made
    // (then a line is printed and the solver stays not ready).
    void reset();
    void destroy();
    void update() override;
    // Random dye in [0, 1) in the cells 1 .. NX + 1 x 1 .. NY + 1.
    void randomizeColor();

    void setWrap(bool x, bool y) { wrapX = x; wrapY = y; }
    void setVorticityConfinement(bool b) { vorticityConfinement = b; }
    void setSolverIterations(INT32 n) { iterations = n; }
    void setFadeSpeed(FLOAT32 f) { fadeSpeed = f; }
    void setDeltaT(FLOAT32 dt) { deltaT = dt; }
    void enableRGB(bool b) { rgbMode = b; }
    void setColorDiffusion(FLOAT32 d) { colorDiffusion = d; }
    void setVisc(FLOAT32 v) { viscosity = v; }
    INT32 getWidth() const { return NX + 2; }
    INT32 getHeight() const { return NY + 2; }
    bool isInited() const { return ready; }

    INT32 index(INT32 i, INT32 j) const { return i + (NX + 2) * j; }

    // The generator of randomizeColor: the process-wide linear one, so a
    // random dye advances the sequence the other modules draw from.
    static c_rand_lin& random();

    FLOAT32 *r = nullptr, *rPrev = nullptr;
    FLOAT32 *g = nullptr, *gPrev = nullptr;
    FLOAT32 *b = nullptr, *bPrev = nullptr;
    FLOAT32 *u = nullptr, *uPrev = nullptr;
    FLOAT32 *v = nullptr, *vPrev = nullptr;
    FLOAT32* curl = nullptr;
    bool rgbMode = false;
    bool vorticityConfinement = false;
    INT32 iterations = 10;
    FLOAT32 colorDiffusion = 0;
    FLOAT32 viscosity = 0.0001f;
    FLOAT32 fadeSpeed = 0.03f;
    bool wrapX = false, wrapY = false;
    INT32 NX = 0, NY = 0;
    INT32 cellCount = 0;
    FLOAT32 invNX = 0, invNY = 0, invCellCount = 0;
    FLOAT32 deltaT = 0.04f;
    bool ready = false;

    // The steps of update, open to tests.
    void setBoundary(INT32 kind, FLOAT32* x) const;
    void setBoundaryRGB();
    void linearSolve(FLOAT32* x, const FLOAT32* x0, FLOAT32 a, FLOAT32 c);
    void linearSolveUV(FLOAT32 a, FLOAT32 c);
    void linearSolveRGB(FLOAT32 a, FLOAT32 c);
    void project(FLOAT32* x, FLOAT32* y, FLOAT32* p, FLOAT32* div);
    void advect(INT32 kind, FLOAT32* d, const FLOAT32* d0, const FLOAT32* du, const FLOAT32* dv);
    void advectRGB(const FLOAT32* du, const FLOAT32* dv);
    void vorticity();
    void fade();

private:
    void addSource(FLOAT32* x, const FLOAT32* x0) const;
};
