#pragma once
// BVH motion files for the tests, made at test time: scene files the
// scene importer is handed as they are.
#include <string>

namespace bvh_files {

// A BVH skeleton whose joints each hold the next one, `depth` of them
// (nested depth + 1 deep with the end site), with one frame of one value a
// joint: a scene file nested deeper than the importer takes.
inline std::string nested_bvh(int depth)
{
    std::string text = "HIERARCHY\nROOT j0\n{\n\tOFFSET 0 0 0\n\tCHANNELS 3 Xposition Yposition Zposition\n";
    for (int i = 1; i < depth; i++)
        text += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 1 Zrotation\n";
    text += "End Site\n{\nOFFSET 0 1 0\n}\n";
    for (int i = 0; i < depth; i++)
        text += "}\n";
    text += "MOTION\nFrames: 1\nFrame Time: 0.04\n0 0 0";
    for (int i = 1; i < depth; i++)
        text += " 0";
    text += "\n";
    return text;
}

}  // namespace bvh_files
