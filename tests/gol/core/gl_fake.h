#pragma once
// A scripted GL for tests of the GL layer: replaces entries of the layer's
// dispatch table for the life of a gl_fake, then puts the table back. Only
// the entries a test sets are replaced; the others keep what they were
// (stand-ins, or the real GL when a context is loaded).
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "gol/core/gl_dispatch.h"

class gl_fake {
public:
    gl_fake()
    {
        saved_ = qgl::table;
        current_ = this;
        qgl::reset_counts();
        qgl::set_counting(true);
    }
    ~gl_fake()
    {
        qgl::table = saved_;
        qgl::set_counting(false);
        qgl::reset_counts();
        current_ = nullptr;
    }
    gl_fake(const gl_fake&) = delete;
    gl_fake& operator=(const gl_fake&) = delete;

    // glGetError: the queued codes first, then `error_repeat` for ever.
    void errors(std::vector<GLenum> queue, GLenum repeat = GL_NO_ERROR)
    {
        error_queue.assign(queue.begin(), queue.end());
        error_repeat = repeat;
        qgl::table.glGetError = &get_error;
    }
    // glGetIntegerv / glGetFloatv answers by name (unknown names give 0s).
    void integer(GLenum name, std::vector<GLint> values)
    {
        integers[name] = std::move(values);
        qgl::table.glGetIntegerv = &get_integerv;
    }
    void floats(GLenum name, std::vector<GLfloat> values)
    {
        float_values[name] = std::move(values);
        qgl::table.glGetFloatv = &get_floatv;
    }
    // glGetString answers; a name without a text gives null.
    void string(GLenum name, const char* text)
    {
        if (text)
            strings[name] = text;
        else
            strings.erase(name);
        qgl::table.glGetString = &get_string;
    }
    // The indexed extension list (glGetStringi and GL_NUM_EXTENSIONS).
    void extensions(std::vector<std::string> names)
    {
        extension_list = std::move(names);
        integer(GL_NUM_EXTENSIONS, {(GLint)extension_list.size()});
        qgl::table.glGetStringi = &get_stringi;
    }
    // Records glDebugMessageControl calls.
    struct control_call {
        GLenum source, type;
        GLsizei count;
        GLuint id;
        bool enabled;
    };
    void record_debug_control()
    {
        qgl::table.glDebugMessageControl = &debug_control;
        qgl::table.glDebugMessageCallback = &debug_callback;
    }
    // Records the capabilities given to glEnable / glDisable, then passes
    // them on to the entry that was there.
    void record_enables()
    {
        enable_next = qgl::table.glEnable;
        disable_next = qgl::table.glDisable;
        qgl::table.glEnable = &enable;
        qgl::table.glDisable = &disable;
    }

    std::deque<GLenum> error_queue;
    GLenum error_repeat = GL_NO_ERROR;
    int error_reads = 0;
    std::map<GLenum, std::vector<GLint>> integers;
    std::map<GLenum, std::vector<GLfloat>> float_values;
    std::map<GLenum, std::string> strings;
    std::vector<std::string> extension_list;
    std::vector<control_call> controls;
    std::vector<GLDEBUGPROC> callbacks;
    std::vector<GLenum> enabled, disabled;

private:
    static gl_fake* current_;
    qgl::dispatch_table saved_;
    void(APIENTRY* enable_next)(GLenum) = nullptr;
    void(APIENTRY* disable_next)(GLenum) = nullptr;

    static GLenum APIENTRY get_error()
    {
        gl_fake& f = *current_;
        f.error_reads++;
        if (f.error_queue.empty())
            return f.error_repeat;
        GLenum code = f.error_queue.front();
        f.error_queue.pop_front();
        return code;
    }
    static void APIENTRY get_integerv(GLenum name, GLint* data)
    {
        auto it = current_->integers.find(name);
        if (it == current_->integers.end()) {
            data[0] = 0;
            return;
        }
        for (size_t i = 0; i < it->second.size(); i++)
            data[i] = it->second[i];
    }
    static void APIENTRY get_floatv(GLenum name, GLfloat* data)
    {
        auto it = current_->float_values.find(name);
        if (it == current_->float_values.end()) {
            data[0] = 0;
            return;
        }
        for (size_t i = 0; i < it->second.size(); i++)
            data[i] = it->second[i];
    }
    static const GLubyte* APIENTRY get_string(GLenum name)
    {
        auto it = current_->strings.find(name);
        return it == current_->strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
    }
    static const GLubyte* APIENTRY get_stringi(GLenum name, GLuint index)
    {
        if (name != GL_EXTENSIONS || index >= current_->extension_list.size())
            return nullptr;
        return reinterpret_cast<const GLubyte*>(current_->extension_list[index].c_str());
    }
    static void APIENTRY debug_control(GLenum source, GLenum type, GLenum, GLsizei count, const GLuint* ids,
                                       GLboolean enabled)
    {
        current_->controls.push_back({source, type, count, count > 0 && ids ? ids[0] : 0u, enabled == GL_TRUE});
    }
    static void APIENTRY debug_callback(GLDEBUGPROC fn, const void*) { current_->callbacks.push_back(fn); }
    static void APIENTRY enable(GLenum cap)
    {
        current_->enabled.push_back(cap);
        if (current_->enable_next)
            current_->enable_next(cap);
    }
    static void APIENTRY disable(GLenum cap)
    {
        current_->disabled.push_back(cap);
        if (current_->disable_next)
            current_->disable_next(cap);
    }
};

inline gl_fake* gl_fake::current_ = nullptr;
