// Assimp opened by the name of the version the readers are built against,
// each call looked up in it.
#include "bdd/object/assimp_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

const C_PCHAR libraries[] = {"libassimp.so.5"};

assimp_call_table calls;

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

void assimp_scene_release::operator()(const aiScene* scene) const
{
    if (scene != nullptr && calls.aiReleaseImport != nullptr)
        calls.aiReleaseImport(scene);
}

namespace {

bool is_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool starts_name(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// One measure of nesting: its depth now and the deepest it went.
struct nesting {
    INT64 depth = 0;
    INT64 deepest = 0;
    void open()
    {
        if (++depth > deepest)
            deepest = depth;
    }
    void close()
    {
        if (depth > 0)
            depth--;
    }
};

}  // namespace

bool assimp_nesting_fits(C_PCHAR path, std::string* why)
{
    FILE* file = std::fopen(path != nullptr ? path : "", "rb");
    if (file == nullptr)
        return true;  // the importer says why it can't open it
    // Braces that stand alone as words (the motion and text scene formats
    // read them so) in any file; in a text file (no zero byte) also every
    // brace and bracket, and the elements of XML.
    nesting words, brackets, elements;
    bool text = true;
    bool in_tag = false;
    unsigned char before = ' ', last = ' ';
    std::vector<unsigned char> block(1 << 16);
    auto step = [&](unsigned char c, bool at_end) {
        if ((last == '{' || last == '}') && is_blank(before) && (at_end || is_blank(c))) {
            if (last == '{')
                words.open();
            else
                words.close();
        }
        if (at_end)
            return;
        if (c == 0)
            text = false;
        if (c == '{' || c == '[')
            brackets.open();
        else if (c == '}' || c == ']')
            brackets.close();
        if (last == '<' && c == '/') {
            elements.close();
        } else if (last == '<' && starts_name(c)) {
            elements.open();
            in_tag = true;
        } else if (in_tag && c == '>') {
            if (last == '/')
                elements.close();
            in_tag = false;
        }
        before = last;
        last = c;
    };
    size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0)
        for (size_t i = 0; i < got; i++)
            step(block[i], false);
    step(' ', true);
    std::fclose(file);
    INT64 deepest = words.deepest;
    if (text)
        deepest = std::max({deepest, brackets.deepest, elements.deepest});
    if (deepest <= ASSIMP_NESTING_MAX)
        return true;
    if (why != nullptr)
        *why = "its nesting goes " + std::to_string(deepest) + " levels deep, more than the " +
               std::to_string(ASSIMP_NESTING_MAX) + " the scene reader takes";
    return false;
}

assimp_scene assimp_read(C_PCHAR path, unsigned int steps, const assimp_int_property* properties, size_t count,
                         std::string* error)
{
    if (!assimp_load(error))
        return nullptr;
    // The reader and its walks of the scene go down one call per level: a
    // file nested deeper than it takes is refused before it reads it.
    if (!assimp_nesting_fits(path, error))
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
