#pragma once
// c_obj_ui: the base of every object of the tree. Each object has a class
// factory, a unique id with a slot in the process-wide object table, a parent
// (`_root`) and ordered children (`_branch`), a display name, a symbolic
// name, a file name with its registry key, an active flag, a parameter array
// and a cell in the view of object cells. New objects attach themselves under
// the root's current node; set_root moves them. View thread only.
#include <cstdarg>
#include <deque>
#include <new>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/params.h"

class c_factory_base;
class c_param;
class c_param_def;
class c_connex;
class c_obj_link_base;
struct osc_message_view;

// The object table: 0x100000 object pointers, indexed by id AND 0xFFFFF.
constexpr UINT32 OBJ_TABLE_SIZE = 0x100000;
constexpr UINT32 OBJ_INDEX_MASK = 0xFFFFF;
// Live ids carry the mark 0xCC000000; a destroyed object keeps the low 26 bits.
constexpr UINT32 OBJ_ID_MARK = 0xCC000000;
constexpr UINT32 OBJ_ID_DEAD_MASK = 0x3FFFFFF;
constexpr UINT32 OBJ_ID_LIVE_MIN = 0xCC000000;
constexpr UINT32 OBJ_ID_LIVE_MAX = 0xCFFFFFFF;

// Null until the object model starts and after it ends; slot 0 stays empty.
extern c_obj_ui** obj_table;
// Each slot's generation, beside the table and as long as it: 0 for the
// slot's first object, raised by one each time the slot is taken again. A
// slot whose generation reached 0xFFFFFFFF is taken no more, so that a
// generation names one object of its slot for the life of the model.
extern UINT32* obj_table_generation;
constexpr UINT32 OBJ_GENERATION_LAST = 0xFFFFFFFF;

// An id lies between 0xCC000000 and 0xCFFFFFFF.
inline bool obj_id_is_live(UINT32 id)
{
    return id >= OBJ_ID_LIVE_MIN && id <= OBJ_ID_LIVE_MAX;
}
// The object in a table slot; null for slot 0, a slot above 0xFFFFF, an empty
// slot or no table.
c_obj_ui* obj_table_get(UINT32 index);
// The generation of a table slot; 0 for slot 0, a slot above 0xFFFFF or no
// table.
UINT32 obj_slot_generation(UINT32 index);
// The object of an id while it lives: its slot still holds it with that
// id. Null for 0, and once it is destroyed (its slot empty, or holding an
// object made since).
c_obj_ui* obj_table_get_id(UINT32 id);

// Where the environment keeps an object's files.
struct c_file_location {
    o_str dir;                  // folder; relative to the parent's unless dir_is_top
    o_str name;                 // base name of the files
    bool name_has_ext = false;  // the base name carries the extension already
    bool dir_is_top = false;    // the folder chain stops here
};

// The children of an object in their order, with one state value per
// child. A child is added at the end and taken out from anywhere in
// constant time, however many children there are: a child taken out
// leaves a hole, and the holes are closed at the next reading of the
// lists (one pass for every child taken out since). The branch keeps each
// child's place by its address and never reads the child itself: while
// objects do not detach (the teardown), the lists may name objects gone.
class c_branch {
public:
    // The lists, their holes closed. A caller may reorder or insert through
    // them; the places kept for the children are then checked before use.
    std::deque<c_obj_ui*>& children()
    {
        close_holes();
        return children_;
    }
    const std::deque<c_obj_ui*>& children() const
    {
        close_holes();
        return children_;
    }
    std::deque<UINT32>& child_state()  // 1 when the child is added
    {
        close_holes();
        return child_state_;
    }
    // Children in the lists, those taken out not counted.
    size_t size() const { return children_.size() - holes_; }

    void add(c_obj_ui* child);
    // False when the child is not in the lists.
    bool remove(const c_obj_ui* child);

private:
    void close_holes() const;

    mutable std::deque<c_obj_ui*> children_;
    mutable std::deque<UINT32> child_state_;
    mutable std::unordered_map<const c_obj_ui*, size_t> places_;  // a child's place, as last known
    mutable size_t holes_ = 0;
};

// The object's cell in the view of object cells.
struct c_cell {
    FLOAT32 pos[3];
    FLOAT32 size;
    INT32 frame;  // frame in which the cell was last drawn
};

// Shape of the default cell glyph, as the current cell-drawing module sets it.
struct cell_draw_shape {
    INT32 mode;          // 0 hexagon outline, 1 outline, 2 filled, 3 sphere
    INT32 point_count;
    INT32 second_count;
};
// Set by the cell-drawing module while it is the current one; null otherwise.
extern const cell_draw_shape* cell_draw_shape_current;

// What draw_cell draws for a shape and a size.
struct cell_glyph {
    // Group: the grouping node's glyph, flattened along z to 1/8: two
    // two-point marks and a hexagon outline of that size.
    enum kind_e : INT32 { None = 0, Line_loop = 1, Polygon = 2, Sphere = 3, Group = 4 };
    INT32 kind;
    INT32 count;         // points of the circle, or the first sphere count
    INT32 second_count;  // second sphere count
    FLOAT32 size;        // diameter or sphere size
};
cell_glyph cell_glyph_select(const cell_draw_shape* shape, FLOAT32 size);
// Draws a glyph in the current GL frame (set at start by the side that
// draws; while null the default cell draws nothing).
extern void (*cell_glyph_draw)(const cell_glyph& glyph);

class c_obj_ui {
public:
    explicit c_obj_ui(c_factory_base* factory);
    c_obj_ui(const c_obj_ui&) = delete;
    c_obj_ui& operator=(const c_obj_ui&) = delete;

    // ------------------------------------------------ virtual operations
    virtual c_obj_ui* get_sub_obj(INT32 index);
    virtual ~c_obj_ui() = 0;
    // The class's file extension: the factory's short name.
    virtual C_PCHAR get_file_ext();
    virtual void set_active(bool value);
    virtual void reserved_a();
    virtual void print(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    virtual void print_debug(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    virtual void print_error(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    virtual void print_ui(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    virtual void box_error(C_PCHAR format, ...) QVK_PRINTF(2, 3);
    // Version written into the object's parameter file.
    virtual UINT32 get_version();
    virtual void update();
    virtual void draw();
    virtual void reset();
    virtual void update_then_draw();
    virtual void update_proxy();
    // A script's update then draw: false, with "<class> recursion max
    // allowed is 16" as the reference error, when SCRIPT_DEPTH_MAX of them
    // nest for this object (c_obj_script_depth).
    virtual bool update_then_draw_by_lua();
    virtual bool has_preview();
    virtual void draw_preview();
    virtual void reserved_b();
    virtual void param_init_done();
    virtual void param_bind();
    virtual void param_attach();
    virtual void param_update_flags();
    virtual bool param_action(c_param* param, INT32 code);
    virtual o_str* get_description();
    virtual bool do_command(C_PCHAR text);
    virtual bool enum_command(o_str* list);
    virtual void become_ui();
    virtual void release_texture(c_obj_ui* requester, INT32 bind_number);
    virtual void draw_cell(FLOAT32 size);
    // Writes / reads the object's parameter file (object/obj_file.cpp);
    // 0 on success.
    virtual INT32 save_to_this_file(C_PCHAR fname);
    virtual INT32 load_from_existing_file(C_PCHAR fname);
    virtual INT32 load_do_before(C_PCHAR fname);
    virtual INT32 load_do_after(C_PCHAR fname);
    virtual INT32 save_do_before(C_PCHAR fname);
    virtual INT32 save_do_after(C_PCHAR fname);
    // The check, then load_from_filename / save_to_this_file; -1 when the
    // check fails.
    virtual INT32 load(C_PCHAR fname);
    virtual INT32 save(C_PCHAR fname);
    virtual bool save_when_empty();
    // A data file handed to the object: "method ... not implemented" and
    // ERR_TYPE_UNUSED unless the class reads such files.
    virtual INT32 load_data_from_filename(C_PCHAR fname);
    // The same with the file's data type, as a dropped or opened file comes;
    // classes that tell data types apart take this form, the others read
    // the file through the one above.
    virtual INT32 load_data_from_filename(C_PCHAR fname, INT32 kind);
    virtual void osc_process_message(const osc_message_view* message);

    // ------------------------------------------------ fields
    UINT32 _id = 0;
    UINT8 _active = 1;
    c_params _params;
    c_factory_base* _factory = nullptr;
    c_obj_ui* _root = nullptr;
    c_branch* _branch = nullptr;
    o_str* _name_ui = nullptr;
    o_str _name_symbo;
    o_str _filename;
    o_str _name;
    // The key the object is signed into the file-name registry under (empty
    // when it is not): _name when set_fname signed it in, whatever changes
    // _name since.
    o_str _registry_key;
    UINT32 _file_version = 0;
    c_cell _cell;
    c_file_location* _file_location = nullptr;
    UINT64 _reserved = 0;
    // The owner that keeps a pointer to this object and deletes it (null
    // when none; see hold), and the objects this one holds so.
    c_obj_ui* _holder = nullptr;
    std::vector<c_obj_ui*> _held;
    // The links to this object (object/obj_link.h), each at its own slot:
    // its destructor sets them all to null.
    std::vector<c_obj_link_base*> _links;
    // Draws and updates of this object that are on the stack now, counted
    // where they enter: a script's (c_obj_script_depth), and the object's
    // own when _depth_own (c_obj_nesting, object/obj_nesting.h). An object
    // drawn or updated inside its own drawing or update nests so deep at
    // most (_script_depth_max for a script's count). A module counts here
    // every update and draw of its own, whatever asks (its layer, a script,
    // a hook), and nests one deep: its update and its draw are not entered
    // again while one of them runs.
    UINT32 _script_depth = 0;
    UINT32 _script_depth_max = SCRIPT_DEPTH_MAX;
    // Deleted while a step runs (c_obj_step): gone for lookups, rows, links
    // and scripts from the delete on (retire), its memory and its
    // destructor kept for the end of the outermost step. _queued: its
    // delete waits in the step's queue (a held object retired with its
    // holder is not queued: the holder's destructor deletes it).
    bool _retired = false;
    bool _queued = false;
    static constexpr UINT32 SCRIPT_DEPTH_MAX = 16;
    // Its own update and draw count the depth, whatever route reaches them
    // (a show file, a multiple node, a script, a hook): the outermost and
    // SCRIPT_DEPTH_MAX inside it. A script's draw of it checks the depth and
    // leaves the count to them.
    bool _depth_own = false;

    // ------------------------------------------------ object model
    // Starts the object model: the object table and the root.
    static void c_init();
    // begin: objects destroyed from now on leave their parents alone.
    // !begin: destroys the root and releases the object table.
    static void class_dealloc(bool begin);
    static c_factory_base* get_factory();
    // Whether a pointer is a live object of the tree (made and not yet
    // destroyed); any pointer may be asked, a freed one too. False without
    // the object model.
    static bool is_live(const c_obj_ui* obj);

    // Creation counter, live objects, objects carrying the script mark.
    static UINT32 nb_created;
    static INT32 nb_live;
    static INT32 nb_ref_marked;
    // Objects detach from their parent when destroyed (off during teardown).
    static bool detach_on_delete;
    // The environment's teardown is freeing every object: a parent may go
    // before its children, which the same teardown frees after it.
    static bool tearing_down;
    // Silences the switch line of set_active.
    static bool switch_print_silent;

    // ------------------------------------------------ tree
    void set_root(c_obj_ui* parent);
    void set_root_only(c_obj_ui* parent);
    // Moves the object under the parent for a caller that does not own it
    // (a script): when an owner other than the new parent holds it (see
    // hold), prints one error line with the caller's function name, naming
    // the object, the parent and the holder, and gives false without moving
    // it, since the holder keeps using it where it is and the new parent
    // might delete it. True when moved (or already there). A null object
    // gives false.
    static bool move_unless_held(c_obj_ui* obj, c_obj_ui* parent, C_PCHAR function_name);
    // Whether an owner other than `owner` holds this object: a container
    // leaves such a child when it deletes its own.
    bool is_held_by_other(const c_obj_ui* owner) const { return _holder != nullptr && _holder != owner; }
    INT32 add_branch(c_obj_ui* child);
    c_obj_ui* remove_branch(c_obj_ui* child);
    INT32 get_nb_branch() const { return _branch ? static_cast<INT32>(_branch->size()) : 0; }
    c_obj_ui* get_branch(INT32 i) const;
    INT32 count_active_branches() const;
    // Moves a newly created object under the parent when it still sits
    // where its constructor put it; the parent holds it in any case (see
    // hold): the object is made for it.
    void place_under(c_obj_ui* parent);
    template <class T>
    static T* obj_new(c_obj_ui* parent)
    {
        if (refuse_off_tree_thread("c_obj_ui::obj_new", "make", "an object"))
            return nullptr;
        T* obj = new (std::nothrow) T();
        if (obj == nullptr) {
            obj_new_failed();
            return nullptr;
        }
        obj->place_under(parent);
        return obj;
    }
    static c_obj_ui* obj_get(c_obj_ui* parent, c_obj_ui** slot, c_factory_base* factory);

    // Owners. An object that keeps a pointer to a child (and deletes it)
    // holds it, and a held object is deleted only by its holder: a script's
    // delete is refused with one line (delete_unless_held), and the
    // teardown's passes over classes and over leftover objects leave it to
    // its holder. place_under (so obj_new, obj_get and load_sub_obj) makes
    // the new object held by the parent it is made for; an owner that takes
    // a child another way calls hold. When the holder goes, what it still
    // holds is released. A null child does nothing; a child held by another
    // owner moves to this one.
    void hold(c_obj_ui* child);
    // The child is no longer held by this object (nothing when it isn't).
    void release_held(c_obj_ui* child);
    bool is_held() const { return _holder != nullptr; }
    c_obj_ui* get_holder() const { return _holder; }
    // Deletes the object for a caller that does not own it (a script): when
    // an owner holds it, prints one error line with the caller's function
    // name, naming the object and its holder, and gives false without
    // deleting; true when deleted. A null object gives false.
    static bool delete_unless_held(c_obj_ui* obj, C_PCHAR function_name);

    // Every delete of an object of the tree, whatever its class and route
    // (a script, a hook, a peer, a load that replaces, an owner's own
    // delete), comes here: while a step runs on the view thread
    // (c_obj_step) the object is retired at once and queued, and destroyed
    // and freed when the outermost step ends; with no step running, at once
    // as a plain delete.
    static void operator delete(c_obj_ui* obj, std::destroying_delete_t);
    // The unlisting half of the destructor, done at once: links and rows
    // attached to it read null, the focus forgets it, it signs out of the
    // registry and its factory's list (is_live false, counts down), its
    // table slot empties (lookups, references and scripts refuse it), and
    // what it holds is retired with it. It stays in its parent's branch,
    // and its children under it, until it is destroyed: a walk of the
    // branch is not changed under it; the gates of update and draw
    // (object/obj_nesting.h) skip it. Once only.
    void retire();
    bool is_retired() const { return _retired; }
    // The factory's list, the table slot, the id and the live count.
    void unlist_from_model();

    // The thread the object tree lives on: objects are made, loaded and
    // deleted there. tree_thread_set(true) makes the calling thread that one
    // (the view thread, for its run); false forgets it, and every thread
    // counts as the tree's while none is set.
    static void tree_thread_set(bool on);
    static bool on_tree_thread();
    // For a caller about to `action` objects ("make", "delete", "load"...;
    // `what` names them): on another thread than the tree's (a script hook
    // run by a worker), prints one error line with the caller's function
    // name and gives true; false on the tree's thread.
    static bool refuse_off_tree_thread(C_PCHAR function_name, C_PCHAR action, C_PCHAR what);

    // Connection lists of the header parameter's extra block.
    void add_in(c_connex* connex);
    void add_out(c_connex* connex);
    void remove_in(c_connex* connex);
    void remove_out(c_connex* connex);
    INT32 unplug_all_ins();
    INT32 unplug_all_outs();

    // ------------------------------------------------ names and messages
    void init_name_with(C_PCHAR base);
    void init_name_with(C_PCHAR base, INT32 number);
    void init_name_with_no_check(C_PCHAR base, INT32 number);
    void set_name_ui(C_PCHAR text);
    void add_to_name(C_PCHAR text);
    // _name_ui, else the class label, else "".
    C_PCHAR get_label() const;
    // The factory's label, or "" without factory.
    C_PCHAR get_class_label() const;
    // The factory's registry name, or "" without factory.
    C_PCHAR get_class_name() const;
    // "(index)" with the file name or the file location; valid until the
    // calling thread's next call.
    C_PCHAR make_info_str() const;
    void print_info_ui() const;
    void print_info_debug() const;
    void print_info_error() const;
    void not_implemented(C_PCHAR method);
    void set_cell(const FLOAT32 pos[3], FLOAT32 size, INT32 frame);
    // Asks the user to confirm forgetting sub-object index; true when confirmed.
    bool confirm_forget(C_PCHAR name, INT32 index);
    // set_active on a possibly null object.
    static void set_active(c_obj_ui* obj, bool value);
    // Makes the object the focus of the parameter list (object/param_focus.cpp).
    static void set_focus(c_obj_ui* obj);
    // Per calling thread: whether set_fname signs objects into the registry.
    static void set_searchable_by_filename(bool flag);
    static bool is_searchable_by_filename();

    // The file-location record, created when missing; null for a null object.
    static c_file_location* get_file_location(c_obj_ui* obj);
    // Its setters are the files layer's obj_set_file* (files/env/app_helpers.h).

    // ------------------------------------------------ files (object/obj_file.cpp)
    // True when a load or save may go on: refuses a null object or an empty
    // name; reports an object without parameters and goes on.
    static bool check_before_file_op(c_obj_ui* obj, C_PCHAR fname);
    // Sets _filename (relative to the default directory) and the registry
    // key _name; an empty name forgets both. Gives _filename's text.
    C_PCHAR set_fname(C_PCHAR fname);
    // Takes the object's entries under _registry_key (then forgotten) and
    // under _name out of the file-name registry, each when it names it.
    void registry_sign_out();
    // load_from_existing_file when the file exists, else the no-file path.
    INT32 load_from_filename(C_PCHAR fname);
    // The name with the object's file extension appended / replacing its own.
    static INT32 load_from_file(c_obj_ui* obj, C_PCHAR fname);
    static INT32 load_with_class_ext(c_obj_ui* obj, C_PCHAR fname);
    // Saves to the name with that extension appended.
    static INT32 save_to_file(c_obj_ui* obj, C_PCHAR fname, C_PCHAR ext);
    static INT32 save_to_class_file(c_obj_ui* obj, C_PCHAR fname);
    static INT32 save_with_class_ext(c_obj_ui* obj, C_PCHAR fname);
    // Creates the slot's object when empty, then loads it from the file;
    // deletes it (empty slot) when the load fails, the object the slot held
    // before included (inside a step it is retired at once and freed at the
    // step's end, c_obj_step). Gives the slot's object.
    static c_obj_ui* obj_get(c_obj_ui* parent, c_obj_ui** slot, c_factory_base* factory, C_PCHAR fname);
    // obj_get under this object from the name plus "." and the factory's
    // short name / from the name as it is, when that file exists.
    c_obj_ui* load_sub_obj(c_obj_ui** slot, c_factory_base* factory, C_PCHAR fname);
    c_obj_ui* load_sub_obj_from(c_obj_ui** slot, c_factory_base* factory, C_PCHAR fname);
    // The object's save under the tree-save lock; -6 when another tree save
    // holds it.
    static INT32 save_tree_to_file(c_obj_ui* obj, C_PCHAR fname);

    // ------------------------------------------------ parameters
    void param_init_with(const c_param_def* defs, INT32 n);
    void make_param_header_name();
    void param_init_to_ina();
    void param_set_to_ina();
    void param_set_to_def();
    void cpy_params_from(const c_obj_ui* source, INT32 i, INT32 n);
    void cpy_params_from_skip(const c_obj_ui* source, INT32 i, INT32 k);
    void net_send_params(UINT32 channel);
    // Applies every received parameter block of the channel; nothing while
    // there is no hub.
    void net_receive_params(UINT32 channel);
    // Applies one received parameter block of size bytes.
    void net_receive_params_from(const void* data, INT64 size);
    c_param* get_param_header() const { return _params.data; }

    // Largest parameter table seen, and its class.
    static INT32 param_nb_max;
    static C_PCHAR param_nb_max_class;

    // ------------------------------------------------ references (obj_ref.cpp)
    // The object's reference (its whole id: object/obj_ref.h); marks the
    // header parameter the first time. 0, with two error lines, for a
    // pointer that can't be an object; 0 and no line for a retired object
    // (gone for scripts: c_obj_step), *retired then set when given.
    static UINT64 get_obj_ref(c_obj_ui* obj, bool* retired = nullptr);
    // Clears the header's reference mark (and the count of marked objects).
    static void remove_obj_ref(c_obj_ui* obj);
    // Drops a parameter's reference: its holders then get the "deleted" error.
    static void remove_param_ref(c_param* param);

    // ------------------------------------------------ lookups (obj_ref.cpp)
    // Depth first: the object itself, then each child's subtree in branch
    // order. Class names compare without case, symbolic names exactly.
    c_obj_ui* get_branch_by_class(C_PCHAR class_name) const;
    // Empties the list, then appends every direct child of that class.
    void get_branches_by_class(C_PCHAR class_name, std::vector<c_obj_ui*>& list) const;
    c_obj_ui* get_branch_by_name_symbo(C_PCHAR name) const;
    // The object itself or its nearest ancestor of that class / factory / name.
    c_obj_ui* get_up_by_class(C_PCHAR class_name);
    c_obj_ui* get_up_by_factory(const c_factory_base* factory);
    c_obj_ui* get_up(C_PCHAR name);
    // Depth first over the subtree.
    c_obj_ui* get_down_by_class(C_PCHAR class_name);
    c_obj_ui* get_down(C_PCHAR name);
    // get_down_by_class from the object, then from each ancestor in turn.
    c_obj_ui* get_by_class(C_PCHAR class_name);
    // Depth first, the first object of that class and symbolic name.
    c_obj_ui* find_in_branch(C_PCHAR class_name, C_PCHAR name);
    // The same without entering the subtree of the direct child `skip`.
    c_obj_ui* find_in_branch_skip(C_PCHAR class_name, C_PCHAR name, const c_obj_ui* skip);
    // find_in_branch_skip here, then on each ancestor, skipping the child
    // the search came from.
    c_obj_ui* find_in_tree_up(C_PCHAR class_name, C_PCHAR name, const c_obj_ui* skip);
    // The object's subtree, then its parent's other children, then upwards.
    c_obj_ui* find_near(C_PCHAR class_name, C_PCHAR name);
    // Depth first, the first object of that symbolic name whose class name
    // starts with the n characters of the prefix.
    c_obj_ui* find_down_by_class_prefix(C_PCHAR prefix, INT32 n, C_PCHAR name);
    // The walk of the searches down: the objects of the tree under `top`
    // (top first, then each child's tree in order), a child that is `skip`
    // passed over with its tree, until `stop` answers true: that object, or
    // null. It keeps its own stack, so that a tree as deep as a script makes
    // costs memory, not the thread's stack; `stop` may not change the tree.
    template <class Stop>
    static c_obj_ui* first_down(const c_obj_ui* top, const c_obj_ui* skip, Stop stop);
    // The object, its children's subtrees, then the same from the parent up
    // to the root.
    c_obj_ui* find_near_by_class_prefix(C_PCHAR prefix, INT32 n, C_PCHAR name);
    // The path of the object's script file: the file name when absolute,
    // else built from the key's folder (or the key with the extension) under
    // the kernel folder. result_name, when given, gets the path before the
    // kernel folder is added. True when a path was made.
    bool make_script_filename(o_str& result, C_PCHAR fname, C_PCHAR ext, o_str* result_name = nullptr);

    // ------------------------------------------------ text commands (command.cpp)
    // Sets the first parameter of that name (letters without case) from a
    // text: quoted values through the type's text parser, text types as
    // text, others as a number. The setter's result; ERR_OBJ_NULL for a
    // null object, ERR_ANY when no parameter has the name.
    static INT32 set_param_value(c_obj_ui* obj, C_PCHAR name, C_PCHAR value, bool quoted);
    // Routes one OSC packet (a message, or a bundle, nested bundles depth
    // first) to the object's osc_process_message.
    static void osc_receive(c_obj_ui* obj, const void* data, INT32 length);
    // The same for a packet held in a buffer (its bytes and length).
    static void osc_receive_buffer(c_obj_ui* obj, const o_str& buffer);
    // Routes every packet waiting at the network hub for an address (the
    // packets whose address begins with it, without regard to case) to the
    // object, each released once routed; the number of packets. 0 for a
    // null object or address, or while the hub offers no OSC packets.
    static INT32 osc_receive_all(c_obj_ui* obj, C_PCHAR address);

private:
    friend class c_obj_link_base;
    static void obj_new_failed();
    // Every link to this object reads null from now on (object/obj_link.cpp).
    void cut_links();
    void detach_from_root();
    void print_object_line(int level) const;
    // The header line of print_object_line and its message, one line to the
    // print layer's repeat rule.
    void print_object_message(int level, C_PCHAR format, va_list args) const QVK_PRINTF(3, 0);
};

template <class Stop>
c_obj_ui* c_obj_ui::first_down(const c_obj_ui* top, const c_obj_ui* skip, Stop stop)
{
    c_obj_ui* first = const_cast<c_obj_ui*>(top);
    if (first == nullptr || first == skip || first->_retired)
        return nullptr;
    if (stop(first))
        return first;
    struct level {
        const c_branch* branch;
        size_t next;
    };
    std::vector<level> stack;
    if (first->_branch)
        stack.push_back({first->_branch, 0});
    while (!stack.empty()) {
        level& at = stack.back();
        const std::deque<c_obj_ui*>& children = at.branch->children();
        if (at.next >= children.size()) {
            stack.pop_back();
            continue;
        }
        c_obj_ui* child = children[at.next++];
        // A retired object and what is under it are gone for lookups.
        if (child == nullptr || child == skip || child->_retired)
            continue;
        if (stop(child))
            return child;
        if (child->_branch)
            stack.push_back({child->_branch, 0});
    }
    return nullptr;
}

// One draw or update of an object asked by a script, for the scope: it
// enters while fewer than the object's _script_depth_max of them are on the
// stack for that object, whatever route asked (qvk.obj.draw, update,
// update_then_draw, the group's or the module's own script draw, and for a
// module its layer's update and draw); past that, entered() is false
// and the caller refuses the draw with its one line. An object that counts
// its own update and draw (_depth_own) is only checked here, against its
// own bound. A draw nested in one already on the stack takes one of the
// frame's nested draws (object/obj_nesting.h); once they are spent it does
// not enter either (budget_spent(): the line is printed already). A null
// object never enters; nor does any off the view thread (a hook run by a
// worker thread), with one line. Defined in object/obj_nesting.cpp.
class c_obj_script_depth {
public:
    explicit c_obj_script_depth(c_obj_ui* obj);
    ~c_obj_script_depth();
    c_obj_script_depth(const c_obj_script_depth&) = delete;
    c_obj_script_depth& operator=(const c_obj_script_depth&) = delete;

    bool entered() const { return entered_; }
    bool budget_spent() const { return spent_; }
    // entered(), else one line "<function>() can't <action> <object> inside
    // its own update or draw: refused" (the route of a caller that is not a
    // script: a layer, a deformer) and false. With `within` (the layer that
    // asks for its module) the object is followed by "of <within>", which
    // names the layer's file.
    bool entered_or_say(C_PCHAR function, C_PCHAR action, const c_obj_ui* within = nullptr) const;

private:
    // Ids, read back through the object table: the object may be destroyed
    // inside the scope.
    UINT32 counted_id_ = 0;
    UINT32 asked_id_ = 0;  // the object asked for, counted or not
    bool entered_ = false;
    bool spent_ = false;
    bool off_thread_ = false;
};

// The process-wide switch of the profiling ranges.
bool profiling_is_on();

// Structural changes wait for the step.
//
// A step is an update, a draw, a pass, a hook's or any script's call, and
// each top phase of the view loop (an event's handling, the deferred
// requests, each of the three render calls): each is a c_obj_step scope,
// and the scopes nest on one depth per thread. While a step runs on the
// view thread, a delete (c_obj_ui::operator delete: every route), a
// re-parent asked by a script (move_unless_held), or a change of a
// container that a step may be walking (c_obj_step::defer: a clear, an
// erase, a resize, a pool made again) does not take effect under the
// step: a deleted object is retired at once (gone for lookups, rows, links
// and scripts) and destroyed, with its destructor's other effects (ports,
// files, threads, GL names), when the outermost step ends; a moved object
// stays where it is until then; a deferred change runs then, in the order
// asked, unless its owner is gone. With no step running, each takes effect
// at once, as before. Holds stay: a held object is deleted or moved only
// by its holder (delete_unless_held, move_unless_held). The teardown runs
// what waits (flush) before it frees the environment, and defers nothing.
class c_obj_step {
public:
    c_obj_step() { ++depth_; }
    ~c_obj_step()
    {
        if (--depth_ == 0)
            step_ended();
    }
    c_obj_step(const c_obj_step&) = delete;
    c_obj_step& operator=(const c_obj_step&) = delete;

    // Steps on the calling thread's stack now.
    static UINT32 depth() { return depth_; }
    // Whether a structural change asked now waits: a step runs, on the
    // tree's thread, with the object model up and not torn down.
    static bool deferring();
    // Runs `change` now, or at the outermost step's end when deferring();
    // a change whose owner (non-null) is gone by then is dropped. Gives
    // true when it ran now.
    template <class F>
    static bool defer(c_obj_ui* owner, F&& change);
    // Runs what waits, till nothing does (the teardown, a test).
    static void flush();
    // Objects and changes waiting now.
    static size_t pending();

private:
    static void step_ended();
    static void queue_change(c_obj_ui* owner, void (*run)(void*), void (*drop)(void*), void* data);
    static inline thread_local UINT32 depth_ = 0;
};

template <class F>
bool c_obj_step::defer(c_obj_ui* owner, F&& change)
{
    if (!deferring()) {
        change();
        return true;
    }
    using fn_type = std::decay_t<F>;
    auto* held = new fn_type(std::forward<F>(change));
    queue_change(
        owner, [](void* data) { (*static_cast<fn_type*>(data))(); },
        [](void* data) { delete static_cast<fn_type*>(data); }, held);
    return false;
}

// One of an object's own calls that may run a script (its update or draw,
// its script's run, the hub's handling of what it received), for the scope:
// a step (c_obj_step), which any structural change asked under it waits for.
class c_obj_busy {
public:
    explicit c_obj_busy(const c_obj_ui*) {}
    c_obj_busy(const c_obj_busy&) = delete;
    c_obj_busy& operator=(const c_obj_busy&) = delete;

private:
    c_obj_step step_;
};
