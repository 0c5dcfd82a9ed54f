// Assimp opened by the name of the version the readers are built against,
// each call looked up in it.
#include "bdd/object/assimp_calls.h"

#include <cstring>
#include <iterator>
#include <mutex>

namespace {

const C_PCHAR libraries[] = {"libassimp.so.5"};

assimp_call_table calls;
assimp_constructors constructors;

thread_local assimp_log_sink log_sink = nullptr;
thread_local void* log_user = nullptr;

void log_line(const char* line, char*)
{
    if (log_sink != nullptr && line != nullptr)
        log_sink(line, log_user);
}

}  // namespace

void assimp_set_log_sink(assimp_log_sink sink, void* user)
{
    log_sink = sink;
    log_user = user;
}

void assimp_log_sink_now(assimp_log_sink* sink, void** user)
{
    *sink = log_sink;
    *user = log_user;
}

void assimp_log(C_PCHAR line)
{
    if (log_sink != nullptr && line != nullptr)
        log_sink(line, log_user);
}

bool assimp_load(std::string* error)
{
    static library_binding binding;
#define ASSIMP_CALL_ROW(name) LIBRARY_CALL_ROW(calls, name)
    // The constructors by their names in the library (the C++ names of
    // aiScene::aiScene(), aiNode::aiNode(), aiMaterial::aiMaterial() and
    // aiNode::~aiNode()).
    const library_call rows[] = {ASSIMP_CALLS(ASSIMP_CALL_ROW) library_call{"_ZN7aiSceneC1Ev", &constructors.scene},
                                 library_call{"_ZN6aiNodeC1Ev", &constructors.node},
                                 library_call{"_ZN10aiMaterialC1Ev", &constructors.material},
                                 library_call{"_ZN6aiNodeD1Ev", &constructors.node_end}};
#undef ASSIMP_CALL_ROW
    std::string why;
    const bool bound = binding.bind(libraries, std::size(libraries), rows, std::size(rows), &why);
    if (!bound && error != nullptr)
        *error = "Assimp: " + why;
    // One stream for the process, never detached: the library's logger is
    // made once and outlives every read, whichever thread reads.
    static std::once_flag log_opened;
    if (bound)
        std::call_once(log_opened, [] {
            static aiLogStream stream;
            stream.callback = &log_line;
            stream.user = nullptr;
            calls.aiAttachLogStream(&stream);
        });
    return bound;
}

const assimp_call_table& assimp()
{
    return calls;
}

const assimp_constructors& assimp_made()
{
    return constructors;
}

void assimp_scene_release::operator()(const aiScene* scene) const
{
    if (scene != nullptr && calls.aiFreeScene != nullptr)
        calls.aiFreeScene(scene);
}

const aiNode* assimp_find_node(const aiNode* root, const aiString& name)
{
    if (root == nullptr)
        return nullptr;
    if (root->mName.length == name.length && std::memcmp(root->mName.data, name.data, name.length) == 0)
        return root;
    for (unsigned int i = 0; i < root->mNumChildren; i++)
        if (const aiNode* found = assimp_find_node(root->mChildren[i], name))
            return found;
    return nullptr;
}
