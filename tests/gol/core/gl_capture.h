/*
 * Static hooks placed in qgl::table write into the one live gl_capture, which they reach through a
 * static pointer, so two captures must not overlap in time. State calls (texture coordinate, array
 * pointers, client array switch, list base) only update private members; the drawing calls combine
 * that state into records. The constructor itself queries GL, so the table has to be loaded and a
 * context current before a capture is made. Its end puts the whole saved table back, including
 * entries that others changed meanwhile.
 */
#pragma once
// Drawing read back through the GL layer's dispatch table: for the life of a
// gl_capture the vertex, array, colour and list entries record what reaches
// them (primitives with their vertices and texture coordinates, whether they
// came through arrays, colours, list runs with the model-view matrix at each)
// and then pass the call on to the entry that was there (the real GL of a
// test context).
#include <array>
#include <string>
#include <vector>

#include "gol/core/gl_dispatch.h"

struct cap_vertex {
    float x = 0, y = 0, z = 0, s = 0, t = 0;
};
// One record for each glBegin or array draw. Indexed draws are stored expanded, one vertex for
// each index in index order.
struct cap_prim {
    GLenum mode = 0;
    bool arrays = false;  // glDrawArrays / glDrawElements, else glBegin .. glEnd
    // Stays 0 for glDrawArrays and glBegin. It is set even when v is left empty because the
    // indices were not bytes.
    int indices = 0;      // index count of glDrawElements
    std::vector<cap_vertex> v;
};
struct cap_lists {
    std::string bytes;    // the run given to glCallLists
    GLuint base = 0;      // the list base last set
    // Column by column as GL returns it, so the translation is in elements 12 to 14. It has no
    // value until call_lists fills it.
    float modelview[16];  // GL's model-view matrix at the call
};

class gl_capture {
public:
    // Each vector keeps its own call order; the order between a colour and a primitive is not
    // recorded.
    std::vector<cap_prim> prims;
    std::vector<std::array<float, 4>> colors;
    std::vector<cap_lists> lists;

    gl_capture()
    {
        // Copied before any entry is replaced, otherwise the hooks would pass their calls on to
        // themselves.
        saved_ = qgl::table;
        current_ = this;
        qgl::table.glBegin = &begin;
        qgl::table.glEnd = &end;
        qgl::table.glTexCoord2fv = &tex_coord_2fv;
        qgl::table.glVertex2fv = &vertex_2fv;
        qgl::table.glVertex3fv = &vertex_3fv;
        qgl::table.glVertex2f = &vertex_2f;
        qgl::table.glVertex3f = &vertex_3f;
        qgl::table.glVertexPointer = &vertex_pointer;
        qgl::table.glTexCoordPointer = &tex_coord_pointer;
        qgl::table.glEnableClientState = &enable_client;
        qgl::table.glDisableClientState = &disable_client;
        qgl::table.glDrawArrays = &draw_arrays;
        qgl::table.glDrawElements = &draw_elements;
        qgl::table.glColor4fv = &color_4fv;
        qgl::table.glColor4f = &color_4f;
        qgl::table.glColor3fv = &color_3fv;
        qgl::table.glListBase = &list_base;
        qgl::table.glCallLists = &call_lists;
        GLboolean on = GL_FALSE;
        // The array may have been enabled, or a list base set, before the capture began, so both
        // are read from GL. The array pointers are not: vertices are recorded only once
        // glVertexPointer is called during the capture.
        saved_.glGetBooleanv(GL_TEXTURE_COORD_ARRAY, &on);
        tex_array_ = on == GL_TRUE;
        GLint base = 0;
        saved_.glGetIntegerv(GL_LIST_BASE, &base);
        base_ = static_cast<GLuint>(base);
    }
    ~gl_capture()
    {
        // The table goes back first, since a hook called without current_ would read through null.
        qgl::table = saved_;
        current_ = nullptr;
    }
    // A copy would restore the table a second time, and current_ holds the address of this one
    // object.
    gl_capture(const gl_capture&) = delete;
    gl_capture& operator=(const gl_capture&) = delete;

    // All vertices of the primitives in order.
    std::vector<cap_vertex> vertices() const
    {
        std::vector<cap_vertex> out;
        for (const cap_prim& p : prims)
            out.insert(out.end(), p.v.begin(), p.v.end());
        return out;
    }

private:
    static inline gl_capture* current_ = nullptr;
    qgl::dispatch_table saved_{};
    // The last texture coordinate seen by the capture; it starts at 0, 0 whatever GL's current one
    // is.
    float st_[2] = {0, 0};
    int vertex_size_ = 0;
    // The arrays are not copied here. They are read at each draw, so a buffer refilled between two
    // draws gives each its own contents.
    const float* vertex_ptr_ = nullptr;
    const float* tex_ptr_ = nullptr;
    bool tex_array_ = false;
    GLuint base_ = 0;

    static gl_capture& c() { return *current_; }
    static void APIENTRY begin(GLenum mode)
    {
        c().prims.push_back(cap_prim{mode, false, 0, {}});
        c().saved_.glBegin(mode);
    }
    static void APIENTRY end() { c().saved_.glEnd(); }
    static void APIENTRY tex_coord_2fv(const GLfloat* v)
    {
        c().st_[0] = v[0], c().st_[1] = v[1];
        c().saved_.glTexCoord2fv(v);
    }
    // Takes the texture coordinate in force, as GL does: after one glTexCoord2fv of 0.5, 1 the
    // next two vertices both carry 0.5, 1. A vertex before any recorded primitive is dropped.
    static void add(float x, float y, float z)
    {
        if (!c().prims.empty())
            c().prims.back().v.push_back(cap_vertex{x, y, z, c().st_[0], c().st_[1]});
    }
    static void APIENTRY vertex_2fv(const GLfloat* v)
    {
        add(v[0], v[1], 0);
        c().saved_.glVertex2fv(v);
    }
    static void APIENTRY vertex_3fv(const GLfloat* v)
    {
        add(v[0], v[1], v[2]);
        c().saved_.glVertex3fv(v);
    }
    static void APIENTRY vertex_2f(GLfloat x, GLfloat y)
    {
        add(x, y, 0);
        c().saved_.glVertex2f(x, y);
    }
    static void APIENTRY vertex_3f(GLfloat x, GLfloat y, GLfloat z)
    {
        add(x, y, z);
        c().saved_.glVertex3f(x, y, z);
    }
    // type and stride are passed on but not kept, so the recorded vertices are right only for
    // tightly packed floats.
    static void APIENTRY vertex_pointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p)
    {
        c().vertex_size_ = size;
        c().vertex_ptr_ = static_cast<const float*>(p);
        c().saved_.glVertexPointer(size, type, stride, p);
    }
    static void APIENTRY tex_coord_pointer(GLint size, GLenum type, GLsizei stride, const GLvoid* p)
    {
        c().tex_ptr_ = static_cast<const float*>(p);
        c().saved_.glTexCoordPointer(size, type, stride, p);
    }
    static void APIENTRY enable_client(GLenum cap)
    {
        if (cap == GL_TEXTURE_COORD_ARRAY)
            c().tex_array_ = true;
        c().saved_.glEnableClientState(cap);
    }
    static void APIENTRY disable_client(GLenum cap)
    {
        if (cap == GL_TEXTURE_COORD_ARRAY)
            c().tex_array_ = false;
        c().saved_.glDisableClientState(cap);
    }
    static cap_vertex array_vertex(int i)
    {
        gl_capture& g = c();
        cap_vertex v;
        // For size 3, vertex 2 starts at float 6; for size 2 it starts at float 4 and z is set to
        // 0.
        const float* p = g.vertex_ptr_ + static_cast<size_t>(i) * g.vertex_size_;
        v.x = p[0], v.y = p[1], v.z = g.vertex_size_ >= 3 ? p[2] : 0.0f;
        if (g.tex_array_ && g.tex_ptr_ != nullptr)
            v.s = g.tex_ptr_[2 * i], v.t = g.tex_ptr_[2 * i + 1];
        return v;
    }
    static void APIENTRY draw_arrays(GLenum mode, GLint first, GLsizei count)
    {
        cap_prim p{mode, true, 0, {}};
        // i is the position in the whole array: first 4 and count 4 record vertices 4 to 7.
        // Without a known pointer the primitive is still recorded, with no vertices.
        for (int i = first; c().vertex_ptr_ != nullptr && i < first + count; i++)
            p.v.push_back(array_vertex(i));
        c().prims.push_back(p);
        c().saved_.glDrawArrays(mode, first, count);
    }
    static void APIENTRY draw_elements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
    {
        cap_prim p{mode, true, count, {}};
        // Only byte indices are expanded: 0, 1, 2, 0, 2, 3 gives six vertices out of four. For
        // other types the mode and the count are all that is kept.
        if (type == GL_UNSIGNED_BYTE && c().vertex_ptr_ != nullptr)
            for (int i = 0; i < count; i++)
                p.v.push_back(array_vertex(static_cast<const GLubyte*>(indices)[i]));
        c().prims.push_back(p);
        c().saved_.glDrawElements(mode, count, type, indices);
    }
    static void APIENTRY color_4fv(const GLfloat* v)
    {
        c().colors.push_back({v[0], v[1], v[2], v[3]});
        c().saved_.glColor4fv(v);
    }
    static void APIENTRY color_4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
    {
        c().colors.push_back({r, g, b, a});
        c().saved_.glColor4f(r, g, b, a);
    }
    static void APIENTRY color_3fv(const GLfloat* v)
    {
        // glColor3fv sets alpha to 1 in GL, so the record matches the colour in force.
        c().colors.push_back({v[0], v[1], v[2], 1.0f});
        c().saved_.glColor3fv(v);
    }
    static void APIENTRY list_base(GLuint base)
    {
        c().base_ = base;
        c().saved_.glListBase(base);
    }
    static void APIENTRY call_lists(GLsizei n, GLenum type, const GLvoid* runs)
    {
        cap_lists l;
        // Takes n bytes, so it holds the whole run only for one-byte list types. GL adds the base
        // to each: with base 1000 the byte 65 calls list 1065.
        l.bytes.assign(static_cast<const char*>(runs), static_cast<size_t>(n));
        l.base = c().base_;
        // Read before the call is passed on, because the lists may move the matrix themselves.
        c().saved_.glGetFloatv(GL_MODELVIEW_MATRIX, l.modelview);
        c().lists.push_back(l);
        c().saved_.glCallLists(n, type, runs);
    }
};
