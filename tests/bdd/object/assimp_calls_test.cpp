// Assimp's calls bound at run time: a file read through them and released,
// the reason of a file that cannot be read, and the node search that stands
// in for the library's own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bdd/object/assimp_calls.h"
#include "bdd/object/scene_decode.h"
#include "common/case_folder.h"

namespace {

using qvk_test::case_folder;

TEST(AssimpCalls, AFileIsReadThroughTheBoundCallsOrTheReasonIsGiven)
{
    case_folder folder;
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is read. Hips and Spine have 3 channels each, hence 6 numbers on each of the 2
    // frame lines.
    std::ofstream(folder.at("two.bvh")) << "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n"
                                           "\tCHANNELS 3 Xposition Yposition Zposition\n"
                                           "\tJOINT Spine\n\t{\n\t\tOFFSET 0 10 0\n"
                                           "\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                                           "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 5 0\n\t\t}\n\t}\n}\n"
                                           "MOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 0 0 0\n0 0 0 90 0 0\n";
    std::string why;
    assimp_scene scene = assimp_read(folder.at("two.bvh").c_str(), 0, nullptr, 0, &why);
    ASSERT_NE(scene, nullptr) << why;
    ASSERT_NE(scene->mRootNode, nullptr);
    EXPECT_EQ(scene->mNumAnimations, 1u);
    // The same file read with one importer property, and with null for the reason, which a caller
    // may leave out.
    const assimp_int_property pivots[] = {{"IMPORT_FBX_PRESERVE_PIVOTS", 0}};
    assimp_scene again = assimp_read(folder.at("two.bvh").c_str(), 0, pivots, 1, nullptr);
    EXPECT_NE(again, nullptr);

    // Emptied so that the text checked next can only come from the call that follows.
    why.clear();
    EXPECT_EQ(assimp_read(folder.at("none.bvh").c_str(), 0, nullptr, 0, &why), nullptr);
    EXPECT_NE(why.find("none.bvh"), std::string::npos) << why;
    // This file exists but stops at a ROOT without a name, so the failure comes from parsing, not
    // from opening. Only the presence of a reason is checked, not its wording.
    std::ofstream(folder.at("bad.bvh")) << "HIERARCHY\nROOT\n";
    why.clear();
    EXPECT_EQ(assimp_read(folder.at("bad.bvh").c_str(), 0, nullptr, 0, &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST(AssimpCalls, NodesAreFoundByTheirWholeNameAnywhereInTheTree)
{
    // An aiNode deletes its children when destroyed, so the root on the stack frees arm, hand and
    // hands; deleting them here would free them twice.
    aiNode root("root");
    auto* arm = new aiNode("arm");
    auto* hand = new aiNode("hand");
    auto* hands = new aiNode("hands");
    root.addChildren(1, &arm);
    aiNode* under_arm[] = {hand, hands};
    arm->addChildren(2, under_arm);
    // "hand" and "hands" are siblings and "han" begins both, so a search comparing only prefixes
    // would fail here. The empty name matches no node.
    const struct {
        const char* name;
        const aiNode* found;
    } cases[] = {{"root", &root}, {"arm", arm}, {"hand", hand}, {"hands", hands}, {"han", nullptr},
                 {"leg", nullptr}, {"", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(assimp_find_node(&root, aiString(c.name)), c.found) << c.name;
    EXPECT_EQ(assimp_find_node(nullptr, aiString("root")), nullptr);
}

}  // namespace
