// FBX files made at test time (small text scenes exported by the assimp
// command) loaded on Mesa's software renderer: load failures and their
// lines, the node limit, a mesh without texture coordinates, a second load
// that frees the first, out-of-range indices refused, the animated module's
// clock, loop, recenter, blend channels, refusals and time steps, and the
// static module's point datasets.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print_probe.h"
#include "base/spy.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/fbx_animation.h"
#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/gl_modules.h"
#include "common/case_folder.h"
#include "files/env/data_dialogs.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_settings.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_state.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"

using namespace qvk;
using namespace fbx_fixtures;

namespace {

class FbxScene : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_can = GOL::VAO_can;
        saved_do = GOL::VAO_do;
        GOL::VAO_can = GOL::VAO_do = true;
        GOL::state_cache.vertex_array_bound = 0;
        saved_time = clock_time;
        saved_last = time_last;
    }
    void TearDown() override
    {
        GOL::VAO_can = saved_can;
        GOL::VAO_do = saved_do;
        GOL::state_cache.vertex_array_bound = 0;
        clock_time = saved_time;
        time_last = saved_last;
        object_model_test::TearDown();
    }
    std::string fixture(const std::string& name, const std::string& text, const std::string& fbx)
    {
        const std::string out = make(folder.str(), name, text, fbx);
        EXPECT_FALSE(out.empty()) << "assimp export of " << name;
        return out;
    }
    qvk_test::case_folder folder;
    bool saved_can = false, saved_do = false;
    FLOAT64 saved_time = 0, saved_last = 0;
};

}  // namespace

TEST_F(FbxScene, AMissingFileLeavesTheSceneUnloaded)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_fbx_scene scene;
    print_probe probe;
    const std::string path = folder.at("nothing.fbx");
    EXPECT_FALSE(fbx_load_scene_from_file(scene, path.c_str()));
    EXPECT_TRUE(probe.has("Failed to load FBX \"" + path + "\"."));
    EXPECT_TRUE(probe.has("Failed to create FBX importer."));
    EXPECT_FALSE(scene.loaded);
    FLOAT32 p[3];
    EXPECT_FALSE(scene.get_root_position(p));
    // A file that is there but is no scene.
    write_file(folder.at("junk.fbx"), "this is no scene");
    print_probe junk;
    EXPECT_FALSE(fbx_load_scene_from_file(scene, folder.at("junk.fbx").c_str()));
    EXPECT_TRUE(junk.has("Failed to load scene."));
}

TEST_F(FbxScene, TheNodeLimitIs256)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string ok = fixture("ok.smd", chain_smd(254), "ok.fbx");
    const std::string over = fixture("over.smd", chain_smd(255), "over.fbx");
    c_fbx_scene scene;
    scene.verbose = false;
    print_probe probe;
    EXPECT_TRUE(fbx_load_scene_from_file(scene, ok.c_str()));
    EXPECT_EQ(scene.node_count, 256u);
    EXPECT_FALSE(probe.has("Too many nodes"));
    EXPECT_FALSE(fbx_load_scene_from_file(scene, over.c_str()));
    EXPECT_TRUE(probe.has("Too many nodes, should not exceed 256. FBX has 257 nodes."));
    EXPECT_FALSE(scene.loaded);
}

// The import's own success is said as soon as it is known: a file refused
// after its import (here by the node limit) has its "FBX loaded" line, said
// before the refusal, once.
TEST_F(FbxScene, AFileRefusedAfterItsImportIsSaidLoadedFirst)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string over = fixture("over.smd", chain_smd(255), "over.fbx");
    c_fbx_scene scene;
    scene.verbose = false;
    scene.validate = true;
    print_probe probe;
    EXPECT_FALSE(fbx_load_scene_from_file(scene, over.c_str()));
    EXPECT_FALSE(scene.loaded);
    const std::string loaded = "FBX loaded \"" + over + "\".";
    EXPECT_EQ(probe.count(loaded), 1);
    const std::vector<std::string> lines = probe.lines();
    size_t said = lines.size(), refused = lines.size();
    for (size_t i = 0; i < lines.size(); i++) {
        if (said == lines.size() && lines[i].find(loaded) != std::string::npos)
            said = i;
        if (refused == lines.size() && lines[i].find("Too many nodes") != std::string::npos)
            refused = i;
    }
    ASSERT_LT(refused, lines.size());
    EXPECT_LT(said, refused);
    // A file the import itself refuses is never said loaded.
    write_file(folder.at("junk.fbx"), "this is no scene");
    print_probe junk;
    EXPECT_FALSE(fbx_load_scene_from_file(scene, folder.at("junk.fbx").c_str()));
    EXPECT_TRUE(junk.has("Failed to load scene."));
    EXPECT_FALSE(junk.has("FBX loaded"));
}

TEST_F(FbxScene, ElementModesOutsideTheTwoReadAreErrors)
{
    struct row {
        INT32 mode;
        bool reference;  // a reference mode, else a mapping mode
        bool taken;
    };
    const row rows[] = {
        {FBX_REFERENCE_DIRECT, true, true},          {FBX_REFERENCE_INDEX, true, false},
        {FBX_REFERENCE_INDEX_TO_DIRECT, true, true}, {-1, true, false},
        {FBX_MAPPING_NONE, false, false},            {FBX_MAPPING_BY_CONTROL_POINT, false, true},
        {FBX_MAPPING_BY_POLYGON_VERTEX, false, true}, {FBX_MAPPING_BY_POLYGON, false, false},
        {FBX_MAPPING_BY_EDGE, false, false},         {FBX_MAPPING_ALL_SAME, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        print_probe probe;
        EXPECT_EQ(r.reference ? fbx_check_reference_mode(r.mode) : fbx_check_mapping_mode(r.mode), r.taken);
        const char* line = r.reference ? "FBX Error: Unhandled geometry element reference mode."
                                       : "FBX Error: Unhandled geometry element mapping mode.";
        EXPECT_EQ(probe.count(line), r.taken ? 0 : 1);
    }
    EXPECT_EQ(fbx_mapping_mode_of("ByVertice"), FBX_MAPPING_BY_CONTROL_POINT);
    EXPECT_EQ(fbx_mapping_mode_of("ByPolygonVertex"), FBX_MAPPING_BY_POLYGON_VERTEX);
    EXPECT_EQ(fbx_mapping_mode_of("ByEdge"), FBX_MAPPING_BY_EDGE);
    EXPECT_EQ(fbx_mapping_mode_of("Sideways"), FBX_MAPPING_NONE);
    EXPECT_EQ(fbx_reference_mode_of("IndexToDirect"), FBX_REFERENCE_INDEX_TO_DIRECT);
    EXPECT_EQ(fbx_reference_mode_of("Index"), FBX_REFERENCE_INDEX);
    EXPECT_EQ(fbx_reference_mode_of("Sideways"), -1);
}

// A file whose normal or uv element has modes the reader does not take: the
// element is left out with one error line naming which mode, and the scene
// loads on.
TEST_F(FbxScene, AnElementOfUnhandledModesIsLeftOutAndSaid)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    std::ifstream in(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string normals = "MappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"";
    const std::string uvs =
        "MappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"";
    ASSERT_NE(original.find(normals), std::string::npos);
    ASSERT_NE(original.find(uvs), std::string::npos);
    struct row {
        const char* name;
        const std::string* element;
        const char* modes;  // what the element is given
        const char* line;   // the error said, "" for none
        bool normals, uvs;  // what the mesh keeps from the file
    };
    const row rows[] = {
        {"as written", &normals, "MappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Direct\"",
         "", true, true},
        {"normals by edge", &normals, "MappingInformationType: \"ByEdge\"\n\t\t\tReferenceInformationType: \"Direct\"",
         "FBX Error: Unhandled geometry element mapping mode.", false, true},
        {"normals by index", &normals,
         "MappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: \"Index\"",
         "FBX Error: Unhandled geometry element reference mode.", false, true},
        {"uvs by edge", &uvs, "MappingInformationType: \"ByEdge\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"",
         "FBX Error: Unhandled geometry element mapping mode.", true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string text = original;
        text.replace(text.find(*r.element), r.element->size(), r.modes);
        const std::string file = folder.at(std::string("modes_") + std::to_string(&r - rows) + ".fbx");
        write_file(file, text);
        c_fbx_scene scene;
        scene.verbose = false;
        print_probe probe;
        ASSERT_TRUE(fbx_load_scene_from_file(scene, file.c_str()));
        EXPECT_EQ(probe.count("FBX Error: Unhandled geometry element"), r.line[0] != 0 ? 1 : 0);
        if (r.line[0] != 0) {
            EXPECT_EQ(probe.count(r.line), 1);
        }
        ASSERT_EQ(scene.data.mesh_had_normals.size(), 1u);
        EXPECT_EQ(scene.data.mesh_had_normals[0], r.normals);
        const aiScene* s = static_cast<const aiScene*>(scene.import.sdk_scene);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->mMeshes[0]->HasTextureCoords(0), r.uvs);
    }
}

// A texture's file name, as the scene lists it, is relative to the folder
// of the scene's file or absolute from it, as the load asks: a name stored
// relative stays so, an absolute one under another folder climbs to it.
TEST(FbxTextureNames, RelativeToTheScenesFolderOrAbsoluteFromIt)
{
    const struct {
        const char* stored;
        const char* scene;
        bool relative;
        const char* listed;
    } rows[] = {
        {"tex/wood.png", "/shows/a/scene.fbx", true, "tex/wood.png"},
        {"/shows/a/tex/wood.png", "/shows/a/scene.fbx", true, "tex/wood.png"},
        {"/shows/maps/wood.png", "/shows/a/scene.fbx", true, "../maps/wood.png"},
        {"tex/wood.png", "/shows/a/scene.fbx", false, "/shows/a/tex/wood.png"},
        {"../maps/./wood.png", "/shows/a/scene.fbx", false, "/shows/maps/wood.png"},
        {"/shows/a/tex/wood.png", "/shows/a/scene.fbx", false, "/shows/a/tex/wood.png"},
        {"", "/shows/a/scene.fbx", false, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(fbx_texture_name(r.stored, r.scene, r.relative), r.listed)
            << r.stored << (r.relative ? " relative" : " absolute");
    // A scene named without a folder is in the working folder.
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(fbx_texture_name("wood.png", "scene.fbx", false), here + "/wood.png");
}

// The scene's texture list follows the load's choice: the module's
// use_absolute_path row gives the absolute form, off the relative one.
TEST_F(FbxScene, TheTextureListIsRelativeOrAbsoluteAsTheLoadAsks)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    write_file(folder.at("wood.mtl"), "newmtl m0\nKd 1 1 1\nmap_Kd tex/wood.png\n");
    const std::string path = fixture("textured.obj", "mtllib wood.mtl\n" + quads_obj(1, true), "textured.fbx");
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        c_fbx_scene scene;
        scene.verbose = false;
        scene.absolute_texture_names = absolute;
        ASSERT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
        ASSERT_EQ(scene.data.texture_names.size(), 1u);
        const std::string listed = scene.data.texture_names[0].c_str();
        const std::filesystem::path under = std::filesystem::absolute(folder.str()) / "tex/wood.png";
        const std::string want = absolute ? under.lexically_normal().string() : std::string("tex/wood.png");
        EXPECT_EQ(listed, want);
    }
}

// After a release, reset_import leaves the scene as a new one is before its
// import: load_plugins on, the import not run (status -5), no tables.
TEST_F(FbxScene, ResetImportLeavesTheSceneReadyForAnImport)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string file = fixture("small.smd", chain_smd(2), "small.fbx");
    c_fbx_scene scene;
    scene.verbose = false;
    ASSERT_TRUE(fbx_load_scene_from_file(scene, file.c_str()));
    ASSERT_EQ(scene.import.status, 0);
    ASSERT_GT(scene.data.node_count(), 0);
    scene.release();
    scene.load_plugins = false;
    scene.reset_import();
    EXPECT_TRUE(scene.load_plugins);
    EXPECT_EQ(scene.import.status, -5);
    EXPECT_EQ(scene.import.sdk_scene, nullptr);
    EXPECT_EQ(scene.import.importer, nullptr);
    EXPECT_EQ(scene.data.node_count(), 0);
    EXPECT_EQ(scene.data.stack_count(), 0);
}

TEST_F(FbxScene, AMeshWithoutTextureCoordinatesIsLeftOut)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("bare.obj", quads_obj(1, false), "bare.fbx");
    c_fbx_scene scene;
    print_probe probe;
    EXPECT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
    EXPECT_EQ(scene.mesh_count, 0u);
    EXPECT_TRUE(probe.has("Mesh load failed."));
    EXPECT_TRUE(probe.has("No texture coordinates were found in the mesh."));
    EXPECT_FALSE(probe.has("Tangent generation failed"));
}

// A verbose load says the import's counts before the tables are made (and
// the axes converted): the tracks and keys the file stores, not the
// resampled ones of the tables.
TEST_F(FbxScene, VerboseCountsAreTheImportsAndComeBeforeTheConversion)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("counted.smd", skinned_smd(), "counted.fbx");
    c_fbx_scene scene;
    scene.verbose = true;
    print_probe probe;
    ASSERT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
    const fbx_scene_stats& st = scene.import.stats;
    // Two frames: every curve of the file holds two keys.
    EXPECT_GT(st.track_count, 0);
    EXPECT_EQ(st.keyframe_count, 2 * st.track_count);
    EXPECT_EQ(scene.track_count, static_cast<UINT32>(st.track_count));
    EXPECT_EQ(scene.keyframe_count, static_cast<UINT32>(st.keyframe_count));
    // The tables sample the one-second stack at 60 per second.
    EXPECT_GT(scene.data.stats.keyframe_count, st.keyframe_count);
    ASSERT_EQ(st.stacks.size(), 1u);
    EXPECT_EQ(st.stacks[0].track_count, st.track_count);
    EXPECT_EQ(st.stacks[0].keyframe_count, st.keyframe_count);
    char tracks[64], keys[64];
    std::snprintf(tracks, sizeof tracks, "animation track count:    %d.", st.track_count);
    std::snprintf(keys, sizeof keys, "keyframe count:           %d.", st.keyframe_count);
    const std::vector<std::string> lines = probe.lines();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(text) != std::string::npos)
                return i;
        return lines.size();
    };
    const std::vector<size_t> order = {at("FBX loaded"),   at("node count:"),         at(tracks),
                                       at(keys),           at("right vector:"),       at("rotation order went from"),
                                       at("Mesh [")};
    for (size_t i = 0; i < order.size(); i++) {
        EXPECT_LT(order[i], lines.size()) << i;
        if (i > 0) {
            EXPECT_LT(order[i - 1], order[i]) << i;
        }
    }
}

TEST_F(FbxScene, ASkinnedAnimatedFileBuildsItsBuffersAndASecondLoadFreesThem)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    const INT32 ubo_before = GOL::gl_ubo_nb_current, ssbo_before = GOL::gl_ssbo_nb_current;
    const INT32 item_before = GOL::gl_item_nb_current;
    {
        c_fbx_scene scene;
        ASSERT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
        ASSERT_EQ(scene.mesh_count, 1u);
        const c_fbx_mesh& m = *scene.meshes[0];
        EXPECT_TRUE(m.data.has_skin);
        EXPECT_EQ(m.data.bone_count, 2u);
        EXPECT_TRUE(m.gpu_mesh.skin_in_storage);
        EXPECT_EQ(m.data.index_count, 6u);
        ASSERT_EQ(scene.stack_count, 1u);
        EXPECT_GT(scene.get_stack_stop(0), scene.get_stack_start(0));
        EXPECT_GT(scene.track_count, 0u);
        ASSERT_NE(scene.root_matrix, nullptr);
        // The skeleton's root has its motion path over the one-second stack.
        ASSERT_EQ(scene.curves.size(), 1u);
        EXPECT_EQ(scene.curves[0]->point_count, 59);
        const INT32 ubo_loaded = GOL::gl_ubo_nb_current, ssbo_loaded = GOL::gl_ssbo_nb_current;
        EXPECT_GT(ubo_loaded, ubo_before);
        EXPECT_EQ(ssbo_loaded - ssbo_before, 4);
        // The arm's node moves between the stack's ends.
        const INT32 arm = [&] {
            for (INT32 i = 0; i < scene.data.node_count(); i++)
                if (scene.data.node_names[i] == "arm")
                    return i;
            return -1;
        }();
        ASSERT_GE(arm, 0);
        scene.update_graph(scene.get_stack_start(0), 0, true);
        const std::vector<FLOAT32> first(scene.get_node_matrix(arm), scene.get_node_matrix(arm) + 16);
        scene.update_graph(scene.get_stack_stop(0), 0, true);
        FLOAT32 change = 0;
        for (INT32 k = 0; k < 16; k++)
            change += std::fabs(first[k] - scene.get_node_matrix(arm)[k]);
        // A turn of 1.5 rad moves the rotation block by about 3.9, scaled by
        // the unit conversion (centimetres to metres) at the root.
        EXPECT_FLOAT_EQ(scene.data.unit_scale, 0.01f);
        EXPECT_GT(change, 0.03f);
        // Loaded again: the first load's buffers are all gone.
        ASSERT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
        EXPECT_EQ(GOL::gl_ubo_nb_current, ubo_loaded);
        EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_loaded);
    }
    EXPECT_EQ(GOL::gl_ubo_nb_current, ubo_before);
    EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_before);
    EXPECT_EQ(GOL::gl_item_nb_current, item_before);
}

TEST_F(FbxScene, AMeshIndexingOutsideItsVerticesIsRefusedWhateverValidateSays)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // An importer's scene made in memory: one triangle whose last index is
    // past its three vertices.
    auto s = std::make_unique<aiScene>();
    s->mRootNode = new aiNode("root");
    s->mRootNode->mNumMeshes = 1;
    s->mRootNode->mMeshes = new unsigned[1]{0};
    auto* mesh = new aiMesh;
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->mTextureCoords[0] = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumUVComponents[0] = 2;
    mesh->mTangents = new aiVector3D[3]{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    mesh->mBitangents = new aiVector3D[3]{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 7};
    s->mNumMeshes = 1;
    s->mMeshes = new aiMesh*[1]{mesh};
    s->mNumMaterials = 1;
    s->mMaterials = new aiMaterial*[1]{new aiMaterial};

    c_fbx_scene scene;
    scene.validate = false;
    scene.import.sdk_scene = s.get();
    scene.import.status = 0;
    scene.import.stats = fbx_read_scene_stats(s.get());
    scene.data = fbx_get_scene_data(scene.import, scene.options);
    print_probe probe;
    c_fbx_mesh m(&scene);
    EXPECT_FALSE(m.load(0));
    EXPECT_TRUE(probe.has("Index overload detected, this will read outside of the vertex buffer."));
    EXPECT_TRUE(probe.has("Mesh load failed."));
    EXPECT_EQ(m.gpu_mesh.vao, nullptr);
    // The same mesh inside its vertices loads.
    mesh->mFaces[0].mIndices[2] = 2;
    c_fbx_mesh good(&scene);
    EXPECT_TRUE(good.load(0));
    EXPECT_NE(good.gpu_mesh.vao, nullptr);
    scene.import.sdk_scene = nullptr;
}

TEST_F(FbxScene, AnimatedModuleClockLoopAndClamp)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->load_data(path.c_str()), 0);
    ASSERT_TRUE(f->fbx_loaded);
    ASSERT_EQ(f->animation_nb, 1);
    // Force a 0 .. 1 s stack for the clock rules.
    f->scene.data.stats.stacks[0].time_begin = 0;
    f->scene.data.stats.stacks[0].time_end = 1;
    f->play_time_factor = 2;
    f->time = 0.1f;
    clock_time = 10;
    time_last = 10;
    f->update();  // first step: the clock's own frame step, 0
    EXPECT_FLOAT_EQ(f->time_begin, 0);
    EXPECT_FLOAT_EQ(f->time_end, 1);
    const FLOAT32 t0 = f->time;
    for (INT32 k = 1; k <= 3; k++) {
        time_last = clock_time;
        clock_time += 0.016;
        f->update();
        EXPECT_NEAR(f->time, t0 + 0.032f * k, 1e-5) << k;
    }
    // Looping: 1.01 becomes 0.01; without, 5 becomes 1 and -3 becomes 0.
    f->play = false;
    f->time = 1.01f;
    f->update();
    EXPECT_NEAR(f->time, 0.01f, 1e-5);
    f->play_loop = false;
    f->time = 5;
    f->update();
    EXPECT_FLOAT_EQ(f->time, 1);
    f->time = -3;
    f->update();
    EXPECT_FLOAT_EQ(f->time, 0);
    // A time step re-evaluates and uploads once per new time.
    const INT32 uploads = f->scene.graph->uploads;
    f->update_time(0.5f);
    f->update_time(0.5f);
    EXPECT_EQ(f->scene.graph->uploads, uploads + 1);
    delete f;
}

TEST_F(FbxScene, AnimatedModuleRecenterAndRefusals)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    f->transform_active = true;
    f->recenter = true;
    f->recenter_position[0] = 1;
    f->recenter_position[1] = 2;
    f->recenter_position[2] = 3;
    f->update();
    const FLOAT32* m = static_cast<const FLOAT32*>(f->scene.matrix_ubo->data);
    EXPECT_FLOAT_EQ(m[12], -1);
    EXPECT_FLOAT_EQ(m[13], -2);
    EXPECT_FLOAT_EQ(m[14], -3);
    // rotate_y a quarter turn without recenter turns x into -z.
    f->recenter = false;
    f->rotate[1] = 0.25f;
    f->update();
    EXPECT_NEAR(f->scene.matrix[8], 1, 1e-6);
    EXPECT_NEAR(f->scene.matrix[2], -1, 1e-6);
    // ".NIL" is refused and the scene stays; a missing file too.
    const std::string nil = folder.at("skin.NIL");
    write_file(nil, "x");
    EXPECT_EQ(f->load_data(nil.c_str()), 1029);
    EXPECT_EQ(f->load_data(folder.at("absent.fbx").c_str()), 1029);
    EXPECT_TRUE(f->scene.loaded);
    EXPECT_EQ(f->load_data(""), -1);
    EXPECT_EQ(f->load_data_from_filename(path.c_str(), 42), ERR_TYPE_UNUSED);
    EXPECT_EQ(f->load_data_from_filename(path.c_str(), 102), 0);
    EXPECT_TRUE(f->fbx_loaded);
    delete f;
}

TEST_F(FbxScene, AnimatedModuleBlendChannelsFollowTheirTracksOrTheHand)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    // Blend tracks of mesh 0, deformer 0: channel 0 keys (0 s, 0), (2 s,
    // 100); channel 1 keys (1 s, 20), (2 s, 100).
    fbx_scene_data& d = f->scene.data;
    auto add = [&](INT32 channel, std::initializer_list<std::pair<FLOAT32, FLOAT32>> keys) {
        fbx_track t;
        t.first_keyframe = static_cast<INT32>(d.keyframes.size());
        for (auto [time, value] : keys) {
            fbx_keyframe k;
            k.time = time;
            k.value = value;
            d.keyframes.push_back(k);
        }
        t.keyframe_count = static_cast<INT32>(keys.size());
        d.tracks.push_back(t);
        d.blend_shape_tracks.push_back({static_cast<INT32>(d.tracks.size()) - 1, 0, 0, 0, channel});
    };
    add(0, {{0, 0}, {2, 100}});
    add(1, {{1, 20}, {2, 100}});
    d.stats.stacks[0].time_begin = 0;
    d.stats.stacks[0].time_end = 2;
    f->play = false;
    f->blend_shape_active = true;
    f->time = 0.5f;
    f->blend_manual[2] = true;
    f->blend_factor[2] = 0.7f;
    f->update();
    EXPECT_NEAR(f->blend_factor[0], 0.25f, 1e-6);
    // Before its first key the channel holds that key's value.
    EXPECT_NEAR(f->blend_factor[1], 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(f->blend_factor[2], 0.7f);
    delete f;
}

TEST_F(FbxScene, StaticModuleLendsItsMeshesAsPointDatasets)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("three.obj", quads_obj(3, true), "three.fbx");
    c_bdd_mesh_static* s = c_obj_ui::obj_new<c_bdd_mesh_static>(c_root::root);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_point_nb(), -1);
    EXPECT_EQ(s->get_points(), nullptr);
    ASSERT_EQ(s->load_data_from_filename(path.c_str(), 102), 0);
    EXPECT_EQ(s->get_point_dataset_nb(), 3);
    print_probe probe;
    EXPECT_FALSE(s->set_point_dataset(3));
    EXPECT_TRUE(probe.has("Requested dataset ID is out of bounds, dataset number is 3."));
    ASSERT_TRUE(s->set_point_dataset(1));
    EXPECT_EQ(s->get_point_nb(), static_cast<INT32>(s->scene.meshes[1]->data.vertex_count));
    EXPECT_GT(s->get_point_nb(), 0);
    ASSERT_NE(s->get_points(), nullptr);
    EXPECT_NE(s->get_normals(), nullptr);
    // mesh_index past the meshes comes back to the last at the next update.
    s->report.mesh_index = 7;
    s->update();
    EXPECT_EQ(s->report.mesh_index, 2);
    EXPECT_EQ(s->load_data_from_filename(path.c_str(), 5), ERR_TYPE_UNUSED);
    // A failed reload leaves it empty.
    EXPECT_EQ(s->load_data(folder.at("none.fbx").c_str()), -1);
    EXPECT_FALSE(s->fbx_loaded);
    EXPECT_EQ(s->get_point_nb(), -1);
    delete s;
}

// The static mesh draws with counter-clockwise front faces and leaves the
// winding it found to come back when the attribute level it drew in is
// popped.
TEST_F(FbxScene, StaticModuleDrawsCounterClockwiseAndItsLevelGivesTheWindingBack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("wound.obj", quads_obj(1, true), "wound.fbx");
    c_bdd_mesh_static* s = c_obj_ui::obj_new<c_bdd_mesh_static>(c_root::root);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->load_data_from_filename(path.c_str(), 102), 0);
    s->update();
    ASSERT_TRUE(s->scene.loaded);
    for (GLenum found : {GLenum(GL_CW), GLenum(GL_CCW)}) {
        SCOPED_TRACE(found == GL_CW ? "clockwise" : "counter-clockwise");
        qgl::glFrontFace(found);
        GOL::state_cache.front_face = found;
        GOL::c_attrib_stack::push();
        s->draw();
        GLint face = 0;
        qgl::glGetIntegerv(GL_FRONT_FACE, &face);
        EXPECT_EQ(face, GL_CCW);
        EXPECT_EQ(GOL::state_cache.front_face, static_cast<GLenum>(GL_CCW));
        GOL::c_attrib_stack::pop();
        qgl::glGetIntegerv(GL_FRONT_FACE, &face);
        EXPECT_EQ(face, static_cast<GLint>(found));
        EXPECT_EQ(GOL::state_cache.front_face, found);
    }
    delete s;
}

namespace {

std::vector<std::pair<std::string, UINT32>> ranges_opened;
std::vector<std::string> range_names;
INT32 ranges_open = 0;
int range_push_ex(const nvtx_event_attributes* r)
{
    const std::string name = r->message ? r->message : "";
    range_names.push_back(name);
    if (name.rfind("fbx mesh", 0) == 0)
        ranges_opened.push_back({name, r->color});
    ranges_open++;
    return 0;
}
int range_push(const char*)
{
    return 0;
}
int range_pop()
{
    ranges_open--;
    return 0;
}
void range_mark(const char*) {}

}  // namespace

// Each mesh draw is a profiling range named after its kind and the mesh's
// index: "fbx mesh draw static N" placed by its node, "fbx mesh draw N"
// skinned and blended.
TEST_F(FbxScene, MeshDrawsAreProfilingRangesNamedWithTheMeshIndex)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("ranged.obj", quads_obj(1, true), "ranged.fbx");
    c_bdd_mesh_static* s = c_obj_ui::obj_new<c_bdd_mesh_static>(c_root::root);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->load_data_from_filename(path.c_str(), 102), 0);
    s->update();
    ASSERT_TRUE(s->scene.loaded);
    ASSERT_FALSE(s->scene.meshes.empty());
    nsight::bind_entry_points(range_push_ex, range_push, range_pop, range_mark);
    const bool active_saved = nsight_active;
    nsight_active = true;
    spy::update_switches();
    ranges_opened.clear();
    ranges_open = 0;
    s->scene.draw_mesh_static(0);
    s->scene.draw_mesh(0);
    nsight_active = active_saved;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    const std::vector<std::pair<std::string, UINT32>> want = {{"fbx mesh draw static 0", 0xFFC00060u},
                                                              {"fbx mesh draw 0", 0xFFC00060u}};
    EXPECT_EQ(ranges_opened, want);
    EXPECT_EQ(ranges_open, 0);
    delete s;
}

// Each mesh's checks at its load are a profiling range of their own, opened
// once per mesh.
TEST_F(FbxScene, MeshChecksAreAProfilingRange)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("checked.obj", quads_obj(2, true), "checked.fbx");
    nsight::bind_entry_points(range_push_ex, range_push, range_pop, range_mark);
    const bool active_saved = nsight_active;
    nsight_active = true;
    spy::update_switches();
    range_names.clear();
    ranges_open = 0;
    c_fbx_scene scene;
    scene.verbose = false;
    const bool loaded = fbx_load_scene_from_file(scene, path.c_str());
    nsight_active = active_saved;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(scene.mesh_count, 2u);
    EXPECT_EQ(std::count(range_names.begin(), range_names.end(), std::string("fbx_validate_mesh")), 2);
    EXPECT_EQ(ranges_open, 0);
}

// Point 11 holds the identity for every animated draw: once an animated
// draw has put it there, a mesh drawn static before and animated now uses
// it, not its own node matrix; a static draw in between puts it back.
TEST_F(FbxScene, AnAnimatedDrawKeepsTheIdentityAtPointElevenThatAnotherMeshPutThere)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("two.obj", quads_obj(2, true), "two.fbx");
    {
        c_fbx_scene scene;
        scene.verbose = false;
        ASSERT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
        ASSERT_EQ(scene.mesh_count, 2u);
        auto bound = [] {
            GLint id = 0;
            qgl::glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 11, &id);
            return static_cast<GLuint>(id);
        };
        auto matrix_at_eleven = [&] {
            std::vector<FLOAT32> m(16, -1.0f);
            qgl::glBindBuffer(GL_UNIFORM_BUFFER, bound());
            qgl::glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 64, m.data());
            qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
            return m;
        };
        const std::vector<FLOAT32> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const GLuint first = scene.meshes[0]->model_ubo->obj_id;
        const GLuint second = scene.meshes[1]->model_ubo->obj_id;
        scene.draw_mesh_static(0);
        EXPECT_EQ(bound(), first);
        EXPECT_NE(matrix_at_eleven(), identity);  // the node matrix, scaled to metres
        scene.draw_mesh(1);
        EXPECT_EQ(bound(), second);
        EXPECT_EQ(matrix_at_eleven(), identity);
        scene.draw_mesh(0);
        EXPECT_EQ(bound(), second);
        EXPECT_EQ(matrix_at_eleven(), identity);
        // A static draw between two animated ones: the identity comes back.
        scene.draw_mesh_static(1);
        EXPECT_NE(matrix_at_eleven(), identity);
        scene.draw_mesh(0);
        EXPECT_EQ(bound(), first);
        EXPECT_EQ(matrix_at_eleven(), identity);
    }
    // The meshes' end leaves the flag clear for the next scene.
    EXPECT_FALSE(fbx_model_identity_bound);
}

namespace {

GLuint compile(GLenum kind, const char* text)
{
    const GLuint s = qgl::glCreateShader(kind);
    qgl::glShaderSource(s, 1, &text, nullptr);
    qgl::glCompileShader(s);
    GLint ok = 0;
    qgl::glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        qgl::glGetShaderInfoLog(s, sizeof log, nullptr, log);
        ADD_FAILURE() << log;
    }
    return s;
}

// White pixels of the 64 x 64 back buffer, row by row.
std::vector<UINT8> lit_pixels()
{
    std::vector<UINT8> rgba(64 * 64 * 4);
    qgl::glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<UINT8> lit(64 * 64);
    for (size_t i = 0; i < lit.size(); i++)
        lit[i] = rgba[4 * i] > 128;
    return lit;
}

}  // namespace

TEST_F(FbxScene, TheSkinnedMeshDrawsThroughTheFbxBuffersAndMovesWithTime)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GLint major = 0, minor = 0;
    qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
    qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 43)
        GTEST_SKIP() << "storage buffers need GL 4.3";
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    const GLuint program = qgl::glCreateProgram();
    qgl::glAttachShader(program, compile(GL_VERTEX_SHADER, SKIN_VERTEX));
    qgl::glAttachShader(program, compile(GL_FRAGMENT_SHADER, SKIN_FRAGMENT));
    qgl::glLinkProgram(program);
    GLint linked = 0;
    qgl::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    qgl::glUseProgram(program);
    qgl::glViewport(0, 0, 64, 64);
    // Through the module's own frame: its clock moves Time on.
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    clock_time = 100;
    time_last = 100;
    f->time = 0;
    auto frame = [&](FLOAT64 step) {
        time_last = clock_time;
        clock_time += step;
        f->update();
        qgl::glClearColor(0, 0, 0, 1);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        f->draw();
        qgl::glFinish();
        return lit_pixels();
    };
    const std::vector<UINT8> begin = frame(0);
    const FLOAT32 t0 = f->time;
    const std::vector<UINT8> end = frame(0.5);
    EXPECT_NEAR(f->time - t0, 0.5f, 1e-5);
    size_t lit_begin = 0, moved = 0;
    for (size_t i = 0; i < begin.size(); i++) {
        lit_begin += begin[i];
        moved += begin[i] != end[i];
    }
    EXPECT_GT(lit_begin, 100u);
    EXPECT_GT(moved, 50u);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    qgl::glUseProgram(0);
    qgl::glDeleteProgram(program);
    delete f;
}

TEST_F(FbxScene, AHandWrittenBlendShapeFileDrivesItsChannelFromItsTrack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = std::string(QVK_SOURCE_DIR) + "/tests/bdd/gl/fixtures/blend_quad.fbx";
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    ASSERT_EQ(f->report.mesh_nb, 1);
    const c_fbx_mesh& mesh = *f->scene.meshes[0];
    EXPECT_EQ(mesh.data.blend.blend_vertex_count, 8u);
    EXPECT_NE(mesh.gpu_mesh.bs_position, nullptr);
    ASSERT_EQ(f->scene.data.blend_shape_tracks.size(), 1u);
    f->play = false;
    f->blend_shape_active = true;
    f->time = 0.5f;
    f->update();
    EXPECT_EQ(f->blend_shape_nb, 1);
    EXPECT_EQ(f->blend_shape_channel_nb, 1);
    EXPECT_FLOAT_EQ(f->time_shape_end, 2);
    EXPECT_NEAR(f->blend_factor[0], 0.25f, 1e-4);
    // The block holds one record: from the mesh to the target, a quarter.
    EXPECT_EQ(mesh.blend_count, 1);
    EXPECT_EQ(mesh.blend_records[0].from, 0);
    EXPECT_EQ(mesh.blend_records[0].to, 4);
    EXPECT_NEAR(mesh.blend_records[0].factor, 0.25f, 1e-4);
    // The target's upper corners are raised by one (centimetres to metres at
    // the root leaves the mesh's own values).
    EXPECT_FLOAT_EQ(mesh.data.blend.positions[3 * (4 + 2) + 1], 2);
    delete f;
}

namespace {

// Column-major 4x4 helpers for the expected matrices.
struct mat4 {
    FLOAT32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
mat4 operator*(const mat4& a, const mat4& b)
{
    mat4 r;
    fbx_matrix_multiply(a.m, b.m, r.m);
    return r;
}
mat4 translate(FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    mat4 r;
    r.m[12] = x, r.m[13] = y, r.m[14] = z;
    return r;
}
mat4 turn_x(FLOAT32 degrees)
{
    const FLOAT32 a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    mat4 r;
    r.m[5] = c, r.m[6] = s, r.m[9] = -s, r.m[10] = c;
    return r;
}
mat4 turn_y(FLOAT32 degrees)
{
    const FLOAT32 a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    mat4 r;
    r.m[0] = c, r.m[2] = -s, r.m[8] = s, r.m[10] = c;
    return r;
}

}  // namespace

namespace {

// The hand-written quad on its node with pivots (fixtures/pivot_quad.fbx)
// and `nulls` empty nodes more under the file's root.
std::string pivot_quad_and_nulls(int nulls)
{
    std::ifstream in(std::string(QVK_SOURCE_DIR) + "/tests/bdd/gl/fixtures/pivot_quad.fbx");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string models, links;
    for (int i = 0; i < nulls; i++) {
        const std::string id = std::to_string(10000 + i);
        models += "\tModel: " + id + ", \"Model::n" + std::to_string(i) +
                  "\", \"Null\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n\t\t}\n\t}\n";
        links += "\tC: \"OO\"," + id + ",0\n";
    }
    const size_t material = text.find("\tMaterial: ");
    const size_t end = text.rfind('}');
    if (material == std::string::npos || end == std::string::npos || end < material)
        return "";
    return text.substr(0, material) + models + text.substr(material, end - material) + links + text.substr(end);
}

}  // namespace

// A file of more nodes than the scene takes is refused only after its
// tables are made and checked: the conversion's line, then (with the checks
// on) what the checks found in it, then the node count.
TEST_F(FbxScene, TheNodeLimitIsTestedAfterTheTablesAndTheirChecks)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string text = pivot_quad_and_nulls(300);
    ASSERT_FALSE(text.empty()) << "the pivot fixture";
    const std::string path = folder.at("pivots_and_nulls.fbx");
    write_file(path, text);
    const std::string too_many = "Too many nodes, should not exceed 256. FBX has 302 nodes.";
    struct check_case {
        bool validate;
        std::vector<std::string> said;  // in this order
        bool non_srt;                   // the checks' lines are said
    } const cases[] = {
        {true,
         {"rotation order went from", "Non SRT data has been detected in that scene",
          "  using standard position/scale/rotation will not work,", "  offsets and pivots have to be taken into account.",
          too_many},
         true},
        {false, {"rotation order went from", too_many}, false},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.validate ? "checks on" : "checks off");
        c_fbx_scene scene;
        scene.verbose = false;
        scene.validate = c.validate;
        print_probe probe;
        EXPECT_FALSE(fbx_load_scene_from_file(scene, path.c_str()));
        EXPECT_FALSE(scene.loaded);
        // The tables are there (freed by the next load or the release).
        EXPECT_EQ(scene.data.node_count(), 302);
        EXPECT_EQ(probe.has("Non SRT data has been detected"), c.non_srt);
        const std::vector<std::string> lines = probe.lines();
        size_t at = 0;
        for (const std::string& want : c.said) {
            while (at < lines.size() && lines[at].find(want) == std::string::npos)
                at++;
            EXPECT_LT(at, lines.size()) << "\"" << want << "\" not said after the lines before it";
        }
        EXPECT_EQ(probe.count("Too many nodes"), 1);
        EXPECT_EQ(scene.graph, nullptr);
        EXPECT_TRUE(scene.meshes.empty());
    }
}

// A motion or an actor file opened onto an FBX module (the module the
// load's target, as its file row's dialog gives it) is no scene: the module
// refuses it and keeps the scene it holds. An FBX file opened the same way
// is loaded.
TEST_F(FbxScene, AMotionOrActorFileOpenedOntoAnFbxModuleLeavesItsSceneLoaded)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    const std::string motion = folder.at("walk.trc");
    write_file(motion, "PathFileType\t4\t(X/Y/Z)\twalk.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\n");
    const std::string actor = folder.at("walk.gyp");
    write_file(actor, "actor walk\n");
    const std::filesystem::path cwd = std::filesystem::current_path();
    c_bdd_fbx* animated = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    c_bdd_mesh_static* still = c_obj_ui::obj_new<c_bdd_mesh_static>(c_root::root);
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(still, nullptr);
    struct module_case {
        const char* what;
        c_obj_ui* module;
        c_fbx_scene& scene;
        bool& loaded;
        o_str& filename;
    } const modules[] = {
        {"animated", animated, animated->scene, animated->fbx_loaded, animated->filename},
        {"static", still, still->scene, still->fbx_loaded, still->filename},
    };
    // The file as the load dialog leaves it, applied at the frame start.
    auto open_onto = [](c_obj_ui* target, INT32 type, const std::string& name) {
        data_request_load.type = type;
        data_request_load.name.set(name.c_str());
        data_request_load.obj_id = target->_id;
        data_request_load.result_pending = true;
        data_dialogs_apply();
    };
    struct file_case {
        INT32 type;
        std::string file;
    } const refused[] = {{42, motion}, {57, actor}};
    for (const module_case& m : modules) {
        SCOPED_TRACE(m.what);
        {
            print_probe probe;
            open_onto(m.module, 102, path);
            EXPECT_TRUE(probe.has("FBX loaded \""));
        }
        ASSERT_TRUE(m.scene.loaded);
        ASSERT_TRUE(m.loaded);
        const std::string name = m.filename.c_str();
        const UINT32 nodes = m.scene.node_count;
        for (const file_case& f : refused) {
            SCOPED_TRACE(f.type);
            print_probe probe;
            open_onto(m.module, f.type, f.file);
            EXPECT_FALSE(probe.has("Loading FBX file")) << f.file;
            EXPECT_FALSE(probe.has("Failed to load FBX")) << f.file;
            EXPECT_TRUE(m.scene.loaded);
            EXPECT_TRUE(m.loaded);
            EXPECT_EQ(m.scene.node_count, nodes);
            EXPECT_EQ(std::string(m.filename.c_str()), name);
        }
    }
    data_dialogs_release();
    std::filesystem::current_path(cwd);
    delete animated;
    delete still;
}

// A node with pivots keeps them in its record, and its matrix is the one
// the file's transform gives (T Roff Rp Rpre R Rp^-1 Sp S Sp^-1), at rest and
// animated, so the drawn scene is that of the file.
TEST_F(FbxScene, ANodeWithPivotsKeepsThemAndIsPlacedAsTheFileSays)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = std::string(QVK_SOURCE_DIR) + "/tests/bdd/gl/fixtures/pivot_quad.fbx";
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    c_fbx_scene& scene = f->scene;
    // The importer's helper nodes are no nodes of the scene.
    ASSERT_EQ(scene.data.node_count(), 2);
    ASSERT_EQ(scene.data.node_names[1], "Pivoted");
    const fbx_node_record& n = scene.data.nodes[1];
    struct field_case {
        const char* name;
        const FLOAT32* value;
        FLOAT32 want[3];
    } const fields[] = {
        {"translation", n.translation, {4, 5, 6}},        {"rotation_offset", n.rotation_offset, {1, 2, 3}},
        {"rotation_pivot", n.rotation_pivot, {0.5f, 0, 0}}, {"pre_rotation", n.pre_rotation, {10, 0, 0}},
        {"rotation", n.rotation, {0, 30, 0}},             {"post_rotation", n.post_rotation, {0, 0, 0}},
        {"scaling_offset", n.scaling_offset, {0, 0, 0}},  {"scaling_pivot", n.scaling_pivot, {0, 0.25f, 0}},
        {"scaling", n.scaling, {1, 1, 1}},
    };
    for (const field_case& c : fields)
        for (INT32 k = 0; k < 3; k++)
            EXPECT_NEAR(c.value[k], c.want[k], 1e-4) << c.name << "[" << k << "]";
    // The rotation reaches the node through its track (channel 7, y), from
    // the key of 30 degrees to about the key of 90 at the stack's end.
    const fbx_node_tracks* row = fbx_get_stack_node_tracks(scene.data, 0);
    ASSERT_NE(row, nullptr);
    const fbx_track* turn = nullptr;
    for (INT32 k = 0; k < row[1].track_count; k++)
        if (scene.data.tracks[static_cast<size_t>(row[1].first_track + k)].channel == 7)
            turn = &scene.data.tracks[static_cast<size_t>(row[1].first_track + k)];
    ASSERT_NE(turn, nullptr) << "no rotation track";
    const FLOAT32 stop = scene.get_stack_stop(0);
    const FLOAT32 end_angle = fbx_evaluate_track(scene.data, *turn, stop, true);
    EXPECT_NEAR(end_angle, 90, 1);
    const struct {
        FLOAT32 time, angle;
    } times[] = {{scene.get_stack_start(0), 30}, {stop, end_angle}};
    for (const auto& t : times) {
        scene.update_graph(t.time, 0, true);
        const mat4 want = translate(4, 5, 6) * translate(1, 2, 3) * translate(0.5f, 0, 0) * turn_x(10) *
                          turn_y(t.angle) * translate(-0.5f, 0, 0) * translate(0, 0.25f, 0) *
                          translate(0, -0.25f, 0);
        const FLOAT32* got = scene.get_node_matrix(1);
        for (INT32 k = 0; k < 16; k++)
            EXPECT_NEAR(got[k], want.m[k], 1e-4) << "angle " << t.angle << " element " << k;
    }
    delete f;
}

TEST_F(FbxScene, AMeshsArraysLiveInOneBlockAndItsBuffersAreRebuiltInEitherSkinLayout)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    const INT32 blocks = memblock_nb;
    c_fbx_scene scene;
    ASSERT_TRUE(fbx_load_scene_from_file(scene, path.c_str()));
    ASSERT_EQ(scene.mesh_count, 1u);
    c_fbx_mesh& m = *scene.meshes[0];
    // Every array of the mesh lies in its one block.
    const UINT8* from = static_cast<const UINT8*>(m.data.block);
    ASSERT_NE(from, nullptr);
    const UINT8* to = from + m.data.block_bytes;
    auto inside = [&](const void* p, size_t bytes) {
        const UINT8* b = static_cast<const UINT8*>(p);
        return bytes == 0 || (b >= from && b + bytes <= to);
    };
    EXPECT_TRUE(inside(m.data.positions.data(), 12 * m.data.vertex_count));
    EXPECT_TRUE(inside(m.data.normals.data(), m.data.normals.size() * 4));
    EXPECT_TRUE(inside(m.data.uvs.data(), m.data.uvs.size() * 4));
    EXPECT_TRUE(inside(m.data.indices.data(), 4 * m.data.index_count));
    EXPECT_TRUE(inside(m.data.bone_indices.data(), 4 * m.data.influence_count));
    EXPECT_TRUE(inside(m.data.bone_weights.data(), 4 * m.data.influence_count));
    EXPECT_TRUE(inside(m.data.bone_matrices.data(), 64 * m.data.bone_count));
    EXPECT_TRUE(inside(m.data.bone_nodes.data(), 4 * m.data.bone_count));
    EXPECT_EQ(m.data.bone_nodes.size(), 2u);
    EXPECT_GT(memblock_nb, blocks);
    // The skin in storage buffers, then in vertex attributes once rebuilt so.
    EXPECT_TRUE(m.gpu_mesh.skin_in_storage);
    const INT32 ssbo_loaded = GOL::gl_ssbo_nb_current;
    fbx_release_gpu_mesh(m.gpu_mesh);
    EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_loaded - 4);
    m.set_use_bone_buffers(false);
    m.rebuild_gpu_mesh();
    EXPECT_FALSE(m.gpu_mesh.skin_in_storage);
    EXPECT_NE(m.gpu_mesh.vao, nullptr);
    EXPECT_EQ(m.gpu_mesh.bone_indices, nullptr);
    EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_loaded - 4);
    fbx_release_gpu_mesh(m.gpu_mesh);
    m.set_use_bone_buffers(true);
    m.rebuild_gpu_mesh();
    EXPECT_TRUE(m.gpu_mesh.skin_in_storage);
    EXPECT_EQ(GOL::gl_ssbo_nb_current, ssbo_loaded);
    scene.release();
    EXPECT_EQ(memblock_nb, blocks) << "the scene's meshes gave their blocks back";

    // A blend channel's target at a weight, as the blend block gets it.
    const std::string blend = std::string(QVK_SOURCE_DIR) + "/tests/bdd/gl/fixtures/blend_quad.fbx";
    ASSERT_TRUE(fbx_load_scene_from_file(scene, blend.c_str()));
    ASSERT_EQ(scene.mesh_count, 1u);
    const c_fbx_mesh& b = *scene.meshes[0];
    INT32 first = -1, second = -1;
    FLOAT32 factor = -1;
    ASSERT_TRUE(b.get_blend_target(0, 0, 0.25f, &first, &second, &factor));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 4);
    EXPECT_FLOAT_EQ(factor, 0.25f);
    ASSERT_TRUE(b.get_blend_target(0, 0, 1.5f, &first, &second, &factor));
    EXPECT_EQ(second, 4);
    EXPECT_FLOAT_EQ(factor, 1.5f);
    EXPECT_FALSE(b.get_blend_target(0, 1, 0.25f, &first, &second, &factor)) << "no second channel";
    EXPECT_FALSE(b.get_blend_target(1, 0, 0.25f, &first, &second, &factor)) << "no second deformer";
}

TEST_F(FbxScene, DebugLinesFollowTheVertexArrayPreference)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    f->update();
    const bool saved_avoid = GOL::vertex_call_avoid;
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    f->draw_mesh = false;
    f->draw_debug = true;
    f->draw_bone = false;
    struct row {
        bool curve, position, avoid;
    };
    // The position cross alone, and the motion paths alone (the skinned
    // file animates its arm).
    const row rows[] = {{false, true, true}, {false, true, false}, {true, false, true}, {true, false, false}};
    for (const row& r : rows) {
        f->draw_curve = r.curve;
        f->draw_position = r.position;
        GOL::vertex_call_avoid = r.avoid;
        qgl::reset_counts();
        qgl::set_counting(true);
        f->draw();
        qgl::set_counting(false);
        const std::uint64_t begins = qgl::call_count(qgl::entry::glBegin);
        const std::uint64_t arrays = qgl::call_count(qgl::entry::glDrawArrays);
        const char* what = r.curve ? "curves" : "cross";
        if (r.avoid) {
            EXPECT_EQ(begins, 0u) << what;
            EXPECT_GT(arrays, 0u) << what;
        } else {
            EXPECT_GT(begins, 0u) << what;
            EXPECT_EQ(arrays, 0u) << what;
        }
    }
    GOL::vertex_call_avoid = saved_avoid;
    qgl::glDisableClientState(GL_VERTEX_ARRAY);
    delete f;
}

namespace {

// The GL layer's mirror of the current matrix at each line or array drawn.
std::vector<std::vector<FLOAT32>> mirrors_seen;
void(APIENTRY* real_draw_arrays)(GLenum, GLint, GLsizei) = nullptr;
void(APIENTRY* real_begin)(GLenum) = nullptr;

void record_mirror()
{
    mirrors_seen.emplace_back(GOL::matrix_cur, GOL::matrix_cur + 16);
}

void APIENTRY mirror_draw_arrays(GLenum mode, GLint first, GLsizei count)
{
    record_mirror();
    real_draw_arrays(mode, first, count);
}

void APIENTRY mirror_begin(GLenum mode)
{
    record_mirror();
    real_begin(mode);
}

}  // namespace

// A bone's axes are drawn at the node's global matrix on GL and on the GL
// layer's mirror of GL's matrix alike (the first axis, of size 1, is drawn
// at the node's matrix itself); the mirror is given back after each node.
TEST_F(FbxScene, BoneAxesMoveTheMatrixMirrorToo)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fixture("skin.smd", skinned_smd(), "skin.fbx");
    c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
    ASSERT_NE(f, nullptr);
    const std::unique_ptr<c_bdd_fbx> owned(f);
    ASSERT_EQ(f->load_data(path.c_str()), 0);
    f->update();
    // The node whose matrix is farthest from the identity.
    INT32 node = -1;
    FLOAT32 farthest = 0;
    for (INT32 n = 0; n < static_cast<INT32>(f->scene.node_count); n++) {
        const FLOAT32* m = f->scene.get_node_matrix(n);
        FLOAT32 away = 0;
        for (INT32 i = 0; m != nullptr && i < 16; i++)
            away += std::fabs(m[i] - (i % 5 == 0 ? 1.0f : 0.0f));
        if (away > farthest) {
            farthest = away;
            node = n;
        }
    }
    ASSERT_GE(node, 0);
    ASSERT_GT(farthest, 1e-3f);
    const std::vector<FLOAT32> want(f->scene.get_node_matrix(node), f->scene.get_node_matrix(node) + 16);
    f->draw_mesh = false;
    f->draw_debug = true;
    f->draw_bone = true;
    f->draw_curve = f->draw_position = false;
    f->draw_bone_size = 1;
    // The mirror starts from the identity and is given back as it was.
    struct mirror_kept {
        FLOAT32 matrix[16];
        INT32 mode = GOL::matrix_mode_cur;
        mirror_kept() { std::memcpy(matrix, GOL::matrix_modelview, sizeof matrix); }
        ~mirror_kept()
        {
            GOL::set_matrix_mode_modelview();
            qgl::glLoadMatrixf(matrix);
            std::memcpy(GOL::matrix_modelview, matrix, sizeof matrix);
            if (mode == GOL::MATRIX_MODE_PROJECTION)
                GOL::set_matrix_mode_projection();
            else if (mode == GOL::MATRIX_MODE_TEXTURE)
                GOL::set_matrix_mode_texture();
        }
    } kept;
    GOL::set_matrix_mode_modelview();
    GOL::load_identity();
    const INT32 depth = GOL::matrix_stack_depth();
    struct recording {
        recording()
        {
            real_draw_arrays = qgl::table.glDrawArrays;
            real_begin = qgl::table.glBegin;
            qgl::table.glDrawArrays = &mirror_draw_arrays;
            qgl::table.glBegin = &mirror_begin;
        }
        ~recording()
        {
            qgl::table.glDrawArrays = real_draw_arrays;
            qgl::table.glBegin = real_begin;
        }
    } record;
    struct row {
        INT32 begin, end;  // the node alone, then its subtree (end below begin)
    };
    const row rows[] = {{node, node}, {node, -1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.end);
        f->draw_bone_begin_index = r.begin;
        f->draw_bone_end_index = r.end;
        mirrors_seen.clear();
        f->draw();
        ASSERT_FALSE(mirrors_seen.empty());
        for (INT32 i = 0; i < 16; i++)
            EXPECT_NEAR(mirrors_seen[0][i], want[i], 1e-6f * (1 + std::fabs(want[i]))) << i;
        EXPECT_EQ(GOL::matrix_stack_depth(), depth);
        for (INT32 i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(GOL::matrix_cur[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

TEST_F(FbxScene, StoredKeyTimesKeepWholeMilliseconds)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    std::ifstream in(std::string(QVK_SOURCE_DIR) + "/tests/bdd/gl/fixtures/blend_quad.fbx", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string last_key = "a: 0,92372316000";
    ASSERT_NE(original.find(last_key), std::string::npos);
    struct row {
        const char* ticks;  // the channel's last key (46186158000 a second)
        FLOAT32 seconds;
    };
    const row rows[] = {{"92372316000", 2.0f}, {"92395409079", 2.0f}, {"69320804542", 1.5f}};
    for (const row& r : rows) {
        std::string text = original;
        text.replace(text.find(last_key), last_key.size(), std::string("a: 0,") + r.ticks);
        const std::string path = folder.at(std::string("key_") + r.ticks + ".fbx");
        write_file(path, text);
        c_bdd_fbx* f = c_obj_ui::obj_new<c_bdd_fbx>(c_root::root);
        ASSERT_EQ(f->load_data(path.c_str()), 0) << r.ticks;
        f->play = false;
        f->update();
        EXPECT_FLOAT_EQ(f->time_shape_end, r.seconds) << r.ticks;
        EXPECT_FLOAT_EQ(f->time_end, r.seconds) << r.ticks;
        delete f;
    }
}
