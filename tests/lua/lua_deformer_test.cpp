// The script table qvk.deformer: the current, previous and user-interface
// nodes (nil when none), and apply_xyz moving one point through a
// deformer's own apply, with the argument errors of the binding protocol.
#include <string>

#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_transform.h"
#include "lua/lua_deformer.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

namespace {

// Checks qvk.deformer by running Lua against deformers built in C++. The fixture plugs the table
// in, starts the Lua state and builds one rotation, known to scripts as the global R and by the
// symbolic name "turn". Tests publish further objects with set_ref and compare what the script
// returns, as text or as a number. The current, previous and interface nodes are static pointers
// shared by the whole process, so they are cleared both before and after each test.
class lua_deformer_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_deformer_plug();
        c_def_node::cur = c_def_node::prev = c_def_node::ui = nullptr;
        lua_test::SetUp();
        rot = new c_def_rot();
        rot->_name_symbo.set("turn");
        // Axis 2 is Z, counted from 0, and 0.25 is a fraction of a full turn, hence the quarter
        // turn the points below are checked against.
        rot->axe = 2;
        rot->rot = 0.25f;
        rot->update();
        set_ref("R", rot);
    }
    void TearDown() override
    {
        c_def_node::cur = c_def_node::prev = c_def_node::ui = nullptr;
        lua_test::TearDown();
        lua_registrar_set("deformer", nullptr);
    }
    // Publishes an object as an integer reference, so a comparison such as get_cur() == B in a
    // script compares two numbers.
    void set_ref(const char* global, c_obj_ui* obj)
    {
        lua_pushinteger(L, static_cast<lua_Integer>(c_obj_ui::get_obj_ref(obj)));
        lua_setglobal(L, global);
    }
    c_def_rot* rot = nullptr;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(lua_deformer_test, TableHoldsItsFourFunctions)
{
    // pairs has no fixed order, so the names are sorted first. Comparing the whole list also
    // catches a function too many.
    EXPECT_EQ(lua_text(L, "local n = {} for k, v in pairs(qvk.deformer) do n[#n + 1] = k end table.sort(n) "
                          "return table.concat(n, ',')"),
              "apply_xyz,get_cur,get_prev,get_ui");
}

TEST_F(lua_deformer_test, NodesAreNilUntilUpdatedThenCurAndPrev)
{
    // The two extra arguments are ignored by these getters, whereas apply_xyz insists on its exact
    // count.
    for (const char* f : {"get_cur", "get_prev", "get_ui"})
        EXPECT_EQ(lua_text(L, std::string("return tostring(qvk.deformer.") + f + "(1, 2))"), "nil") << f;
    c_def_node* a = new c_def_node();
    c_def_node* b = new c_def_node();
    // Each update makes its node the current one and moves the last to previous: after a then b,
    // cur is b and prev is a. ui is assigned by hand below.
    a->update();
    b->update();
    c_def_node::ui = a;
    set_ref("A", a);
    set_ref("B", b);
    EXPECT_EQ(lua_number(L, "return qvk.deformer.get_cur() == B and 1 or 0"), 1);
    EXPECT_EQ(lua_number(L, "return qvk.deformer.get_prev() == A and 1 or 0"), 1);
    EXPECT_EQ(lua_number(L, "return qvk.deformer.get_ui() == A and 1 or 0"), 1);
    // Deleting the current node must leave get_cur with nil, not with a reference to the deleted
    // node.
    delete b;
    EXPECT_EQ(lua_text(L, "return tostring(qvk.deformer.get_cur())"), "nil");
    delete a;
}

// A quarter turn about Z moves (1, 0, 0) to (0, 1, 0), active or not; by
// reference or by symbolic name.
TEST_F(lua_deformer_test, ApplyXyzMovesThePoint)
{
    // The active flag must make no difference when a script calls apply directly.
    for (int active : {0, 1}) {
        rot->_active = static_cast<UINT8>(active);
        for (const char* who : {"R", "'turn'"}) {
            const std::string code = std::string("local x, y, z = qvk.deformer.apply_xyz(") + who +
                                     ", 1, 0, 0) return string.format('%.4f %.4f %.4f', x, y, z)";
            EXPECT_EQ(lua_text(L, code), "0.0000 1.0000 0.0000") << who << " active " << active;
        }
    }
    // "2", true and nil read 2, 0, 0 (the rotation turns it to (0, 2, 0)).
    EXPECT_EQ(lua_text(L, "local x, y, z = qvk.deformer.apply_xyz(R, '2', true, nil) "
                          "return string.format('%.4f %.4f %.4f', x, y, z)"),
              "0.0000 2.0000 0.0000");
    // A node's own apply moves nothing.
    c_def_node* node = new c_def_node();
    set_ref("N", node);
    EXPECT_EQ(lua_text(L, "local x, y, z = qvk.deformer.apply_xyz(N, 1, 2, 3) "
                          "return string.format('%g %g %g', x, y, z)"),
              "1 2 3");
    delete node;
}

// An object that is not a deformer (here the script master) gives no
// values and raises no error.
TEST_F(lua_deformer_test, ApplyXyzOnAnotherObjectGivesNothing)
{
    set_ref("M", master);
    // select('#') counts the results, which tells no value at all from a returned nil.
    EXPECT_EQ(lua_run(L, "n = select('#', qvk.deformer.apply_xyz(M, 1, 2, 3))"), "");
    EXPECT_EQ(lua_number(L, "return n"), 0);
}

TEST_F(lua_deformer_test, ApplyXyzArgumentErrors)
{
    struct error_case {
        std::string code;
        std::string message;
    };
    // The count includes the object, so three coordinates make 4 arguments. The first argument may
    // be a reference or a name, and each kind of value that is neither has its own message.
    const error_case cases[] = {
        {"qvk.deformer.apply_xyz(R, 1, 2)", "not the right arguments number : 3 instead of 4."},
        {"qvk.deformer.apply_xyz(R, 1, 2, 3, 4)", "not the right arguments number : 5 instead of 4."},
        {"qvk.deformer.apply_xyz(" + std::to_string(0x2000001) + ", 1, 2, 3)",
         "ref 0x2000001 -> this a param ref not an object ref as expected"},
        {"qvk.deformer.apply_xyz(nil, 1, 2, 3)",
         "at position 1 got a NIL: not a reference number or a name of object"},
        {"qvk.deformer.apply_xyz('', 1, 2, 3)", "at position 1 can't find object with an empty string."},
        {"qvk.deformer.apply_xyz({}, 1, 2, 3)",
         "at position 1 this is a lua_Table, not a reference number or a name of object"},
    };
    for (const error_case& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_TRUE(contains(error, c.message)) << c.code << " -> " << error;
    }
}

}  // namespace
