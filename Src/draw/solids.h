#pragma once
// The four Platonic solids other than the cube, in the classic orientation
// of the GLUT shapes: flat faces, one normal per face, triangles (the
// dodecahedron's pentagons as triangle fans) wound counter-clockwise seen
// from outside. Built from their vertex sets on first use. View thread, GL
// context current for the draws.
#include <vector>

#include "base/types.h"

enum solid_kind : INT32 { SOLID_TETRAHEDRON = 0, SOLID_OCTAHEDRON, SOLID_ICOSAHEDRON, SOLID_DODECAHEDRON, SOLID_NB };

struct solid_mesh {
    std::vector<FLOAT32> vertices;            // 3 floats a vertex
    std::vector<std::vector<INT32>> faces;    // vertex indices, counter-clockwise from outside
    std::vector<FLOAT32> normals;             // 3 floats a face, unit length
};

// The mesh of a kind; an empty mesh outside 0 .. SOLID_NB - 1.
const solid_mesh& solid_get(INT32 kind);

// Tetrahedron of radius 1 (vertices (1, 1, 1), (1, -1, -1), (-1, 1, -1),
// (-1, -1, 1) scaled to length 1), octahedron (the six unit axis points),
// icosahedron of radius 1, dodecahedron of radius sqrt(3).
void draw_solid_tetrahedron();
void draw_solid_octahedron();
void draw_solid_icosahedron();
void draw_solid_dodecahedron();
void draw_solid(INT32 kind);
