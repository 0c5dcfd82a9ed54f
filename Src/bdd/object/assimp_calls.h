#pragma once
// The Assimp calls of the FBX scene and BVH motion readers, bound at run
// time through its C interface: Assimp (and the libraries it brings) is
// loaded the first time such a file is read, not at every start of the
// program. The scenes' own structures and their inline helpers come from
// Assimp's headers.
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

// A scene read by Assimp, released through it.
struct assimp_scene_release {
    void operator()(const aiScene* scene) const;
};
using assimp_scene = std::unique_ptr<const aiScene, assimp_scene_release>;

// The deepest nesting a file handed to the reader may hold: its readers
// and its walks of the node tree go down one call per level.
constexpr INT64 ASSIMP_NESTING_MAX = 512;

// Whether the file's nesting stays within ASSIMP_NESTING_MAX: braces that
// stand alone as words in any file and, in a file without a zero byte,
// every brace and bracket and the elements of XML. False, with why, when
// it goes deeper; true for a file that cannot be opened.
bool assimp_nesting_fits(C_PCHAR path, std::string* why);

// Reads a file with the given post-processing steps and integer import
// properties (name, value; none when count is 0): null when the library
// cannot be loaded, the file is nested deeper than the bound above or it
// cannot be read, with why in *error.
struct assimp_int_property {
    C_PCHAR name;
    int value;
};
assimp_scene assimp_read(C_PCHAR path, unsigned int steps, const assimp_int_property* properties, size_t count,
                         std::string* error);

// A node of the tree under `root` (root included) by name, or null.
const aiNode* assimp_find_node(const aiNode* root, const aiString& name);
