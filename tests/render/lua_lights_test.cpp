// The script tables qvk.lights and qvk.material: references of the current
// lights node and its lights, nil where nothing is, the argument errors,
// and the applied materials.
#include <string>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"
#include "render/lights.h"
#include "render/lua_lights.h"
#include "render/materials.h"
#include "render/render_state_helpers.h"

namespace {

// Runs short Lua scripts against the light and material tables and compares the text they return
// with the references of C++ objects. The scripts find those objects through process-wide
// pointers, so the fixture clears these before and after each test, and a test points them at its
// own locals. The tables are plugged in before the base fixture's set-up and their registrars
// removed after its tear-down.
class lua_lights_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_lights_plug();
        lua_test::SetUp();
        render_node_ptrs(render_node_kind::lights) = {};
        c_materials::cur = c_materials::ui = nullptr;
    }
    void TearDown() override
    {
        // The test body's locals are already destroyed here, so these pointers would dangle if
        // left set.
        render_node_ptrs(render_node_kind::lights) = {};
        c_materials::cur = c_materials::ui = nullptr;
        lua_test::TearDown();
        lua_registrar_set("lights", nullptr);
        lua_registrar_set("material", nullptr);
    }
    // Decimal text, to match what tostring gives in the scripts.
    std::string ref(c_obj_ui* obj) const { return std::to_string(c_obj_ui::get_obj_ref(obj)); }
};

}  // namespace

TEST_F(lua_lights_test, LightsReferencesAndNil)
{
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_light(1))"), "nil");
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_cur())"), "nil");
    c_lights lights;
    render_node_ptrs(render_node_kind::lights).current = &lights;
    render_node_ptrs(render_node_kind::lights).focused = &lights;
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_cur())"), ref(&lights));
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_ui())"), ref(&lights));
    // Script indices start at 1: light 1 is lights[0] and light 8 is lights[7]. A numeric string
    // such as '3' is accepted as well.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_light(1))"), ref(lights.lights[0]));
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_light('3'))"), ref(lights.lights[2]));
    EXPECT_EQ(lua_text(L, "return tostring(qvk.lights.get_light(8))"), ref(lights.lights[7]));
    // The nearest indices outside 1 to 8 give nil.
    for (const char* n : {"0", "9"})
        EXPECT_EQ(lua_text(L, std::string("return tostring(qvk.lights.get_light(") + n + "))"), "nil") << n;
    EXPECT_NE(lua_run(L, "qvk.lights.get_light()").find("not the right arguments number : 0 instead of 1."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.lights.get_light({})").find("at position 1 no number but a Table"), std::string::npos);
}

TEST_F(lua_lights_test, MaterialsAppliedLast)
{
    EXPECT_EQ(lua_text(L, "return tostring(qvk.material.get_front_ui())"), "nil");
    c_materials table;
    c_materials::cur = &table;
    // Different indices, so that swapping front and back would fail.
    table.applied_front = 2;
    table.applied_back = 5;
    // Made on first use.
    const std::string front = lua_text(L, "return tostring(qvk.material.get_front_cur())");
    const std::string back = lua_text(L, "return tostring(qvk.material.get_back_cur())");
    // Stops the test before ref() is given a null material.
    ASSERT_NE(table.find_material(2), nullptr);
    EXPECT_EQ(front, ref(table.find_material(2)));
    EXPECT_EQ(back, ref(table.find_material(5)));
    // After a random-colour run the indices are -1: the error and nil.
    table.reset_indices();
    print_probe probe;
    // The table is still current, so nil here comes from the index alone.
    EXPECT_EQ(lua_text(L, "return tostring(qvk.material.get_front_cur())"), "nil");
    EXPECT_TRUE(probe.has("Index out of range, can't get material -1"));
}
