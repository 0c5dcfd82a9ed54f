#pragma once
// The Assimp calls of the FBX scene and BVH motion readers, bound at run
// time through its C interface: Assimp (and the libraries it brings) is
// loaded the first time such a file is read, not at every start of the
// program. The scenes' own structures and their inline helpers come from
// Assimp's headers.
#include <assimp/cexport.h>
#include <assimp/cimport.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <memory>
#include <string>

#include "base/types.h"
#include "platform/library.h"

#define ASSIMP_CALLS(F)                   \
    F(aiApplyPostProcessing)              \
    F(aiAttachLogStream)                  \
    F(aiCreatePropertyStore)              \
    F(aiFreeScene)                        \
    F(aiGetErrorString)                   \
    F(aiGetMaterialColor)                 \
    F(aiGetMaterialFloatArray)            \
    F(aiGetMaterialIntegerArray)          \
    F(aiGetMaterialString)                \
    F(aiGetMaterialTexture)               \
    F(aiGetMaterialTextureCount)          \
    F(aiImportFileExWithProperties)       \
    F(aiReleaseImport)                    \
    F(aiReleasePropertyStore)             \
    F(aiSetImportPropertyInteger)

struct assimp_call_table {
    ASSIMP_CALLS(LIBRARY_CALL_MEMBER)
};

// Loads the library on the first call (any thread; once for the process,
// kept to its end): true when every call is bound. Otherwise false, with
// why in *error (the same text at every call).
bool assimp_load(std::string* error);

// The bound calls: only after assimp_load returned true.
const assimp_call_table& assimp();

// The reader's log lines ("Error, T0: FBX: ...", its warnings and notes as
// it words them) of the calling thread go to the sink while one is set
// there; other threads' lines and lines without a sink are dropped. The
// library's log is opened once, when the library is loaded.
typedef void (*assimp_log_sink)(C_PCHAR line, void* user);
void assimp_set_log_sink(assimp_log_sink sink, void* user);
// The calling thread's sink now (null when none).
void assimp_log_sink_now(assimp_log_sink* sink, void** user);
// Hands a line to the calling thread's sink as if the library wrote it
// (the lines the decoder sends back); dropped without a sink.
void assimp_log(C_PCHAR line);

// A scene rebuilt from the decoder's reply (its records made through the
// library's constructors above), freed through the library.
struct assimp_scene_release {
    void operator()(const aiScene* scene) const;
};
using assimp_scene = std::unique_ptr<const aiScene, assimp_scene_release>;

// The deepest nesting of a scene's node tree the program takes: the
// importer's readers and the walks of the node tree go down one call per
// level. Measured on the scene the importer built (scene_wire.h).
constexpr INT64 ASSIMP_NESTING_MAX = 512;

// The library's own constructors of the records it does not make inline
// (each takes the record's memory, from ::operator new of its size), and
// the node's destructor; bound with the calls above.
struct assimp_constructors {
    void (*scene)(void*) = nullptr;
    void (*node)(void*) = nullptr;
    void (*material)(void*) = nullptr;
    void (*node_end)(void*) = nullptr;  // aiNode's destructor (the memory stays)
};
const assimp_constructors& assimp_made();

// A node of the tree under `root` (root included) by name, or null.
const aiNode* assimp_find_node(const aiNode* root, const aiString& name);
