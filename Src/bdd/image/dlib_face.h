#pragma once
// dlib's frontal face detector and shape predictor, in a module of their own
// (libqvk_dlib_face.so beside the program) loaded when the first dlib face
// engine starts: linked into the program, dlib (with BLAS, LAPACK and the
// Fortran run time it brings) would be loaded and bound at every start.
// The state is the module's; the engine holds it by address.
#include <opencv2/core.hpp>

#include <cstddef>
#include <string>

struct dlib_face_calls {
    // A state with no detector built and no predictor; freed by destroy.
    void* (*create)();
    void (*destroy)(void* state);
    // The frontal face detector, built once.
    void (*build_detector)(void* state);
    // A detector that scans at most `levels` pyramid levels.
    void (*set_pyramid_levels)(void* state, int levels);
    // The predictor read from a file, or from the bytes of one: false with
    // the reason in *error (a file that is not a predictor).
    bool (*load_predictor_file)(void* state, const char* path, std::string* error);
    bool (*load_predictor_bytes)(void* state, const char* data, size_t size, std::string* error);
    // The faces of an 8-bit grey or BGR image (another layout finds none):
    // their count, or -1 with the reason in *error.
    int (*detect)(void* state, const cv::Mat& image, std::string* error);
    // The landmarks of the first n faces found, their rectangles scaled by
    // `scale` into the image: the shapes' count, -1 with the reason in
    // *error, or -2 for a layout other than grey or BGR.
    int (*find_landmarks)(void* state, const cv::Mat& image, float scale, size_t n, std::string* error);
    // No shape kept (a pass that finds none).
    void (*clear_shapes)(void* state);
    // The points of one shape: their count, and up to `max` (x, y) pairs in
    // xy; 0 for no such shape.
    int (*shape_points)(void* state, int slot, long* xy, int max);
};

// The module's entry point: its table.
extern "C" const void* qvk_dlib_face();

inline constexpr const char* DLIB_FACE_MODULE = "libqvk_dlib_face.so";

// The calls, the module loaded on the first call (any thread; once for the
// process); null with why in *error when it cannot be loaded.
const dlib_face_calls* dlib_face(std::string* error);
