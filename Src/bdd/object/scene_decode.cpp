// Scene files through the scene decoder: this side's read (the file's
// bytes read once, the request, the reply rebuilt) and the decoder's
// handler (the import from those bytes, the post-processing, the measure
// and the reply). Any thread.
#include "bdd/object/scene_decode.h"

#include <assimp/cfileio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bdd/object/scene_wire.h"
#include "platform/decoder_host.h"

namespace {

// ------------------------------------------------------------ the decoder's files

// One file the importer opened: its bytes, read whole when it is opened
// (the scene file itself is the request's bytes).
struct open_file {
    aiFile file{};
    std::vector<uint8_t> owned;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// The importer's files: the scene file from the request, the side files a
// format names (a material library, a buffer file) from its folder.
struct file_system {
    aiFileIO io{};
    const scene_request* request = nullptr;
};

open_file* file_of(aiFile* f)
{
    return reinterpret_cast<open_file*>(f->UserData);
}

size_t file_read(aiFile* f, char* out, size_t size, size_t count)
{
    open_file* o = file_of(f);
    if (size == 0 || count == 0)
        return 0;
    const size_t items = std::min(count, (o->size - o->at) / size);
    if (items > 0)
        std::memcpy(out, o->data + o->at, items * size);
    o->at += items * size;
    return items;
}

size_t file_write(aiFile*, const char*, size_t, size_t)
{
    return 0;
}

size_t file_tell(aiFile* f)
{
    return file_of(f)->at;
}

size_t file_size(aiFile* f)
{
    return file_of(f)->size;
}

void file_flush(aiFile*) {}

aiReturn file_seek(aiFile* f, size_t offset, aiOrigin origin)
{
    open_file* o = file_of(f);
    // The offset is signed as the importer means it (back from the end).
    const auto by = static_cast<long long>(offset);
    long long to = by;
    if (origin == aiOrigin_CUR)
        to = static_cast<long long>(o->at) + by;
    else if (origin == aiOrigin_END)
        to = static_cast<long long>(o->size) + by;
    if (to < 0 || to > static_cast<long long>(o->size))
        return aiReturn_FAILURE;
    o->at = static_cast<size_t>(to);
    return aiReturn_SUCCESS;
}

aiFile* files_open(aiFileIO* io, const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr || std::strpbrk(mode, "wa+") != nullptr)
        return nullptr;
    const auto* files = reinterpret_cast<const file_system*>(io->UserData);
    auto o = std::make_unique<open_file>();
    if (files->request->path == name) {
        o->data = files->request->bytes.data();
        o->size = files->request->bytes.size();
    } else {
        FILE* disk = std::fopen(name, "rb");
        if (disk == nullptr)
            return nullptr;
        uint8_t block[1 << 16];
        for (size_t got; (got = std::fread(block, 1, sizeof block, disk)) > 0;)
            o->owned.insert(o->owned.end(), block, block + got);
        std::fclose(disk);
        o->data = o->owned.data();
        o->size = o->owned.size();
    }
    o->file.ReadProc = &file_read;
    o->file.WriteProc = &file_write;
    o->file.TellProc = &file_tell;
    o->file.FileSizeProc = &file_size;
    o->file.SeekProc = &file_seek;
    o->file.FlushProc = &file_flush;
    o->file.UserData = reinterpret_cast<aiUserData>(o.get());
    return &o.release()->file;
}

void files_close(aiFileIO*, aiFile* f)
{
    if (f != nullptr)
        delete file_of(f);
}

void collect_line(C_PCHAR line, void* user)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(line);
}

// The calling thread's log sink set for a scope, the one before it put back.
struct log_sink_scope {
    assimp_log_sink before = nullptr;
    void* before_user = nullptr;
    log_sink_scope(assimp_log_sink sink, void* user)
    {
        assimp_log_sink_now(&before, &before_user);
        assimp_set_log_sink(sink, user);
    }
    ~log_sink_scope() { assimp_set_log_sink(before, before_user); }
    log_sink_scope(const log_sink_scope&) = delete;
    log_sink_scope& operator=(const log_sink_scope&) = delete;
};

// ------------------------------------------------------------ this side

// The longest a scene's decoding may take (its import and post-processing;
// a large scene takes a few seconds).
constexpr double SCENE_DECODE_SECONDS = 120;

// The decoder's call: a helper of the process layer's pool, started again
// when it dies.
bool call_decoder(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    return decoder_call("scene", request, reply, error, SCENE_DECODE_SECONDS);
}

// The file's bytes, read once; false with why.
bool read_bytes(C_PCHAR path, std::vector<uint8_t>& bytes, std::string* why)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        if (why != nullptr)
            *why = std::string("can't open \"") + path + "\": " + std::strerror(errno);
        return false;
    }
    uint8_t block[1 << 16];
    bool failed = false;
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed && why != nullptr)
        *why = std::string("can't read \"") + path + "\"";
    return !failed;
}

}  // namespace

bool scene_decode(const std::vector<uint8_t>& request_bytes, std::vector<uint8_t>& reply, std::string& error)
{
    scene_request request;
    if (!scene_request_read(request_bytes, request, &error))
        return false;
    if (!assimp_load(&error))
        return false;
    const assimp_call_table& ai = assimp();
    std::vector<std::string> lines;
    std::vector<bool> had_normals, had_tangents;
    const aiScene* scene = nullptr;
    {
        log_sink_scope sink(&collect_line, &lines);
        aiPropertyStore* store = ai.aiCreatePropertyStore();
        if (store != nullptr)
            for (const auto& p : request.properties)
                ai.aiSetImportPropertyInteger(store, p.first.c_str(), p.second);
        file_system files;
        files.request = &request;
        files.io.OpenProc = &files_open;
        files.io.CloseProc = &files_close;
        files.io.UserData = reinterpret_cast<aiUserData>(&files);
        scene = ai.aiImportFileExWithProperties(request.path.c_str(), request.steps, &files.io, store);
        if (store != nullptr)
            ai.aiReleasePropertyStore(store);
        if (scene != nullptr && request.post_steps != 0) {
            for (unsigned int m = 0; m < scene->mNumMeshes; m++) {
                had_normals.push_back(scene->mMeshes[m]->HasNormals());
                had_tangents.push_back(scene->mMeshes[m]->HasTangentsAndBitangents());
            }
            // A scene whose post-processing fails is let go by Assimp itself.
            scene = ai.aiApplyPostProcessing(scene, request.post_steps);
            if (scene == nullptr) {
                const char* failed = ai.aiGetErrorString();
                reply = scene_wire_write_failure(
                    failed != nullptr && failed[0] != 0 ? failed : "its post-processing failed", lines);
                return true;
            }
        } else if (scene != nullptr) {
            for (unsigned int m = 0; m < scene->mNumMeshes; m++) {
                had_normals.push_back(scene->mMeshes[m]->HasNormals());
                had_tangents.push_back(scene->mMeshes[m]->HasTangentsAndBitangents());
            }
        }
    }
    if (scene == nullptr) {
        const char* why = ai.aiGetErrorString();
        reply = scene_wire_write_failure(why != nullptr ? why : "", lines);
        return true;
    }
    std::string refused;
    if (!scene_wire_write(scene, had_normals, had_tangents, lines, scene_bounds{}, reply, &refused))
        reply = scene_wire_write_failure(refused, lines);
    ai.aiReleaseImport(scene);
    return true;
}

assimp_read_result assimp_read(C_PCHAR path, const assimp_read_steps& steps, std::string* error)
{
    assimp_read_result r;
    if (!assimp_load(error))
        return r;
    scene_request request;
    request.path = path != nullptr ? path : "";
    if (!read_bytes(request.path.c_str(), request.bytes, error))
        return r;
    request.steps = steps.steps;
    request.post_steps = steps.post_steps;
    for (size_t i = 0; i < steps.count; i++)
        request.properties.emplace_back(steps.properties[i].name, steps.properties[i].value);
    std::vector<uint8_t> reply;
    std::string failed;
    if (!call_decoder(scene_request_write(request), reply, failed)) {
        if (error != nullptr)
            *error = "the scene decoder: " + failed;
        return r;
    }
    scene_wire_result read = scene_wire_read(reply.data(), reply.size(), scene_bounds{}, error);
    for (const std::string& line : read.log_lines)
        assimp_log(line.c_str());
    r.scene = std::move(read.scene);
    r.had_normals = std::move(read.had_normals);
    r.had_tangents = std::move(read.had_tangents);
    return r;
}

assimp_scene assimp_read(C_PCHAR path, unsigned int steps, const assimp_int_property* properties, size_t count,
                         std::string* error)
{
    assimp_read_steps asked;
    asked.steps = steps;
    asked.properties = properties;
    asked.count = count;
    return std::move(assimp_read(path, asked, error).scene);
}
