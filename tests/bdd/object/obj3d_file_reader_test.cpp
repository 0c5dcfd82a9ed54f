// The OBJ file reader made for one load: it starts with nothing to read, a
// scale of 1 and faces read; destroying it gives its file name's storage
// back to the memory layer and lowers the live object count.
#include <gtest/gtest.h>

#include "base/mem.h"
#include "bdd/object/obj3d_file_reader.h"

TEST(Obj3dFileReader, StartsEmptyAndReleasesItsNameWithItself)
{
    const INT32 live = c_obj::nb;
    const INT32 blocks = memblock_nb;
    {
        c_obj3d_file_reader reader;
        EXPECT_EQ(c_obj::nb, live + 1);
        EXPECT_EQ(reader.kind, c_obj3d_file_reader::KIND_NONE);
        EXPECT_EQ(reader.cur, nullptr);
        EXPECT_EQ(reader.owner, nullptr);
        EXPECT_TRUE(reader.read_faces);
        for (INT32 k = 0; k < 3; ++k) {
            EXPECT_EQ(reader.scale[k], 1.f);
            EXPECT_EQ(reader.translation[k], 0.f);
        }
        reader.path.set("models/teapot.obj");
        EXPECT_GT(memblock_nb, blocks) << "the name takes storage from the memory layer";
    }
    EXPECT_EQ(memblock_nb, blocks);
    EXPECT_EQ(c_obj::nb, live);
}
