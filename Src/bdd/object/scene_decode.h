#pragma once
// Scene files read through the scene decoder: this side reads the file's
// bytes once and hands them to the decoder (Assimp, its post-processing
// and the measure of what it built), then rebuilds the scene from the
// decoder's reply (scene_wire.h). The decoder's side is the handler of the
// decoder helper's "scene" requests. Any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "bdd/object/assimp_calls.h"

// An integer import property: its name and value.
struct assimp_int_property {
    C_PCHAR name;
    int value;
};

// What a read asks: Assimp's steps of the read, the post-processing applied
// afterwards (0: none; the per-mesh flags below are taken in between) and
// the integer import properties (none when count is 0).
struct assimp_read_steps {
    unsigned int steps = 0;
    unsigned int post_steps = 0;
    const assimp_int_property* properties = nullptr;
    size_t count = 0;
};

// A scene read, and what its meshes had before the post-processing.
struct assimp_read_result {
    assimp_scene scene;              // null on failure
    std::vector<bool> had_normals;   // one per mesh
    std::vector<bool> had_tangents;  // one per mesh
};

// Reads a file through the decoder. The lines of Assimp's log go to the
// calling thread's log sink (assimp_set_log_sink) as Assimp wrote them.
// Null scene on failure with why in *error: the file can't be opened, the
// library can't be loaded, Assimp's own reason, the bound the scene passes
// ("its node tree goes more than 512 levels deep, ..."), or the decoder's
// end ("the scene decoder crashed (signal 11)", "... timed out after N s").
assimp_read_result assimp_read(C_PCHAR path, const assimp_read_steps& steps, std::string* error);

// Shorthand of the above for a read without post-processing.
assimp_scene assimp_read(C_PCHAR path, unsigned int steps, const assimp_int_property* properties, size_t count,
                         std::string* error);

// The decoder's side of a "scene" request (the helper's handler): the
// import from the request's bytes, the post-processing, the measure and the
// reply. True with a reply (which may say the file could not be read, with
// Assimp's log lines); false with why for a request it cannot take.
bool scene_decode(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
