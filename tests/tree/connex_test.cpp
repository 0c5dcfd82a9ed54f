// Connections between traxs and parameters: the four lists, unplugging,
// removal, the disconnection of a parameter, the drawing between cells, and
// the traxs groups that hold the traxs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/print_probe.h"
#include "tree/tree_file_fixture.h"
#include "object/connex.h"
#include "object/root.h"
#include "tree/traxs.h"

using file_test::all_types_obj;
using file_test::box_answer;
using file_test::boxes;

namespace {

// A null list counts as holding nothing, so the tests need not know whether a list has been
// allocated yet.
bool holds(const std::vector<c_connex*>* list, const c_connex* connex)
{
    return list && std::find(list->begin(), list->end(), connex) != list->end();
}

// A null list measures 0, the same as an empty one, so a check for 0 passes both before a first
// plug and after the last unplug.
size_t size_of(const std::vector<c_connex*>* list)
{
    return list ? list->size() : 0;
}

// Each test gets a fresh trax group and one object under the root, with p as that object's "count"
// parameter. TearDown does not delete them here, so a test that deletes one sets its pointer to
// null.
class Connex : public file_test::tree_file_test {
protected:
    void SetUp() override
    {
        file_test::tree_file_test::SetUp();
        group = c_obj_ui::obj_new<c_traxs>(c_root::root);
        o = c_obj_ui::obj_new<all_types_obj>(c_root::root);
        p = o->param("count");
    }
    void TearDown() override
    {
        // The trace flag and the two drawing hooks outlive a test; left set, they would change
        // what the following tests print or draw.
        c_connex::trace = false;
        connex_frame_current = nullptr;
        connex_draw_line = nullptr;
        file_test::tree_file_test::TearDown();
    }
    // The object-wide connection lists hang on the header parameter's "more" block, which must
    // exist: it is dereferenced unchecked.
    static c_param_more* header_more(c_obj_ui* obj) { return obj->get_param_header()->more; }

    c_traxs* group = nullptr;
    all_types_obj* o = nullptr;
    c_param* p = nullptr;
};

TEST_F(Connex, OutIsPluggedIntoFourListsAndUnpluggedFromThem)
{
    c_trax* t = group->get(0);
    ASSERT_NE(t, nullptr);
    // The destination comes first in connect(). A parameter as destination gives to_param 1, and
    // the connection then sits in the outs of the parameter and its object but in the ins of the
    // trax, although the trax is the source.
    ASSERT_EQ(c_connex::connect(o, p, t, nullptr), 0);
    ASSERT_EQ(c_connex::get_all().size(), 1u);
    c_connex* c = c_connex::get_all().front();
    EXPECT_EQ(c->to_param, 1);
    EXPECT_EQ(c->trax, t);
    EXPECT_EQ(c->obj, o);
    EXPECT_EQ(c->param, p);
    EXPECT_TRUE(holds(header_more(t)->ins, c));
    EXPECT_TRUE(holds(header_more(o)->outs, c));
    EXPECT_TRUE(holds(p->more->outs, c));
    EXPECT_EQ(size_of(p->more->ins), 0u);
    EXPECT_EQ(c->get_src(), t->get_param_header());
    EXPECT_EQ(c->get_dst(), p);
    EXPECT_EQ(p->more->get_obj(), o);

    // The probe covers the removal alone: no message means that each list still held the
    // connection when it was unplugged.
    print_probe probe;
    EXPECT_EQ(c_connex::remove(c), 0);
    EXPECT_TRUE(c_connex::get_all().empty());
    EXPECT_EQ(size_of(header_more(t)->ins), 0u);
    EXPECT_EQ(size_of(header_more(o)->outs), 0u);
    EXPECT_EQ(size_of(p->more->outs), 0u);
    EXPECT_FALSE(probe.has("can't remove non found element"));
}

TEST_F(Connex, InIsPluggedIntoFourLists)
{
    c_trax* t = group->get(1);
    // With the trax as destination everything mirrors: to_param is 0, the object and its parameter
    // hold the connection in their ins, and the trax in its outs.
    ASSERT_EQ(c_connex::connect(t, nullptr, o, p), 0);
    c_connex* c = c_connex::get_all().front();
    EXPECT_EQ(c->to_param, 0);
    EXPECT_EQ(c->trax, t);
    EXPECT_EQ(c->obj, o);
    EXPECT_TRUE(holds(header_more(o)->ins, c));
    EXPECT_TRUE(holds(header_more(t)->outs, c));
    EXPECT_TRUE(holds(p->more->ins, c));
    EXPECT_EQ(size_of(p->more->outs), 0u);
    EXPECT_EQ(c->get_src(), p);
    EXPECT_EQ(c->get_dst(), t->get_param_header());
}

TEST_F(Connex, UnplugReportsAListThatMissesTheConnection)
{
    ASSERT_EQ(c_connex::connect(o, p, group->get(0), nullptr), 0);
    c_connex* c = c_connex::get_all().front();
    // Emptying one list by hand makes the unplugging miss exactly once. It reports that miss,
    // still clears the other lists and returns 0.
    header_more(o)->outs->clear();
    print_probe probe;
    EXPECT_EQ(c_connex::remove(c), 0);
    EXPECT_EQ(probe.count("can't remove non found element"), 1);
    EXPECT_TRUE(c_connex::get_all().empty());
    EXPECT_EQ(size_of(p->more->outs), 0u);
}

TEST_F(Connex, DisconnectRemovesOutsThenIns)
{
    ASSERT_EQ(c_connex::connect(o, p, group->get(0), nullptr), 0);
    ASSERT_EQ(c_connex::connect(o, p, group->get(1), nullptr), 0);
    ASSERT_EQ(c_connex::connect(group->get(2), nullptr, o, p), 0);
    // One call takes a single direction. With two outs and one in, the first call removes the two
    // outs and leaves one connection; the second finds no outs and removes the in.
    c_param::disconnect(p);
    EXPECT_EQ(size_of(p->more->outs), 0u);
    EXPECT_EQ(size_of(p->more->ins), 1u);
    EXPECT_EQ(c_connex::get_all().size(), 1u);
    c_param::disconnect(p);
    EXPECT_EQ(size_of(p->more->ins), 0u);
    EXPECT_TRUE(c_connex::get_all().empty());

    print_probe probe;
    c_param::disconnect(nullptr);
    EXPECT_TRUE(probe.has("c_param::disconnect() called with a null pointer, returning"));
}

TEST_F(Connex, DisconnectOnAHeader)
{
    // An object without connections: confirmation first.
    box_answer() = BOX_RESULT_CANCEL;
    // The answer is preset to cancel, so the question is asked without anything being
    // disconnected.
    c_param::disconnect(o->get_param_header());
    EXPECT_TRUE(box_has("Really disconnect all for this Obj ?"));

    // A trax without connections: no question.
    boxes().clear();
    c_trax* t = group->get(0);
    c_param::disconnect(t->get_param_header());
    EXPECT_TRUE(boxes().empty());

    // Connections arriving at the object are the header's outs.
    ASSERT_EQ(c_connex::connect(o, p, t, nullptr), 0);
    // Going through the header must also empty the parameter's own outs, since each connection is
    // unplugged from all its lists.
    c_param::disconnect(o->get_param_header());
    EXPECT_TRUE(c_connex::get_all().empty());
    EXPECT_EQ(size_of(p->more->outs), 0u);
}

TEST_F(Connex, RemoveAndRemoveAll)
{
    EXPECT_EQ(c_connex::remove(nullptr), -1);
    EXPECT_TRUE(box_has("Can't remove NULL connection"));

    for (INT32 i = 0; i < 3; i++)
        ASSERT_EQ(c_connex::connect(o, p, group->get(i), nullptr), 0);
    // A null entry joins the three connections. It cannot be removed, so remove_all() must report
    // it once, pass over it and still finish, leaving a list of one.
    p->more->outs->push_back(nullptr);
    boxes().clear();
    c_connex::remove_all(p->more->outs);
    EXPECT_EQ(box_count("Can't remove NULL connection"), 1);
    ASSERT_EQ(size_of(p->more->outs), 1u);
    EXPECT_EQ(p->more->outs->front(), nullptr);
    EXPECT_TRUE(c_connex::get_all().empty());
    EXPECT_EQ(size_of(header_more(o)->outs), 0u);
    c_connex::remove_all(nullptr);
}

TEST_F(Connex, DestroyingAnEndUnplugsItsConnections)
{
    all_types_obj* other = c_obj_ui::obj_new<all_types_obj>(c_root::root);
    c_trax* t = group->get(0);
    ASSERT_EQ(c_connex::connect(o, p, t, nullptr), 0);
    // Here the trax is the destination, so it is an end of both connections: deleting o takes the
    // first, deleting t the second.
    ASSERT_EQ(c_connex::connect(t, nullptr, other, other->param("value_40")), 0);
    print_probe probe;
    delete o;
    o = nullptr;
    EXPECT_EQ(c_connex::get_all().size(), 1u);
    EXPECT_EQ(size_of(header_more(t)->ins), 0u);
    delete t;
    EXPECT_TRUE(c_connex::get_all().empty());
    EXPECT_EQ(size_of(other->param("value_40")->more->ins), 0u);
    EXPECT_EQ(size_of(header_more(other)->ins), 0u);
    EXPECT_FALSE(probe.has("can't remove non found element"));
    // find() does not create a trax, so null shows that the deleted one has left its slot in the
    // group.
    EXPECT_EQ(group->find(0), nullptr);
}

TEST_F(Connex, DrawAllDrawsOnlyConnectionsDrawnThisFrame)
{
    // Static, so that the lambda below can use it without a capture. It therefore outlives a run
    // of the test and is cleared first.
    static std::vector<std::vector<FLOAT32>> lines;
    lines.clear();
    connex_frame_current = [] { return 7; };
    connex_draw_line = [](const FLOAT32 line[6]) { lines.emplace_back(line, line + 6); };
    c_trax* t = group->get(0);
    ASSERT_EQ(c_connex::connect(o, p, t, nullptr), 0);
    const FLOAT32 at_o[3] = {1, 2, 3};
    const FLOAT32 at_t[3] = {4, 5, 6};
    o->set_cell(at_o, 0.2f, 7);
    t->set_cell(at_t, 0.2f, 7);
    c_connex::draw_all();
    ASSERT_EQ(lines.size(), 1u);
    // Out: the object is the destination, drawn first.
    EXPECT_EQ(lines[0], (std::vector<FLOAT32>{1, 2, 3, 4, 5, 6}));
    // The trax was last drawn in frame 6 while the current frame is 7, so one stale end is enough
    // to drop the line; the count stays at the 1 of the first draw.
    t->set_cell(at_t, 0.2f, 6);
    c_connex::draw_all();
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Connex, TraceAndListHelpers)
{
    c_connex::trace = true;
    print_probe probe;
    ASSERT_EQ(c_connex::connect(o, p, group->get(0), nullptr), 0);
    c_connex::remove(c_connex::get_all().front());
    EXPECT_TRUE(probe.has("c_connex::plug()"));
    EXPECT_TRUE(probe.has("c_connex::unplug()"));

    std::vector<c_connex*>* list = nullptr;
    // Just a distinct address to store and compare; it points to no connection and must not be
    // dereferenced.
    c_connex* marker = reinterpret_cast<c_connex*>(&list);
    // Adding to a null list allocates the vector and hands it back through the pointer; the caller
    // owns it, hence the delete at the end.
    EXPECT_EQ(ptr_list_add(marker, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 1u);
    print_probe second;
    ptr_list_remove(list, nullptr);
    EXPECT_TRUE(second.has("can't remove non found element"));
    ptr_list_remove(list, marker);
    EXPECT_TRUE(list->empty());
    ptr_list_remove(nullptr, marker);
    delete list;
}

// ---------------------------------------------------------------- traxs

TEST_F(Connex, TraxsAreMadeOnFirstUseAndNamedAfterTheirGroup)
{
    EXPECT_STREQ(c_trax::get_factory()->class_name.c_str(), "trax");
    EXPECT_STREQ(c_trax::get_factory()->label.c_str(), "Trax");
    EXPECT_STREQ(c_trax::get_factory()->short_name.c_str(), "trax");
    EXPECT_EQ(group->find(2), nullptr);
    c_trax* t = group->get(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(group->get(2), t);
    EXPECT_EQ(t->_root, group);
    // The name takes the first three letters of the group's name, a T and the index plus one in
    // two digits: index 2 gives GloT03, and index 10 of "Local Traxs" gives LocT11.
    EXPECT_STREQ(t->get_param_header()->get_name(), "GloT03  None  ");
    EXPECT_STREQ(t->get_label(), "GloT03");
    EXPECT_TRUE(is_trax(t));
    EXPECT_FALSE(is_trax(o));
    EXPECT_FALSE(is_trax(nullptr));

    c_traxs* local = c_obj_ui::obj_new<c_traxs>(c_root::root);
    local->set_name_ui("Local Traxs");
    EXPECT_STREQ(local->get(10)->get_param_header()->get_name(), "LocT11  None  ");

    EXPECT_EQ(group->get(-1), nullptr);
    EXPECT_TRUE(box_has("Index out of range, can't get trax -1"));
    // Indices start at 0, so the count itself, 32, is the first one past the end.
    EXPECT_EQ(group->get(c_traxs::TRAXS_COUNT_DEFAULT), nullptr);
    EXPECT_TRUE(box_has("Index out of range, can't get trax 32"));
}

TEST_F(Connex, GroupUnplugsAndDeletesItsTraxs)
{
    ASSERT_EQ(c_connex::connect(o, p, group->get(0), nullptr), 0);
    ASSERT_EQ(c_connex::connect(group->get(3), nullptr, o, o->param("scale")), 0);
    // What the traxs drive goes; what feeds them stays.
    group->unplug_all();
    EXPECT_EQ(c_connex::get_all().size(), 1u);
    EXPECT_EQ(size_of(p->more->outs), 0u);
    EXPECT_EQ(size_of(o->param("scale")->more->ins), 1u);

    ASSERT_EQ(c_connex::connect(o, p, group->get(0), nullptr), 0);
    const INT32 live = c_obj_ui::nb_live;
    traxs_global = group;
    delete group;
    group = nullptr;
    EXPECT_EQ(traxs_global, nullptr);
    // Three objects go: the group and traxs 0 and 3, the two that get() made. Unused slots hold no
    // object.
    EXPECT_EQ(c_obj_ui::nb_live, live - 3);
    EXPECT_TRUE(c_connex::get_all().empty());
}

}  // namespace
