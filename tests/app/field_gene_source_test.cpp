// What the program's start plugs for the field generator: the transform of
// its static mesh source's current mesh node (a file whose mesh node stands
// 5 file units along z), and none for a source that is no static mesh module or
// holds no file. Mesa's software renderer under the test's display.
#include <gtest/gtest.h>

#include <string>

#include "app/main_start.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/gl/fbx_fixtures.h"
#include "bdd/gl/gl_modules.h"
#include "common/case_folder.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
#include "object/root.h"

namespace {

// One triangle under a node moved to z = 5 (metres), as a COLLADA scene.
const char* const moved_triangle_dae =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
    "<library_geometries><geometry id=\"tri\" name=\"tri\"><mesh>\n"
    "<source id=\"tri-pos\"><float_array id=\"tri-pos-array\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
    "<technique_common><accessor source=\"#tri-pos-array\" count=\"3\" stride=\"3\">\n"
    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>\n"
    "</accessor></technique_common></source>\n"
    "<source id=\"tri-uv\"><float_array id=\"tri-uv-array\" count=\"6\">0 0 1 0 0 1</float_array>\n"
    "<technique_common><accessor source=\"#tri-uv-array\" count=\"3\" stride=\"2\">\n"
    "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>\n"
    "</accessor></technique_common></source>\n"
    "<vertices id=\"tri-vtx\"><input semantic=\"POSITION\" source=\"#tri-pos\"/></vertices>\n"
    "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-vtx\" offset=\"0\"/>\n"
    "<input semantic=\"TEXCOORD\" source=\"#tri-uv\" offset=\"0\" set=\"0\"/><p>0 1 2</p></triangles>\n"
    "</mesh></geometry></library_geometries>\n"
    "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"moved\" name=\"moved\">\n"
    "<translate>0 0 5</translate><instance_geometry url=\"#tri\"/></node></visual_scene></library_visual_scenes>\n"
    "<scene><instance_visual_scene url=\"#scene\"/></scene>\n"
    "</COLLADA>\n";

class FieldGeneSource : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        main_services_plug();
        saved_can_ = GOL::VAO_can;
        saved_do_ = GOL::VAO_do;
        GOL::VAO_can = GOL::VAO_do = true;
        GOL::state_cache.vertex_array_bound = 0;
    }
    void TearDown() override
    {
        c_bdd_field_gene::source_transform = transform_;
        GOL::VAO_can = saved_can_;
        GOL::VAO_do = saved_do_;
        GOL::state_cache.vertex_array_bound = 0;
        object_model_test::TearDown();
    }
    qvk_test::case_folder folder;

private:
    bool (*transform_)(c_obj_ui*, FLOAT32*) = c_bdd_field_gene::source_transform;
    bool saved_can_ = false;
    bool saved_do_ = false;
};

}  // namespace

TEST_F(FieldGeneSource, TheGridTakesTheStaticMeshNodesTransform)
{
    ASSERT_NE(c_bdd_field_gene::source_transform, nullptr);
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string path = fbx_fixtures::make(folder.str(), "moved.dae", moved_triangle_dae, "moved.fbx");
    ASSERT_FALSE(path.empty()) << "assimp export of moved.dae";

    FLOAT32 m[16] = {};
    c_bdd_mesh_static* mesh = c_obj_ui::obj_new<c_bdd_mesh_static>(c_root::root);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(c_bdd_field_gene::source_transform(mesh, m)) << "no file loaded";
    ASSERT_EQ(mesh->load_data_from_filename(path.c_str(), 102), 0);
    ASSERT_TRUE(mesh->fbx_loaded);
    ASSERT_TRUE(c_bdd_field_gene::source_transform(mesh, m));
    // Column order: the translation is the fourth column. The import takes
    // the file's centimetres to metres: the same scale on the three axes,
    // and the node 5 file units along z.
    ASSERT_GT(m[0], 0.0f);
    EXPECT_NEAR(m[5], m[0], 1e-6f);
    EXPECT_NEAR(m[10], m[0], 1e-6f);
    EXPECT_NEAR(m[12], 0.0f, 1e-6f);
    EXPECT_NEAR(m[13], 0.0f, 1e-6f);
    EXPECT_NEAR(m[14], 5.0f * m[0], 1e-5f);
    EXPECT_NEAR(m[15], 1.0f, 1e-6f);

    // A mesh index past the file's meshes, and a source of another class.
    mesh->report.mesh_index = 3;
    EXPECT_FALSE(c_bdd_field_gene::source_transform(mesh, m));
    c_bdd_field_gene* other = c_obj_ui::obj_new<c_bdd_field_gene>(c_root::root);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(c_bdd_field_gene::source_transform(other, m));
    delete other;
    delete mesh;
}
