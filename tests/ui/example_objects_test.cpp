// The example object classes: created by class name, with their labels and
// extensions and nothing but the header parameter.
#include <gtest/gtest.h>

#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "ui/example_objects.h"

class ExampleObjects : public object_model_test {};

TEST_F(ExampleObjects, MadeByClassName)
{
    example_objects_plug();
    const struct {
        const char* name;
        const char* label;
        const char* ext;
    } cases[] = {{"exemple de titi", "", ""}, {"exemple de toto", "toto_ext", "toto_filter"}};
    for (const auto& c : cases) {
        c_obj_ui* obj = c_factory_base::create_obj_by_cid(c.name);
        ASSERT_NE(obj, nullptr) << c.name;
        EXPECT_STREQ(obj->get_class_label(), c.label);
        EXPECT_STREQ(obj->get_file_ext(), c.ext);
        EXPECT_EQ(obj->_params.nb, 0);
        delete obj;
    }
}
