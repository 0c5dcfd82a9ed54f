// libFuzzer target: parameter and object files from memory. The input is a
// bundle (files after "//QVK::filename <name>" lines) loaded as the
// virtual-file bundle; "show.cont" is loaded by a container object through
// the object-level load, its nested files (AddFile, AddFileRel) come from the
// same bundle, then "a.ftypes" is loaded by a plain object and the headers
// of both are read.
#include <cstddef>
#include <cstdint>

#include "base/o_str.h"
#include "base/print.h"
#include "files/object_links.h"
#include "files/vfile.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/root.h"
#include "platform/box.h"

namespace {

const char* const sym_names[] = {"sym_a", "sym_b", "sym_c"};

const c_param_def types_defs[] = {
    {param_type::Int32, "count", 0, 0, -1000, 1000},
    {param_type::UInt32, "big", 0, 0, 0, 4.3e9f},
    {param_type::Bool, "on", 0, 0, 0, 1},
    {param_type::Fp32, "value", 0, 0, -1e30f, 1e30f},
    {param_type::Double, "scale", 1, 1, -1e30f, 1e30f},
    {param_type::Symbolic, "mode", 0, 0, 0, 2, nullptr, sym_names},
    {param_type::String, "title", 0, 0, 0, 0},
    {param_type::File_name, "path", 0, 0, 0, 0},
    {param_type::Bit32, "flags", 0, 0, 0, 4.3e9f},
    {param_type::TimeCode, "when", 0, 0, -1e6f, 1e6f},
};
constexpr INT32 TYPES_NB = 10;

class types_obj : public c_obj_ui {
public:
    explicit types_obj(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        param_init_with(types_defs, TYPES_NB);
    }
    static c_factory_base* get_factory()
    {
        static c_factory<types_obj> factory("fuzz_types", c_obj_ui::get_factory(), "Fuzz types", "ftypes", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        void* values[TYPES_NB] = {&count, &big, &on, &value, &scale, &mode, &title, &path, &flags, &when};
        for (INT32 i = 0; i < TYPES_NB; i++)
            _params.get_param(i)->value = values[i];
    }
    INT32 count = 0;
    UINT32 big = 0;
    bool on = false;
    FLOAT32 value = 0;
    double scale = 0;
    UINT32 mode = 0;
    o_str title, path;
    UINT32 flags = 0;
    FLOAT32 when = 0;
};

const c_param_def container_defs[] = {
    {param_type::Int32, "size", 0, 0, 0, 100},
    {param_type::Int32, "child_0", 0, 0, 0, 100},
};

// A container whose sub-objects come from files of their own.
class container_obj : public c_obj_ui {
public:
    explicit container_obj(c_factory_base* factory = get_factory()) : c_obj_ui(factory)
    {
        param_init_with(container_defs, 2);
    }
    static c_factory_base* get_factory()
    {
        static c_factory<container_obj> factory("fuzz_container", c_obj_ui::get_factory(), "Fuzz container", "cont",
                                                nullptr);
        return &factory;
    }
    void param_bind() override
    {
        _params.get_param(0)->value = &size;
        _params.get_param(1)->value = &child_0;
    }
    INT32 load_from_existing_file(C_PCHAR fname) override
    {
        c_param::builder_push(this);
        const INT32 r = c_obj_ui::load_from_existing_file(fname);
        c_param::builder_pop();
        return r;
    }
    INT32 size = 0;
    INT32 child_0 = 0;
};

// Ends the model, every object left destroyed without touching its parent.
void model_stop()
{
    if (c_root::root == nullptr && obj_table == nullptr)
        return;
    c_obj_ui::class_dealloc(true);
    if (obj_table) {
        for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
            c_obj_ui* obj = obj_table[slot];
            if (obj && obj != c_root::root)
                delete obj;
        }
    }
    c_obj_ui::class_dealloc(false);
}

// Destroys the objects an input made: they took the slots after `first`
// in the order they were made, children after their parents, so the last
// made goes first.
void objects_made_since(UINT32 first)
{
    for (UINT32 slot = c_obj_ui::nb_created & OBJ_INDEX_MASK; slot > first; slot--) {
        c_obj_ui* obj = obj_table[slot];
        if (obj && obj != c_root::root)
            delete obj;
    }
}

int answer_default(const char*, const char*, int default_answer)
{
    return default_answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        print_to_console = false;
        files_links_plug();  // the readers' file services, as the program's start plugs them
        system_box_set_script_hook(answer_default);
        types_obj::get_factory();
        container_obj::get_factory();
        return true;
    }();
    (void)ready;
    // A fresh model now and then, long before the slots wrap around.
    static int inputs = 0;
    if (inputs++ % 20000 == 0) {
        model_stop();
        c_obj_ui::c_init();
    }
    const UINT32 first = c_obj_ui::nb_created & OBJ_INDEX_MASK;
    c_param::reader_new();
    c_file::open_vfile_load_text(o_str("show.bundle"), reinterpret_cast<const char*>(data), size);

    container_obj* container = c_obj_ui::obj_new<container_obj>(c_root::root);
    container->load("show.cont");
    types_obj* plain = c_obj_ui::obj_new<types_obj>(c_root::root);
    param_list_load(o_str("a.ftypes"), plain);
    char title[PARAM_TITLE_SIZE];
    INT32 version = 0;
    param_list_read_header("a.ftypes", title, &version);
    param_list_read_header("show.cont", title, &version);

    c_file::close_vfile();
    readers_free_all();
    objects_made_since(first);
    return 0;
}
