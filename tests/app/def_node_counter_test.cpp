// What the program's start plugs for the parameter files' child counter: a
// deformer node read from its file counts the deformers it reads into its
// current index, so the first deformer read is the current one (the one the
// deformer menu marks and adds after); other containers have no counter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/main_start.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_transform.h"
#include "files/file_test_fixture.h"
#include "object/param_file.h"
#include "object/root.h"

namespace {

class DefNodeCounter : public file_test::object_file_test {
protected:
    void SetUp() override
    {
        object_file_test::SetUp();
        main_services_plug();
    }
    void TearDown() override
    {
        param_list_child_counter = counter_;
        object_file_test::TearDown();
    }

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(root_ + "/" + name) << text;
    }

private:
    INT32* (*counter_)(c_obj_ui*) = param_list_child_counter;
};

}  // namespace

TEST_F(DefNodeCounter, TheFirstDeformerReadBecomesTheCurrentOne)
{
    ASSERT_NE(param_list_child_counter, nullptr);
    write("node.dfl", "def_node ( Version 0 )\n\t{\n\tAddFileRel \"node00.def\" def_tra = ON ;\n"
                      "\tAddFileRel \"node01.def\" def_rot = ON ;\n\t}\n");
    write("node00.def", "def_tra ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write("node01.def", "def_rot ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    c_def_node* node = new c_def_node();
    EXPECT_EQ(node->index_cur, -1);
    ASSERT_EQ(c_obj_ui::load_from_file(node, "node"), 0);
    ASSERT_EQ(node->deformer_count(), 2);
    EXPECT_NE(dynamic_cast<c_def_tra*>(node->get_deformer(0)), nullptr);
    EXPECT_NE(dynamic_cast<c_def_rot*>(node->get_deformer(1)), nullptr);
    EXPECT_EQ(node->index_cur, 0);
    delete node;

    // A container without a counter.
    c_node_ui* plain = c_obj_ui::obj_new<c_node_ui>(c_root::root);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(param_list_child_counter(plain), nullptr);
    delete plain;
}
