// c_obj_ui: the base of every object of the tree (factory, id and slot of the
// object table, parent and children, names, parameters, connections, saving).
// View thread only; the file-name search flag and info text are per thread.
#include "object/obj_ui.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>

#include "base/box.h"
#include "base/fname_stack.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/print_prefix.h"
#include "base/spy.h"
#include "object/command.h"
#include "object/factory.h"
#include "object/obj_lookup_hidden.h"
#include "object/obj_ref.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/registry.h"
#include "object/root.h"
#include "platform/box.h"

c_obj_ui** obj_table = nullptr;
UINT32* obj_table_generation = nullptr;
const cell_draw_shape* cell_draw_shape_current = nullptr;

UINT32 c_obj_ui::nb_created = 0;
INT32 c_obj_ui::nb_live = 0;
INT32 c_obj_ui::nb_ref_marked = 0;
bool c_obj_ui::detach_on_delete = true;
bool c_obj_ui::tearing_down = false;
bool c_obj_ui::switch_print_silent = false;

namespace {

thread_local bool searchable_by_filename = true;
thread_local std::string info_text;

// Unplugs and deletes the connections of one list, last first.
void release_connex_backward(std::vector<c_connex*>* list)
{
    if (list == nullptr)
        return;
    std::vector<c_connex*> copy;
    copy.swap(*list);
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (*it == nullptr) {
            print_error_box("Can't remove NULL connection");
            continue;
        }
        if (param_connex_release)
            param_connex_release(*it);
    }
}

// Removes the first occurrence of the connection; false when absent.
bool remove_first(std::vector<c_connex*>* list, c_connex* connex)
{
    if (list == nullptr)
        return false;
    auto found = std::find(list->begin(), list->end(), connex);
    if (found == list->end())
        return false;
    list->erase(found);
    return true;
}

}  // namespace

c_obj_ui* obj_table_get(UINT32 index)
{
    if (obj_table == nullptr || index == 0 || index > OBJ_INDEX_MASK)
        return nullptr;
    return obj_table[index];
}

UINT32 obj_slot_generation(UINT32 index)
{
    if (obj_table_generation == nullptr || index == 0 || index > OBJ_INDEX_MASK)
        return 0;
    return obj_table_generation[index];
}

c_obj_ui* obj_table_get_id(UINT32 id)
{
    if (id == 0)
        return nullptr;
    c_obj_ui* obj = obj_table_get(id & OBJ_INDEX_MASK);
    return (obj && obj->_id == id) ? obj : nullptr;
}

bool profiling_is_on()
{
    return spy_ranges_on;
}

c_factory_base* c_obj_ui::get_factory()
{
    static c_factory_abstract<c_obj_ui> factory("obj_ui", nullptr, "Base Object", nullptr, nullptr);
    return &factory;
}

bool c_obj_ui::is_live(const c_obj_ui* obj)
{
    // Every object made through a factory is listed by the base class's.
    return obj && get_factory()->lists(obj);
}

// ---------------------------------------------------------------- construction

c_obj_ui::c_obj_ui(c_factory_base* factory) : _factory(factory)
{
    // A table slot is found by probing from the creation counter: a slot
    // still held by an older object (after the counter wrapped the table) is
    // skipped, and so is slot 0, which no scan or lookup visits, and a slot
    // whose generation is spent.
    nb_created++;
    bool has_slot = false;
    if (factory && obj_table) {
        for (UINT32 tries = 0; tries < OBJ_TABLE_SIZE; tries++) {
            UINT32 slot = nb_created & OBJ_INDEX_MASK;
            if (slot != 0 && obj_table[slot] == nullptr &&
                (obj_table_generation == nullptr || obj_table_generation[slot] != OBJ_GENERATION_LAST)) {
                has_slot = true;
                break;
            }
            nb_created++;
        }
        if (!has_slot)
            ::print_error("%s() the object table is full", "c_obj_ui::c_obj_ui");
    }
    _id = OBJ_ID_MARK | (nb_created & OBJ_ID_DEAD_MASK);
    _active = 1;
    nb_live++;

    c_root* root = c_root::root;
    if (root && root->_current)
        set_root(root->_current);

    if (factory) {
        if (has_slot)
            obj_table[_id & OBJ_INDEX_MASK] = this;
        factory->register_obj(this);
    } else {
        ::print_error("create obj NULL FACTORY");
    }

    _cell.pos[0] = 0.f;
    _cell.pos[1] = 0.f;
    _cell.pos[2] = 0.f;
    _cell.size = 0.2f;
    _cell.frame = 0;
    _reserved = 0;
}

c_obj_ui::~c_obj_ui()
{
    // A retired object (deleted inside a step) was unlisted then.
    const bool was_retired = _retired;
    _retired = true;
    // Whatever links to this object reads null from here on.
    cut_links();
    // The holder forgets this object; what this object still holds is
    // released (its derived destructors deleted what they own already).
    if (_holder)
        _holder->release_held(this);
    // What was retired with this object and its destructors left is gone
    // already for everyone: it is destroyed with it.
    std::vector<c_obj_ui*> retired_with;
    for (c_obj_ui* child : _held)
        if (child) {
            child->_holder = nullptr;
            if (was_retired && child->_retired && !child->_queued)
                retired_with.push_back(child);
        }
    _held.clear();
    for (c_obj_ui* child : retired_with)
        delete child;

    obj_lookup_forget(this);
    // Focus: the history forgets the object (when there is a history); the
    // focus, the last pick and the parameter menu never keep it.
    c_param* header = _params.data;
    param_focus_obj_destroyed(this, header);

    if (header && header->more) {
        release_connex_backward(header->more->ins);
        release_connex_backward(header->more->outs);
    }

    delete _name_ui;
    _name_ui = nullptr;

    registry_sign_out();

    if (_branch) {
        if (_branch->size() > 0) {
            // Children left under a destroyed parent are a leak while the
            // tree lives; in the teardown, which frees them next, they are
            // the normal case.
            if (tearing_down || !detach_on_delete)
                print_debug("destructing object with non empty _branch");
            else
                print_error("destructing object with non empty _branch");
            // The children stay; none keeps a link to this object. While
            // detaching is off, children may already be gone: leave them.
            if (detach_on_delete)
                for (c_obj_ui* child : _branch->children())
                    if (child && child->_root == this)
                        child->_root = nullptr;
        }
        delete _branch;
        _branch = nullptr;
    }

    delete _file_location;
    _file_location = nullptr;

    if (detach_on_delete && _root)
        detach_from_root();
    _root = nullptr;

    // The root's current node must not point at a destroyed object.
    c_root* root = c_root::root;
    if (root && root != this) {
        if (root->_current == this)
            root->_current = root;
        if (static_cast<c_obj_ui*>(root->_node_global) == this)
            root->_node_global = nullptr;
    }

    if (header && (header->flags & PARAM_REFERENCED)) {
        header->flags &= ~PARAM_REFERENCED;
        nb_ref_marked--;
    }

    if (!was_retired)
        unlist_from_model();

    _name.clear();
    _filename.clear();
    _name_symbo.clear();

    _params.release();
}

void c_obj_ui::unlist_from_model()
{
    if (_factory)
        _factory->unregister_obj(this);

    const UINT32 slot = _id & OBJ_INDEX_MASK;
    if (obj_table && obj_table[slot] == this) {
        obj_table[slot] = nullptr;
        // The slot's next object is of the next generation.
        if (obj_table_generation)
            obj_table_generation[slot]++;
    }
    _id &= OBJ_ID_DEAD_MASK;
    nb_live--;
}

void c_obj_ui::retire()
{
    if (_retired)
        return;
    _retired = true;
    cut_links();
    param_focus_obj_destroyed(this, _params.data);
    registry_sign_out();
    c_root* root = c_root::root;
    if (root && root != this && root->_current == this)
        root->_current = root;
    if (c_param* header = _params.data; header && (header->flags & PARAM_REFERENCED)) {
        header->flags &= ~PARAM_REFERENCED;
        nb_ref_marked--;
    }
    unlist_from_model();
    // Its rows are gone for scripts too: their references are refused.
    if (c_param* rows = _params.data)
        for (INT32 p = 1; p <= _params.nb; p++)
            if (rows[p].flags & PARAM_REFERENCED)
                remove_param_ref(&rows[p]);
    // What it holds goes with it: its destructor deletes it at the end.
    const std::vector<c_obj_ui*> held = _held;
    for (c_obj_ui* child : held)
        if (child)
            child->retire();
}

// ---------------------------------------------------------------- the step's queue

namespace {

// One structural change waiting for the outermost step's end: a delete
// (obj) or a change of its owner's containers (run/drop over data).
struct step_entry {
    c_obj_ui* obj = nullptr;
    UINT32 owner_id = 0;  // 0: no owner
    void (*run)(void*) = nullptr;
    void (*drop)(void*) = nullptr;
    void* data = nullptr;
};

std::vector<step_entry> step_queue;
// The queued objects not yet destroyed: an owner's destructor may delete one
// before its own turn comes.
std::unordered_set<const c_obj_ui*> step_queued;
bool step_applying = false;
// Rounds of a flush: a destructor that deletes inside a step of its own
// queues again; a chain longer than this is left to the next step's end.
constexpr int STEP_ROUNDS_MAX = 64;

void destroy_now(c_obj_ui* obj)
{
    if (obj->_queued) {
        obj->_queued = false;
        step_queued.erase(obj);
    }
    // The whole object, wherever its c_obj_ui part sits in it.
    void* whole = dynamic_cast<void*>(obj);
    obj->~c_obj_ui();
    ::operator delete(whole);
}

void apply_queue()
{
    if (step_applying)
        return;
    step_applying = true;
    for (int round = 0; round < STEP_ROUNDS_MAX && !step_queue.empty(); round++) {
        std::vector<step_entry> batch;
        batch.swap(step_queue);
        for (step_entry& entry : batch) {
            if (entry.obj) {
                if (step_queued.contains(entry.obj))
                    destroy_now(entry.obj);
                continue;
            }
            if (entry.owner_id == 0 || obj_table_get_id(entry.owner_id) != nullptr)
                entry.run(entry.data);
            entry.drop(entry.data);
        }
    }
    step_applying = false;
}

}  // namespace

void c_obj_ui::operator delete(c_obj_ui* obj, std::destroying_delete_t)
{
    if (obj == nullptr)
        return;
    if (c_obj_step::deferring()) {
        if (!obj->_queued) {
            obj->retire();
            obj->_queued = true;
            step_queued.insert(obj);
            step_queue.push_back(step_entry{obj});
        }
        return;
    }
    destroy_now(obj);
}

bool c_obj_step::deferring()
{
    return depth_ > 0 && obj_table != nullptr && !c_obj_ui::tearing_down && c_obj_ui::detach_on_delete &&
           c_obj_ui::on_tree_thread();
}

void c_obj_step::queue_change(c_obj_ui* owner, void (*run)(void*), void (*drop)(void*), void* data)
{
    step_queue.push_back(step_entry{nullptr, owner ? owner->_id : 0, run, drop, data});
}

void c_obj_step::step_ended()
{
    if (!step_queue.empty() && c_obj_ui::on_tree_thread())
        apply_queue();
}

void c_obj_step::flush()
{
    apply_queue();
}

size_t c_obj_step::pending()
{
    return step_queue.size();
}

// ---------------------------------------------------------------- object model

void c_obj_ui::c_init()
{
    if (c_root::root) {
        ::print_error("%s() Called twice remove second call please", "c_obj_ui::c_init");
        return;
    }
    if (obj_table == nullptr) {
        // Zeroed by the allocator: its 8 MB come from the system as zero
        // pages, which stay unmapped until an object takes a slot there.
        obj_table = static_cast<c_obj_ui**>(mem::calloc(OBJ_TABLE_SIZE, sizeof(c_obj_ui*)));
        obj_table_generation = static_cast<UINT32*>(mem::calloc(OBJ_TABLE_SIZE, sizeof(UINT32)));
    }
    // A model that starts with no object alive numbers its objects from 1.
    if (nb_live == 0)
        nb_created = 0;
    c_root* root = new (std::nothrow) c_root();
    c_root::root = root;
    if (root)
        root->set_name_ui("Quorvel_ROOT");
    // The focus history of the parameter list, empty with the new model.
    static c_fifo focus_history;
    focus_history.entries.clear();
    focus_history.cur = 0;
    c_fifo::set_instance(&focus_history);
}

void c_obj_ui::class_dealloc(bool begin)
{
    if (begin) {
        c_obj_step::flush();
        ::print_debug("%s() Delete obj left in global list Begin", "c_obj_ui::class_dealloc");
        detach_on_delete = false;
        return;
    }
    c_root* root = c_root::root;
    if (root)
        delete root;
    c_root::root = nullptr;
    // The histories' entries named objects of the model that is gone.
    c_fifo::clear_every();
    if (obj_table)
        mem::free(obj_table, "MALLOC");
    obj_table = nullptr;
    if (obj_table_generation)
        mem::free(obj_table_generation, "MALLOC");
    obj_table_generation = nullptr;
    // The model may start again: a new root is not a second root, and
    // objects detach again.
    c_root::constructed = false;
    detach_on_delete = true;
}

// ---------------------------------------------------------------- tree

void c_obj_ui::detach_from_root()
{
    // A retired parent is still there (until its step ends), its branch too.
    if (!_root->_retired && !obj_id_is_live(_root->_id)) {
        ::print_error("%s() we skip _root->remove_branch() because current root is not valid", "c_obj_ui::set_root");
        return;
    }
    _root->remove_branch(this);
}

void c_obj_ui::set_root(c_obj_ui* parent)
{
    if (parent == _root)
        return;
    if (_root)
        detach_from_root();
    _root = parent;
    if (parent)
        parent->add_branch(this);
}

void c_obj_ui::set_root_only(c_obj_ui* parent)
{
    if (_root)
        detach_from_root();
    _root = parent;
}

bool c_obj_ui::move_unless_held(c_obj_ui* obj, c_obj_ui* parent, C_PCHAR function_name)
{
    if (obj == nullptr)
        return false;
    if (parent != obj->_root && obj->is_held_by_other(parent)) {
        const std::string object_info = obj->make_info_str();
        std::string target = "nothing";
        if (parent) {
            target = parent->get_label();
            target += ' ';
            target += parent->make_info_str();
        }
        ::print_error("%s() can't move %s %s under %s: %s %s holds it and deletes it",
                      function_name ? function_name : "", obj->get_label(), object_info.c_str(), target.c_str(),
                      obj->_holder->get_label(), obj->_holder->make_info_str());
        return false;
    }
    // Inside a step the object stays where it is till the step ends; a move
    // to or of an object gone by then is dropped.
    if (c_obj_step::deferring() && parent != obj->_root) {
        const UINT32 parent_id = parent ? parent->_id : 0;
        c_obj_step::defer(obj, [obj_id = obj->_id, parent_id] {
            c_obj_ui* moved = obj_table_get_id(obj_id);
            c_obj_ui* to = parent_id ? obj_table_get_id(parent_id) : nullptr;
            if (moved && (parent_id == 0 || to) && !moved->is_held_by_other(to))
                moved->set_root(to);
        });
        return true;
    }
    obj->set_root(parent);
    return true;
}

void c_obj_ui::place_under(c_obj_ui* parent)
{
    if (parent)
        parent->hold(this);
    c_root* root = c_root::root;
    c_obj_ui* current = root ? root->_current : nullptr;
    if (_root != current || _root == parent)
        return;
    if (_root)
        detach_from_root();
    _root = parent;
    if (parent)
        parent->add_branch(this);
}

void c_branch::add(c_obj_ui* child)
{
    places_[child] = children_.size();
    children_.push_back(child);
    child_state_.push_back(1);
}

bool c_branch::remove(const c_obj_ui* child)
{
    if (child == nullptr)
        return false;  // a hole is no child
    // The place kept for the child, unless the lists were reordered since;
    // else looked for from both ends at once.
    const size_t count = children_.size();
    size_t position = count;
    if (const auto kept = places_.find(child); kept != places_.end()) {
        if (kept->second < count && children_[kept->second] == child)
            position = kept->second;
        places_.erase(kept);
    }
    if (position == count) {
        for (size_t front = 0, back = count; front < back; front++) {
            if (children_[front] == child) {
                position = front;
                break;
            }
            if (children_[--back] == child) {
                position = back;
                break;
            }
        }
        if (position == count)
            return false;
    }
    children_[position] = nullptr;
    holes_++;
    // The last ones go at once, so that a branch emptied from its end
    // (the last made first) keeps no holes.
    while (holes_ > 0 && !children_.empty() && children_.back() == nullptr) {
        children_.pop_back();
        if (child_state_.size() > children_.size())
            child_state_.pop_back();
        holes_--;
    }
    return true;
}

void c_branch::close_holes() const
{
    if (holes_ == 0)
        return;
    // Only the children after a hole move; the places of those taken out
    // went with them (a place is checked before use in any case).
    size_t kept = 0;
    for (size_t i = 0; i < children_.size(); i++) {
        c_obj_ui* child = children_[i];
        if (child == nullptr)
            continue;
        if (kept != i) {
            children_[kept] = child;
            if (i < child_state_.size() && kept < child_state_.size())
                child_state_[kept] = child_state_[i];
            places_[child] = kept;
        }
        kept++;
    }
    children_.resize(kept);
    if (child_state_.size() > kept)
        child_state_.resize(kept);
    holes_ = 0;
}

INT32 c_obj_ui::add_branch(c_obj_ui* child)
{
    if (_branch == nullptr) {
        _branch = new (std::nothrow) c_branch;
        if (_branch == nullptr) {
            box_error("Can't allocate branch table in c_obj_ui");
            return -1;
        }
    }
    _branch->add(child);
    return 0;
}

c_obj_ui* c_obj_ui::remove_branch(c_obj_ui* child)
{
    if (_branch == nullptr || _branch->size() == 0) {
        box_error("Can't remove branch because empty branch table in c_obj_ui");
        return nullptr;
    }
    if (child == nullptr || !_branch->remove(child)) {
        ::print_error("can't remove non found element");
        return nullptr;
    }
    return child;
}

c_obj_ui* c_obj_ui::get_branch(INT32 i) const
{
    if (_branch == nullptr || i < 0 || i >= static_cast<INT32>(_branch->size()))
        return nullptr;
    return _branch->children()[static_cast<size_t>(i)];
}

INT32 c_obj_ui::count_active_branches() const
{
    if (_branch == nullptr)
        return 0;
    INT32 n = 0;
    for (c_obj_ui* child : _branch->children())
        if (child && child->_active)
            n++;
    return n;
}

void c_obj_ui::obj_new_failed()
{
    ::print_error("%s() can't allocate object", "c_obj_ui::obj_new");
}

c_obj_ui* c_obj_ui::obj_get(c_obj_ui* parent, c_obj_ui** slot, c_factory_base* factory)
{
    if (slot == nullptr) {
        print_null_pointer("c_obj_ui::obj_get");
        return nullptr;
    }
    if (*slot == nullptr) {
        c_obj_ui* obj = factory ? factory->create_obj() : nullptr;
        if (obj == nullptr) {
            ::print_error("%s() can't allocate object", "c_obj_ui::obj_get");
            return nullptr;
        }
        *slot = obj;
        obj->place_under(parent);
    }
    return *slot;
}

// ---------------------------------------------------------------- owners

void c_obj_ui::hold(c_obj_ui* child)
{
    if (child == nullptr || child == this || child->_holder == this)
        return;
    if (child->_holder)
        child->_holder->release_held(child);
    child->_holder = this;
    _held.push_back(child);
}

void c_obj_ui::release_held(c_obj_ui* child)
{
    if (child == nullptr || child->_holder != this)
        return;
    child->_holder = nullptr;
    auto found = std::find(_held.begin(), _held.end(), child);
    if (found != _held.end())
        _held.erase(found);
}

bool c_obj_ui::delete_unless_held(c_obj_ui* obj, C_PCHAR function_name)
{
    if (obj == nullptr)
        return false;
    if (!on_tree_thread()) {
        const std::string object_info = obj->make_info_str();
        const std::string what = std::string(obj->get_label()) + " " + object_info;
        refuse_off_tree_thread(function_name, "delete", what.c_str());
        return false;
    }
    if (const c_obj_ui* holder = obj->_holder) {
        const std::string object_info = obj->make_info_str();
        ::print_error("%s() can't delete %s %s: %s %s holds it and deletes it", function_name ? function_name : "",
                      obj->get_label(), object_info.c_str(), holder->get_label(), holder->make_info_str());
        return false;
    }
    delete obj;
    return true;
}

// ---------------------------------------------------------------- the tree's thread

namespace {

// The tree's thread; a default id while none is set.
std::atomic<std::thread::id> tree_thread{};

}  // namespace

void c_obj_ui::tree_thread_set(bool on)
{
    tree_thread.store(on ? std::this_thread::get_id() : std::thread::id{});
}

bool c_obj_ui::on_tree_thread()
{
    const std::thread::id tree = tree_thread.load();
    return tree == std::thread::id{} || tree == std::this_thread::get_id();
}

bool c_obj_ui::refuse_off_tree_thread(C_PCHAR function_name, C_PCHAR action, C_PCHAR what)
{
    if (on_tree_thread())
        return false;
    ::print_error("%s() can't %s %s off the view thread: objects are made and deleted there only",
                  function_name ? function_name : "", action ? action : "", what ? what : "");
    return true;
}

// ---------------------------------------------------------------- connections

namespace {

// Appends a connection to one of the two lists of the header's extra block,
// creating the block and the list when missing.
void connex_list_append(c_obj_ui* obj, std::vector<c_connex*>* c_param_more::*list, c_connex* connex,
                        C_PCHAR function_name)
{
    c_param* header = obj->_params.data;
    if (header == nullptr) {
        ::print_error("%s() obj_ui have no header, this should not happen.", function_name);
        return;
    }
    c_param_more* more = header->get_more();
    if (more == nullptr)
        return;
    if (more->*list == nullptr)
        more->*list = new (std::nothrow) std::vector<c_connex*>;
    if (more->*list)
        (more->*list)->push_back(connex);
}

}  // namespace

void c_obj_ui::add_in(c_connex* connex)
{
    connex_list_append(this, &c_param_more::ins, connex, "c_obj_ui::add_in");
}

void c_obj_ui::add_out(c_connex* connex)
{
    connex_list_append(this, &c_param_more::outs, connex, "c_obj_ui::add_out");
}

void c_obj_ui::remove_in(c_connex* connex)
{
    c_param* header = _params.data;
    if (header == nullptr || header->more == nullptr || !remove_first(header->more->ins, connex))
        ::print_error("can't remove non found element");
}

void c_obj_ui::remove_out(c_connex* connex)
{
    c_param* header = _params.data;
    if (header == nullptr || header->more == nullptr || !remove_first(header->more->outs, connex))
        ::print_error("can't remove non found element");
}

INT32 c_obj_ui::unplug_all_ins()
{
    c_param* header = _params.data;
    if (header && header->more)
        release_connex_backward(header->more->ins);
    return 0;
}

INT32 c_obj_ui::unplug_all_outs()
{
    c_param* header = _params.data;
    if (header && header->more)
        release_connex_backward(header->more->outs);
    return 0;
}

// ---------------------------------------------------------------- names

C_PCHAR c_obj_ui::get_class_label() const
{
    return _factory ? _factory->label.c_str() : "";
}

C_PCHAR c_obj_ui::get_class_name() const
{
    return _factory ? _factory->class_name.c_str() : "";
}

C_PCHAR c_obj_ui::get_label() const
{
    if (_name_ui)
        return _name_ui->c_str();
    return get_class_label();
}

void c_obj_ui::init_name_with(C_PCHAR base)
{
    init_name_with(base, _factory ? _factory->nb_obj_created : 0);
}

void c_obj_ui::init_name_with(C_PCHAR base, INT32 number)
{
    if (_name_ui && _name_ui->len > 0)
        ::print_error("%s(%256s,%d) non NULL obj_name at init", "c_obj_ui::init_name_with", base ? base : "",
                      number);
    init_name_with_no_check(base, number);
}

void c_obj_ui::init_name_with_no_check(C_PCHAR base, INT32 number)
{
    if (_name_ui == nullptr) {
        _name_ui = new (std::nothrow) o_str;
        if (_name_ui == nullptr)
            return;
    }
    _name_ui->set(base);
    _name_ui->add("_");
    _name_ui->add_int(number);
}

void c_obj_ui::set_name_ui(C_PCHAR text)
{
    if (_name_ui == nullptr) {
        _name_ui = new (std::nothrow) o_str(text);
        return;
    }
    const char* value = text ? text : "";
    if (std::strlen(value) == static_cast<size_t>(_name_ui->len) && std::strcmp(value, _name_ui->c_str()) == 0) {
        ::print_error("Now Wux you can decide what should happen here");
        return;
    }
    _name_ui->set(value);
}

void c_obj_ui::add_to_name(C_PCHAR text)
{
    if (_name_ui == nullptr) {
        _name_ui = new (std::nothrow) o_str(get_class_label());
        if (_name_ui == nullptr)
            return;
    }
    _name_ui->add(text);
}

C_PCHAR c_obj_ui::make_info_str() const
{
    info_text.clear();
    info_text.push_back('(');
    info_text += std::to_string(_id & OBJ_INDEX_MASK);
    info_text += ")";
    if (_filename.len > 0) {
        info_text += ", filename ";
        info_text += _filename.c_str();
    } else if (_file_location) {
        info_text += ", dir ";
        info_text += _file_location->dir.c_str();
        info_text += ", file ";
        info_text += _file_location->name.c_str();
    }
    return info_text.c_str();
}

void c_obj_ui::print_object_line(int level) const
{
    C_PCHAR info = make_info_str();
    switch (level) {
    case 0:
        ::print_ui("in object %s,", info);
        break;
    case 1:
        ::print_debug("in object %s,", info);
        break;
    default:
        ::print_error("in object %s,", info);
        break;
    }
}

void c_obj_ui::print_object_message(int level, C_PCHAR format, va_list args) const
{
    print_guard guard;
    if (format == nullptr) {
        print_object_line(level);
        return;
    }
    char text[PRINT_BUFFER_SIZE];
    std::vsnprintf(text, sizeof text, format, args);
    // One line to the repeat rule: the message, then its object. Two
    // objects saying the same message are each said; the same object
    // saying it again frame after frame is counted: "<message> (repeated N
    // times) in object <info>".
    C_PCHAR prefix = level == 0 ? print_ui_prefix() : level == 1 ? print_debug_prefix() : print_error_prefix();
    std::string unit = prefix;
    unit += text;
    unit += PRINT_UNIT_SEPARATOR;
    unit += " in object ";
    unit += make_info_str();
    if (!print_repeats_admit(unit.c_str(), level == 2 ? console_color_red : console_color_cyan))
        return;
    print_unheld admitted;
    print_object_line(level);
    switch (level) {
    case 0:
        ::print_ui("%s", text);
        break;
    case 1:
        ::print_debug("%s", text);
        break;
    default:
        ::print_error("%s", text);
        break;
    }
}

void c_obj_ui::print_info_ui() const
{
    print_object_line(0);
}

void c_obj_ui::print_info_debug() const
{
    print_object_line(1);
}

void c_obj_ui::print_info_error() const
{
    print_object_line(2);
}

void c_obj_ui::not_implemented(C_PCHAR method)
{
    print_error("method %s() not implemented", method ? method : "");
}

void c_obj_ui::set_cell(const FLOAT32 pos[3], FLOAT32 size, INT32 frame)
{
    if (pos) {
        _cell.pos[0] = pos[0];
        _cell.pos[1] = pos[1];
        _cell.pos[2] = pos[2];
    }
    _cell.size = size;
    _cell.frame = frame;
}

bool c_obj_ui::confirm_forget(C_PCHAR name, INT32 index)
{
    c_obj_ui* sub = get_sub_obj(index);
    o_str* text = fname_stack_push_empty();
    bool confirmed = false;
    if (text) {
        if (sub) {
            text->set(get_label());
            text->add("\n");
            text->add(sub->get_label());
            text->add("\nForget/delete this ");
            text->add(sub->get_class_name());
            text->add(" ?");
            const int answer =
                box_with_flags(nullptr, text->c_str(), "Confirmation",
                               BOX_OK_CANCEL | BOX_ICON_WARNING | BOX_TOPMOST | BOX_SETFOREGROUND, BOX_RESULT_CANCEL);
            confirmed = answer == BOX_RESULT_OK;
        } else {
            text->set(get_class_name());
            text->add("\n sub obj  ");
            text->add(name);
            text->add(" ");
            text->add_int(index);
            text->add(" don't exist\nso we can't forget it");
            print_error_box_titled(get_label(), "%s", text->c_str());
        }
    }
    fname_stack_pop();
    return confirmed;
}

void c_obj_ui::set_active(c_obj_ui* obj, bool value)
{
    if (obj == nullptr) {
        ::print_error("c_obj_ui::set_active() on Null obj_ui");
        return;
    }
    obj->set_active(value);
}

void c_obj_ui::set_searchable_by_filename(bool flag)
{
    searchable_by_filename = flag;
}

bool c_obj_ui::is_searchable_by_filename()
{
    return searchable_by_filename;
}

c_file_location* c_obj_ui::get_file_location(c_obj_ui* obj)
{
    if (obj == nullptr) {
        debug_break("%s", "");
        return nullptr;
    }
    if (obj->_file_location == nullptr)
        obj->_file_location = new (std::nothrow) c_file_location;
    return obj->_file_location;
}

// ---------------------------------------------------------------- virtual operations

c_obj_ui* c_obj_ui::get_sub_obj(INT32)
{
    return nullptr;
}

C_PCHAR c_obj_ui::get_file_ext()
{
    return _factory ? _factory->short_name.c_str() : "";
}

void c_obj_ui::set_active(bool value)
{
    const UINT8 flag = value ? 1 : 0;
    if (flag == _active)
        return;
    _active = flag;
    if (!switch_print_silent)
        print_switch_bool(get_label(), flag);
}

void c_obj_ui::reserved_a() {}

void c_obj_ui::print(C_PCHAR format, ...)
{
    std::string prefix = "# ";
    prefix += get_class_label();
    prefix += " ";
    va_list args;
    va_start(args, format);
    print_line_prefixed_v(prefix.c_str(), format, args);
    va_end(args);
}

void c_obj_ui::print_debug(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_object_message(1, format, args);
    va_end(args);
}

void c_obj_ui::print_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_object_message(2, format, args);
    va_end(args);
}

void c_obj_ui::print_ui(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_object_message(0, format, args);
    va_end(args);
}

void c_obj_ui::box_error(C_PCHAR format, ...)
{
    print_object_line(2);
    if (format == nullptr)
        return;
    std::string title = get_label();
    va_list args;
    va_start(args, format);
    print_error_box_v(title.c_str(), format, args);
    va_end(args);
}

UINT32 c_obj_ui::get_version()
{
    return 0;
}

void c_obj_ui::update() {}

void c_obj_ui::draw() {}

void c_obj_ui::reset() {}

void c_obj_ui::update_then_draw()
{
    update();
    draw();
}

void c_obj_ui::update_proxy()
{
    update();
}

bool c_obj_ui::update_then_draw_by_lua()
{
    const c_obj_script_depth depth(this);
    if (!depth.entered()) {
        char text[256];
        if (depth.budget_spent())
            std::snprintf(text, sizeof text, "%s nested draws of the frame are spent",
                          get_class_name() ? get_class_name() : "");
        else if (_script_depth_max == 1)
            std::snprintf(text, sizeof text, "%s %s runs its own update or draw: refused", get_label(), make_info_str());
        else
            std::snprintf(text, sizeof text, "%s recursion max allowed is %u", get_class_name() ? get_class_name() : "",
                          static_cast<unsigned>(_script_depth_max));
        lua_ref_error_set(text);
        return false;
    }
    update_then_draw();
    return true;
}

bool c_obj_ui::has_preview()
{
    return false;
}

void c_obj_ui::draw_preview() {}

void c_obj_ui::reserved_b() {}

void c_obj_ui::param_init_done() {}

void c_obj_ui::param_bind() {}

void c_obj_ui::param_attach() {}

void c_obj_ui::param_update_flags() {}

bool c_obj_ui::param_action(c_param*, INT32)
{
    return false;
}

o_str* c_obj_ui::get_description()
{
    return nullptr;
}

bool c_obj_ui::do_command(C_PCHAR)
{
    ::print_debug("%s() unimplemented for class %s", "c_obj_ui::do_command", get_class_name());
    return false;
}

bool c_obj_ui::enum_command(o_str*)
{
    ::print_debug("%s() unimplemented for class %s", "c_obj_ui::enum_command", get_class_name());
    return false;
}

void c_obj_ui::become_ui() {}

void c_obj_ui::release_texture(c_obj_ui*, INT32) {}

cell_glyph cell_glyph_select(const cell_draw_shape* shape, FLOAT32 size)
{
    cell_glyph glyph = {cell_glyph::None, 0, 0, size};
    if (shape == nullptr)
        return glyph;
    switch (shape->mode) {
    case 0:
        glyph.kind = cell_glyph::Line_loop;
        glyph.count = 6;
        break;
    case 1:
        glyph.kind = cell_glyph::Line_loop;
        glyph.count = shape->point_count;
        break;
    case 2:
        glyph.kind = cell_glyph::Polygon;
        glyph.count = shape->point_count;
        break;
    case 3:
        glyph.kind = cell_glyph::Sphere;
        glyph.count = shape->point_count;
        glyph.second_count = shape->second_count;
        break;
    default:
        break;
    }
    return glyph;
}

void (*cell_glyph_draw)(const cell_glyph& glyph) = nullptr;

void c_obj_ui::draw_cell(FLOAT32 size)
{
    // The glyph is drawn by the drawing layer's circle and sphere functions.
    const cell_glyph glyph = cell_glyph_select(cell_draw_shape_current, size);
    if (glyph.kind != cell_glyph::None && cell_glyph_draw)
        cell_glyph_draw(glyph);
}

INT32 c_obj_ui::load_do_before(C_PCHAR)
{
    return 0;
}

INT32 c_obj_ui::load_do_after(C_PCHAR)
{
    return 0;
}

INT32 c_obj_ui::save_do_before(C_PCHAR)
{
    return 0;
}

INT32 c_obj_ui::save_do_after(C_PCHAR)
{
    return 0;
}

bool c_obj_ui::save_when_empty()
{
    return false;
}

INT32 c_obj_ui::load_data_from_filename(C_PCHAR)
{
    print_error("method %s() not implemented", "c_obj_ui::load_data_from_filename");
    return ERR_TYPE_UNUSED;
}

INT32 c_obj_ui::load_data_from_filename(C_PCHAR fname, INT32)
{
    return load_data_from_filename(fname);
}

void c_obj_ui::osc_process_message(const osc_message_view* message)
{
    if (message && osc_message_trace)
        osc_message_trace(*message);
    print_error("%s() this object don't deal with OSC.", "c_obj_ui::osc_process_message");
}
