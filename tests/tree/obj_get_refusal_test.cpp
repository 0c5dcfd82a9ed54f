// A reload through obj_get whose file does not read: the object the slot
// held goes, whichever object runs meanwhile (none, it, one under it, the
// owner of the slot). Inside a step it is gone at once (its table slot
// empty, the owner's slot null) and destroyed when the step ends; no line
// but the load's own.
#include <optional>

#include "tree/obj_file_fixture.h"

namespace {

enum class running { none, object, below, owner };

const running reload_rows[] = {running::none, running::object, running::below, running::owner};

}  // namespace

TEST_F(ObjFile, ObjGetDeletesTheObjectWhoseReloadFailsAfterTheRunningStep)
{
    write_params("f.fhooks", "count = 5 ;\n\t");
    for (const running busy : reload_rows) {
        SCOPED_TRACE(static_cast<int>(busy));
        hooks_obj* owner = make();
        c_obj_ui* slot = nullptr;
        ASSERT_NE(c_obj_ui::obj_get(owner, &slot, hooks_obj::get_factory(), "f.fhooks"), nullptr);
        auto* held = static_cast<hooks_obj*>(slot);
        const UINT32 id = held->_id;
        hooks_obj* below = busy == running::below ? c_obj_ui::obj_new<hooks_obj>(held) : nullptr;
        c_obj_ui* const marked = busy == running::object ? held
                                 : busy == running::below ? below
                                 : busy == running::owner ? owner
                                                          : nullptr;
        held->load_before_result = -7;
        print_probe probe;
        c_obj_ui* got = nullptr;
        {
            std::optional<c_obj_busy> mark;
            if (marked)
                mark.emplace(marked);
            got = c_obj_ui::obj_get(owner, &slot, hooks_obj::get_factory(), "f.fhooks");
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(slot, nullptr);
            EXPECT_EQ(obj_table_get(id & OBJ_INDEX_MASK), nullptr);
            EXPECT_EQ(c_obj_step::pending(), marked ? 1u : 0u);
        }
        EXPECT_EQ(c_obj_step::pending(), 0u);
        EXPECT_TRUE(probe.has("Error loading f.fhooks, deleting object"));
        EXPECT_FALSE(probe.has("can't replace"));
        // What the held object held (below) went with it.
    }
}
