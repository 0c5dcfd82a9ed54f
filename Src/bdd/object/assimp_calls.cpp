// Assimp opened by the name of the version the readers are built against,
// each call looked up in it.
#include "bdd/object/assimp_calls.h"

#include <cstring>
#include <iterator>

namespace {

const C_PCHAR libraries[] = {"libassimp.so.5"};

assimp_call_table calls;

}  // namespace

bool assimp_load(std::string* error)
{
    static library_binding binding;
#define ASSIMP_CALL_ROW(name) LIBRARY_CALL_ROW(calls, name)
    const library_call rows[] = {ASSIMP_CALLS(ASSIMP_CALL_ROW)};
#undef ASSIMP_CALL_ROW
    std::string why;
    const bool bound = binding.bind(libraries, std::size(libraries), rows, std::size(rows), &why);
    if (!bound && error != nullptr)
        *error = "Assimp: " + why;
    return bound;
}

const assimp_call_table& assimp()
{
    return calls;
}

void assimp_scene_release::operator()(const aiScene* scene) const
{
    if (scene != nullptr && calls.aiReleaseImport != nullptr)
        calls.aiReleaseImport(scene);
}

assimp_scene assimp_read(C_PCHAR path, unsigned int steps, const assimp_int_property* properties, size_t count,
                         std::string* error)
{
    if (!assimp_load(error))
        return nullptr;
    aiPropertyStore* store = calls.aiCreatePropertyStore();
    if (store != nullptr)
        for (size_t i = 0; i < count; i++)
            calls.aiSetImportPropertyInteger(store, properties[i].name, properties[i].value);
    assimp_scene scene(calls.aiImportFileExWithProperties(path != nullptr ? path : "", steps, nullptr, store));
    if (store != nullptr)
        calls.aiReleasePropertyStore(store);
    if (scene == nullptr && error != nullptr) {
        const char* why = calls.aiGetErrorString();
        *error = why != nullptr ? why : "";
    }
    return scene;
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
