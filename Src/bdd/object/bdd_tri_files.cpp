// The 3D object module's file outputs (the "files" part of bdd_tri.h and
// save_obj_file): the OBJ body of the transformed mesh, one block per
// sub-object, and the object info file ".more.csv" of the legend offsets
// and scales. View thread only.
#include <algorithm>
#include <vector>

#include "bdd/object/bdd_tri.h"
#include "files/file.h"
#include "files/file_csv.h"

// Turns the first read set and the sub-object records into OBJ text, and moves the legend
// placement of those records to and from a side file. The save and the load of that side file
// share one name builder and one row layout of five floats: id, three offsets, scale. Both, like
// the OBJ output, return without touching a file unless a model with at least two sub-objects is
// loaded. The values put back by the load go straight into the records, so the records must exist
// before it runs.
void c_bdd_tri::save_obj_file(FILE* file)
{
    if (file == nullptr || !loaded || model_object_nb < 2)
        return;
    const tri_arrays& s = _read_sets[0];
    const FLOAT32* p = s.cur();
    for (INT32 i = 1; i <= model_object_nb; ++i) {
        const tri_object* r = select_record(i);
        if (r == nullptr)
            continue;
        std::fprintf(file, "o %s\n", r->name.c_str());
        std::fprintf(file, "g %s\n", r->name.c_str());
        const INT32 last = std::min(r->first_point + r->point_nb, s.point_nb);
        for (INT32 v = std::max(0, r->first_point); p && v < last; ++v)
            std::fprintf(file, "v %f %f %f\n", p[3 * v], p[3 * v + 1], p[3 * v + 2]);
        std::fprintf(file, "# %d vertices\n\n", r->point_nb);
        // Normals only where they follow the points one to one.
        if (has_normals && s.normal_nb == s.point_nb) {
            for (INT32 v = std::max(0, r->first_point); v < last; ++v)
                std::fprintf(file, "vn %f %f %f\n", s.normals[3 * v], s.normals[3 * v + 1], s.normals[3 * v + 2]);
            std::fprintf(file, "# %d vertex normal\n\n", r->point_nb);
        }
        std::fprintf(file, "g\n");
        for (INT32 t = std::max(0, r->first_triangle); t < r->first_triangle + r->triangle_nb; ++t) {
            const size_t c = 3 * static_cast<size_t>(t);
            // A record whose range runs past the corner array ends its faces here. With 12
            // corners, triangle 3 uses entries 9 to 11 and is written; triangle 4 would start at
            // 12 and stops the loop.
            if (c + 2 >= _corner_point.size())
                break;
            // Corner indices count from 0 over the whole mesh, OBJ counts from 1 over the whole
            // file, so corner 0 is written as 1 and nothing restarts per block.
            std::fprintf(file, "f %d %d %d\n", _corner_point[c] + 1, _corner_point[c + 1] + 1, _corner_point[c + 2] + 1);
        }
        std::fprintf(file, "# %d faces\n\n", r->triangle_nb);
    }
}

// The suffix goes after the extension: car.obj gives car.obj.more.csv.
void c_bdd_tri::info_file_name(o_str& out) const
{
    out.set(_filename.c_str());
    out.add(".more.csv");
}

void c_bdd_tri::save_obj_info()
{
    if (!loaded || model_object_nb < 2 || _filename.len == 0)
        return;
    std::vector<float> rows;
    rows.reserve(5 * static_cast<size_t>(model_object_nb));
    bool changed = false;
    for (INT32 i = 1; i <= model_object_nb; ++i) {
        const tri_object* r = select_record(i);
        if (r == nullptr)
            return;
        rows.push_back(static_cast<float>(r->id));
        for (INT32 k = 0; k < 3; ++k)
            rows.push_back(r->legend_offset[k]);
        rows.push_back(r->legend_scale);
        changed = changed || r->legend_scale != 1 || r->legend_offset[0] != 0 || r->legend_offset[1] != 0 ||
                  r->legend_offset[2] != 0;
    }
    // A model whose records all hold offset 0 and scale 1 gets no file written.
    if (!changed)
        return;
    o_str name;
    info_file_name(name);
    file_csv::write_float_file(name.c_str(), rows.data(), 5, model_object_nb);
}

void c_bdd_tri::load_obj_info()
{
    if (!loaded || model_object_nb <= 1 || _filename.len == 0)
        return;
    o_str name;
    info_file_name(name);
    if (!c_file::is_exist(name.c_str()))
        return;
    const INT32 n = model_object_nb;
    std::vector<float> rows(5 * static_cast<size_t>(n), 0.f);
    const INT32 got = file_csv::read_float_file(name.c_str(), rows.data(), 5, n);
    if (got <= 0 || got > 5 * n)
        return;
    // The integer division leaves out an incomplete last row: 12 values give 2 rows.
    for (INT32 row = 0; row < got / 5; ++row) {
        const float* v = rows.data() + 5 * static_cast<size_t>(row);
        // The row's number is held to 1..n: in a model of 7 objects, 0 goes to record 1 and 99 to
        // record 7. When two rows reach the same record, the later one wins.
        const FLOAT64 first = std::clamp<FLOAT64>(v[0], 1, n);
        tri_object* r = select_record(static_cast<INT32>(first));
        if (r == nullptr)
            continue;
        for (INT32 k = 0; k < 3; ++k)
            r->legend_offset[k] = v[1 + k];
        r->legend_scale = v[4];
    }
}
