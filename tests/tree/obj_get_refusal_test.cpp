// A reload through obj_get whose file does not read: the object the slot
// held goes, unless it, an object under it or the owner of the slot is
// running; then it stays, with one line that says which runs.
#include "tree/obj_file_fixture.h"

namespace {

enum class running { none, object, below, owner };

struct reload_row {
    running busy;
    bool kept;
    const char* line;  // said in any case
};

const reload_row reload_rows[] = {
    {running::none, false, "Error loading f.fhooks, deleting object"},
    {running::object, true, "c_obj_ui::obj_get() can't replace Hooks"},
    {running::below, true, "under it runs"},
    {running::owner, true, "above it runs"},
};

}  // namespace

TEST_F(ObjFile, ObjGetKeepsARunningObjectWhoseReloadFails)
{
    write_params("f.fhooks", "count = 5 ;\n\t");
    for (const reload_row& row : reload_rows) {
        SCOPED_TRACE(static_cast<int>(row.busy));
        hooks_obj* owner = make();
        c_obj_ui* slot = nullptr;
        ASSERT_NE(c_obj_ui::obj_get(owner, &slot, hooks_obj::get_factory(), "f.fhooks"), nullptr);
        auto* held = static_cast<hooks_obj*>(slot);
        const UINT32 id = held->_id;
        hooks_obj* below = row.busy == running::below ? c_obj_ui::obj_new<hooks_obj>(held) : nullptr;
        c_obj_ui* const marked = row.busy == running::object ? held
                                 : row.busy == running::below ? below
                                 : row.busy == running::owner ? owner
                                                              : nullptr;
        held->load_before_result = -7;
        print_probe probe;
        c_obj_ui* got = nullptr;
        {
            const c_obj_busy mark(marked);
            got = c_obj_ui::obj_get(owner, &slot, hooks_obj::get_factory(), "f.fhooks");
        }
        EXPECT_TRUE(probe.has(row.line));
        if (row.kept) {
            EXPECT_EQ(got, held);
            EXPECT_EQ(slot, held);
            EXPECT_EQ(obj_table_get(id & OBJ_INDEX_MASK), held);
            EXPECT_TRUE(probe.has("c_obj_ui::obj_get() can't replace Hooks"));
            EXPECT_FALSE(probe.has("deleting object"));
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(slot, nullptr);
            EXPECT_EQ(obj_table_get(id & OBJ_INDEX_MASK), nullptr);
        }
    }
}
