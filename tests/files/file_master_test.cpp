// The file master: its class and the two switches bound to its parameters.
#include <gtest/gtest.h>

#include "files/file.h"
#include "files/file_master.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Checks that creating a file master sets two global switches, use_filesystem and file_fast, to
// false, and that its two parameters point straight at those globals. A value set through a
// parameter therefore shows in the global at once. The switches outlive the object, so the fixture
// clears them after each test, before the base class tears down the object model.
class FileMasterTest : public object_model_test {
protected:
    void TearDown() override
    {
        use_filesystem = false;
        file_fast = false;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(FileMasterTest, ClassAndParameters)
{
    // Both start as true, so the false values checked after creation must have been written by it.
    use_filesystem = true;
    file_fast = true;
    c_file_master* master = c_obj_ui::obj_new<c_file_master>(nullptr);
    ASSERT_NE(master, nullptr);
    // Construction writes the initial values.
    EXPECT_FALSE(use_filesystem);
    EXPECT_FALSE(file_fast);

    EXPECT_STREQ(master->get_class_name(), "file_master");
    EXPECT_STREQ(master->get_class_label(), "File Master");
    EXPECT_STREQ(master->get_file_ext(), "file_master");
    EXPECT_EQ(c_file_master::get_factory()->super, c_obj_ui::get_factory());

    struct {
        const char* name;
        bool* value;
    } rows[] = {{"use_filesystem", &use_filesystem}, {"file_fast", &file_fast}};
    ASSERT_EQ(master->_params.nb, 2);
    for (INT32 i = 0; i < 2; i++) {
        const c_param* p = master->_params.get_param(i);
        EXPECT_STREQ(p->get_name(), rows[i].name);
        EXPECT_EQ(p->get_type(), (UINT32)param_type::Bool);
        // The parameter holds the address of the global itself, not a copy of its value.
        EXPECT_EQ(p->value, rows[i].value);
        // The default is 1 although creation writes 0, so set_to_def() turns the switch on and
        // does not bring back the initial state.
        EXPECT_EQ(p->data->def, 1.0f);
        EXPECT_EQ(p->data->ina, 0.0f);
        EXPECT_EQ(p->data->min, 0.0f);
        EXPECT_EQ(p->data->max, 1.0f);
    }
    // The default action turns a switch on; values write through.
    master->_params.get_param_by_name("use_filesystem")->set_to_def();
    EXPECT_TRUE(use_filesystem);
    master->_params.get_param_by_name("file_fast")->set_value_num_from_bool(true);
    EXPECT_TRUE(file_fast);
    master->_params.get_param_by_name("use_filesystem")->set_value_num_from_bool(false);
    EXPECT_FALSE(use_filesystem);
    delete master;
}

TEST_F(FileMasterTest, FactoryCreatesOne)
{
    // The factory registers its class when first asked for.
    c_factory_base* factory = c_file_master::get_factory();
    EXPECT_EQ(c_factory_base::get_factory_by_name("file_master"), factory);
    c_obj_ui* obj = c_factory_base::create_obj_by_cid("file_master");
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(dynamic_cast<c_file_master*>(obj), nullptr);
    EXPECT_EQ(obj->_params.nb, 2);
    delete obj;
}
