#pragma once
// Drawing read back through GL feedback mode: a draw runs under an
// orthographic view of half size FEEDBACK_SCALE on a 64 x 64 viewport and
// each primitive GL produced comes back with its vertices in object space
// (and texture coordinates when asked). Needs a current compatibility context.
#include <functional>
#include <vector>

#include "gol/core/gl_dispatch.h"

constexpr float FEEDBACK_SCALE = 4.0f;
constexpr int FEEDBACK_SIZE = 64;

struct fb_vertex {
    float x, y, z;
    float s = 0, t = 0, r = 0;
};
struct fb_prim {
    int token;  // GL_POINT_TOKEN, GL_LINE_TOKEN (resets too), GL_POLYGON_TOKEN
    std::vector<fb_vertex> v;
};

inline std::vector<fb_prim> feedback_capture(const std::function<void()>& draw, bool texture = false)
{
    qgl::glViewport(0, 0, FEEDBACK_SIZE, FEEDBACK_SIZE);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glOrtho(-FEEDBACK_SCALE, FEEDBACK_SCALE, -FEEDBACK_SCALE, FEEDBACK_SCALE, -FEEDBACK_SCALE, FEEDBACK_SCALE);
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    std::vector<float> buf(1 << 20);
    qgl::glFeedbackBuffer(static_cast<GLsizei>(buf.size()), texture ? GL_3D_COLOR_TEXTURE : GL_3D, buf.data());
    qgl::glRenderMode(GL_FEEDBACK);
    draw();
    const int n = qgl::glRenderMode(GL_RENDER);
    std::vector<fb_prim> out;
    const float half = FEEDBACK_SIZE / 2.0f;
    int i = 0;
    auto vertex = [&]() {
        fb_vertex v{};
        v.x = (buf[i] / half - 1.0f) * FEEDBACK_SCALE;
        v.y = (buf[i + 1] / half - 1.0f) * FEEDBACK_SCALE;
        v.z = -(buf[i + 2] * 2.0f - 1.0f) * FEEDBACK_SCALE;
        i += 3;
        if (texture) {
            i += 4;  // colour
            v.s = buf[i];
            v.t = buf[i + 1];
            v.r = buf[i + 2];
            i += 4;
        }
        return v;
    };
    while (i < n) {
        const int token = static_cast<int>(buf[i++]);
        fb_prim p{token, {}};
        if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
            token == GL_COPY_PIXEL_TOKEN) {
            p.v.push_back(vertex());
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            p.token = GL_LINE_TOKEN;
            p.v.push_back(vertex());
            p.v.push_back(vertex());
        } else if (token == GL_POLYGON_TOKEN) {
            const int k = static_cast<int>(buf[i++]);
            for (int j = 0; j < k; j++)
                p.v.push_back(vertex());
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i++;
            continue;
        } else {
            break;
        }
        out.push_back(p);
    }
    return out;
}

// All vertices of the primitives in order.
inline std::vector<fb_vertex> feedback_vertices(const std::vector<fb_prim>& prims)
{
    std::vector<fb_vertex> all;
    for (const fb_prim& p : prims)
        all.insert(all.end(), p.v.begin(), p.v.end());
    return all;
}
