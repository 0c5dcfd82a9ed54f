// Object file names and registry keys under the current module.
#include "tree/obj_file_fixture.h"
#include "tree/object_links.h"

TEST_F(ObjFile, RegistryKeys)
{
    tree_object_links_plug();  // as the program's start does
    // Without a current module the key is the file name.
    hooks_obj* o = make();
    EXPECT_STREQ(o->set_fname(at("k.fhooks").c_str()), "k.fhooks");
    EXPECT_STREQ(o->_name.c_str(), "k.fhooks");

    // With one, the key begins with the default directory relative to the
    // kernel folder.
    const o_str kernel = dir_kernel;
    module_current = o;
    dir_kernel.set(root_.c_str());
    o->set_fname("/elsewhere/abs.fhooks");
    EXPECT_STREQ(o->_name.c_str(), "/elsewhere/abs.fhooks");
    EXPECT_EQ(obj_registry().lookup("/elsewhere/abs.fhooks"), o);
    EXPECT_EQ(obj_registry().lookup("k.fhooks"), nullptr);
    o->set_fname("rel.fhooks");
    EXPECT_STREQ(o->_name.c_str(), "./rel.fhooks");
    EXPECT_STREQ(o->_filename.c_str(), "rel.fhooks");

    const std::filesystem::path root(root_);
    dir_kernel.set(root.parent_path().string().c_str());
    o->set_fname("rel.fhooks");
    EXPECT_EQ(std::string(o->_name.c_str()), root.filename().string() + "/rel.fhooks");
    dir_kernel = kernel;

    // Not searchable: no entry.
    c_obj_ui::set_searchable_by_filename(false);
    o->set_fname("hidden.fhooks");
    c_obj_ui::set_searchable_by_filename(true);
    EXPECT_EQ(obj_registry().lookup(o->_name.c_str()), nullptr);

    o->set_fname("");
    EXPECT_EQ(o->_filename.len, 0);
    EXPECT_EQ(o->_name.len, 0);
}
