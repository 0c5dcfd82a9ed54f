// The deformer node (def_node.h): its table (the fixed rows naming their
// storage, the deformer rows bound to the branch's enable entries), the
// kept list, the chain over one range, the split over workers, the shared
// scratch block, the list operations and the field. The tree side runs on
// the view thread; the chain runs on the caller's thread and on workers.
#include "bdd/deformer/def_node.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/mem.h"
#include "base/parallel.h"
#include "base/print.h"
#include "base/spy.h"
#include "draw/points.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_file.h"

c_def_node* c_def_node::cur = nullptr;
c_def_node* c_def_node::prev = nullptr;
c_def_node* c_def_node::ui = nullptr;
bool c_def_node::on = false;
FLOAT32* c_def_node::scratch_block = nullptr;
INT32 c_def_node::scratch_capacity = 0;
FLOAT32* c_def_node::src_copy = nullptr;
c_def_node* deform_field = nullptr;

// The enable rows show the low byte of the branch's 32-bit entries.
static_assert(std::endian::native == std::endian::little, "a switch row reads the entry's first byte");

namespace {

constexpr UINT32 COLOR_APPLY = 0xff00ffff;
constexpr INT32 SPLIT_MIN = 256;

// The nodes alive (view thread), so that a deformer that goes leaves every
// kept list.
std::vector<c_def_node*> live_nodes;

// Each row: storage, type, name, default, inactive, min, max. The node
// starts active, chaining its deformers, allowed to split.
// The rows of every list (the object's own), then those the node adds.
#define NODE_HEAD_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 0, 1, 0, 1) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0)
#define NODE_EXTRA_ROWS(ROW) \
    ROW(&src_fixed, param_type::Bool, "src_fixed", 1, 0, 0, 1) \
    ROW(&parallel, param_type::Bool, "parallel", 0, 1, 0, 1)
#define NODE_DEF(storage, ...) c_param_def(__VA_ARGS__),
#define NODE_VALUE(storage, ...) storage,

constexpr INT32 HEAD_ROW_NB = 2;

// The fixed rows (the head, then the node's own from
// extra_param_describe), then one row per deformer, each starting on;
// param_attach binds them to the deformers' enable entries. Their names
// come from the factory's parameter prefix. False, with the table left
// empty, when it can not be allocated.
bool node_table(const c_def_node& node, std::vector<c_param_def>& d)
{
    try {
        d.reserve(static_cast<size_t>(c_def_node::PARAM_NB));
        d = {NODE_HEAD_ROWS(NODE_DEF)};
        d.resize(static_cast<size_t>(HEAD_ROW_NB + node.extra_param_count()),
                 c_param_def(param_type::Bool, "", 0.f, 0.f, 0.f, 0.f));
        node.extra_param_describe(d.data() + HEAD_ROW_NB);
        C_PCHAR hook = c_def_node::get_factory()->get_property("param_hook");
        const std::string prefix = hook && hook[0] ? hook : "def";
        for (INT32 i = 0; i < c_def_node::CHILD_ROW_NB; i++) {
            char name[48];
            std::snprintf(name, sizeof name, "%s_%02d", prefix.c_str(), i);
            d.emplace_back(param_type::Bool, name, 0.f, 1.f, 0.f, 1.f);
        }
        return true;
    } catch (const std::bad_alloc&) {
        std::vector<c_param_def>().swap(d);
        return false;
    }
}

// The name a deformer row shows while no deformer is bound to it: the one
// of its description in the factory.
C_PCHAR unbound_row_name(const c_factory_base* factory, INT32 row)
{
    if (factory == nullptr || row < 0 || static_cast<size_t>(row) >= factory->param_data.size() ||
        factory->param_data[static_cast<size_t>(row)] == nullptr)
        return "";
    return factory->param_data[static_cast<size_t>(row)]->name.c_str();
}

// A class name without its control characters.
std::string shown_name(C_PCHAR text)
{
    std::string out;
    for (const char* c = text; c && *c; ++c)
        if (static_cast<unsigned char>(*c) >= 32)
            out += *c;
    return out;
}

INT32 logical_processors()
{
    return g_cpu ? static_cast<INT32>(g_cpu->internal.logical_processors) : 1;
}

}  // namespace

// ---------------------------------------------------------------- factory, life

c_factory_base* c_def_node::get_factory()
{
    static c_factory_base_abstract list_factory("node_list_ui<deformer>", c_deformer::get_factory(), "Node List",
                                                nullptr, nullptr);
    static c_factory<c_def_node> factory("def_node", &list_factory, "Deformer Node", "dfl", "param_hook=\"def\";");
    return &factory;
}

c_def_node::c_def_node(c_factory_base* factory) : c_deformer(factory)
{
    live_nodes.push_back(this);
    init_name_with("def_node");
    // The first node alive hands the factory its descriptions in a
    // temporary table (so does one after a first that could not); the others
    // use the factory's copies.
    if (live_nodes.size() == 1 || _factory == nullptr || _factory->param_data.size() < static_cast<size_t>(PARAM_NB)) {
        std::vector<c_param_def> table;
        if (!node_table(*this, table)) {
            ::print_error("Can't allocate params in c_node_list_ui");
            return;
        }
        param_init_with(table.data(), static_cast<INT32>(table.size()));
    } else {
        param_init_with(nullptr, PARAM_NB);
    }
    param_attach();
}

c_def_node::~c_def_node()
{
    if (cur == this)
        cur = nullptr;
    if (prev == this)
        prev = nullptr;
    if (ui == this)
        ui = nullptr;
    if (deform_field == this)
        deform_field = nullptr;
    // In the teardown the children are freed by it (while detaching is off
    // some may be gone already): the node leaves them.
    if (detach_on_delete && !tearing_down)
        delete_deformers();
    active_list.clear();
    live_nodes.erase(std::remove(live_nodes.begin(), live_nodes.end(), this), live_nodes.end());
    if (live_nodes.empty()) {
        mem::free_aligned(scratch_block, "c_def_node::~c_def_node");
        scratch_block = nullptr;
        src_copy = nullptr;
        scratch_capacity = 0;
    }
}

void def_node_plug()
{
    param_list_child_counter = [](c_obj_ui* parent) -> INT32* {
        auto* node = dynamic_cast<c_def_node*>(parent);
        return node ? &node->index_cur : nullptr;
    };
}

void c_def_node::forget_deformer(const c_deformer* deformer)
{
    for (c_def_node* node : live_nodes) {
        if (node == deformer)
            continue;
        std::vector<c_deformer*>& kept = node->active_list;
        const auto end = std::remove(kept.begin(), kept.end(), deformer);
        if (end == kept.end())
            continue;
        kept.erase(end, kept.end());
        if (kept.empty())
            node->ready = false;
    }
}

// ---------------------------------------------------------------- rows

void c_def_node::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {NODE_HEAD_ROWS(NODE_VALUE)};
    static_assert(sizeof values / sizeof values[0] == HEAD_ROW_NB, "one row per head parameter");
    for (INT32 i = 0; i < HEAD_ROW_NB; i++)
        _params.get_param(i)->value = values[i];
    INT32 next = HEAD_ROW_NB;
    extra_param_bind(next);
}

INT32 c_def_node::extra_param_count() const
{
    return EXTRA_ROW_NB;
}

void c_def_node::extra_param_bind(INT32& next)
{
    void* const values[] = {NODE_EXTRA_ROWS(NODE_VALUE)};
    static_assert(sizeof values / sizeof values[0] == EXTRA_ROW_NB, "one row per extra parameter");
    for (void* value : values) {
        if (_params.data && next >= 0 && next < _params.nb)
            _params.get_param(next)->value = value;
        next++;
    }
}

c_param_def* c_def_node::extra_param_describe(c_param_def* out) const
{
    const c_param_def rows[] = {NODE_EXTRA_ROWS(NODE_DEF)};
    static_assert(sizeof rows / sizeof rows[0] == EXTRA_ROW_NB, "one row per extra parameter");
    for (const c_param_def& row : rows)
        *out++ = row;
    return out;
}

UINT32* c_def_node::enable_entry(INT32 i) const
{
    if (_branch == nullptr || i < 0 || i >= static_cast<INT32>(_branch->child_state().size()))
        return nullptr;
    return &_branch->child_state()[static_cast<size_t>(i)];
}

const param_site_kind c_def_node::enable_site = {"def_node enable", [](c_obj_ui* holder, intptr_t key) -> void* {
                                                      // The child while it lives, then its place by
                                                      // address (the branch is not read through).
                                                      const c_obj_ui* d = obj_table_get_id(static_cast<UINT32>(key));
                                                      if (d == nullptr)
                                                          return nullptr;
                                                      auto* node = static_cast<c_def_node*>(holder);
                                                      const INT32 n = node->deformer_count();
                                                      for (INT32 i = 0; i < n; i++)
                                                          if (node->get_deformer(i) == d)
                                                              return node->enable_entry(i);
                                                      return nullptr;
                                                  }};

void c_def_node::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    param_bind();
    const INT32 n = deformer_count();
    const INT32 bound = n < CHILD_ROW_NB ? n : CHILD_ROW_NB;
    for (INT32 i = 0; i < CHILD_ROW_NB; i++) {
        c_param* p = _params.get_param(FIXED_ROW_NB + i);
        if (i < bound) {
            c_obj_ui* d = get_deformer(i);
            if (d)
                p->bind_site(this, &enable_site, static_cast<intptr_t>(d->_id));
            else
                p->bind_site(nullptr, nullptr, 0);
            p->set_name(shown_name(d ? d->get_class_name() : "").c_str());
            p->attach_obj(d);
        } else {
            p->bind_site(nullptr, nullptr, 0);
            p->set_name(unbound_row_name(_factory, FIXED_ROW_NB + i));
            p->attach_obj(nullptr);
        }
    }
    _params.set_param_nb(FIXED_ROW_NB + bound);
}

INT32 c_def_node::save_to_this_file(C_PCHAR fname)
{
    // The deformers' files are named by their places now: the names they
    // were read under leave the registry first, so that a deformer moved to
    // another place does not hold the name the next one takes.
    for (INT32 i = 0; i < deformer_count(); i++)
        if (c_obj_ui* d = get_deformer(i))
            d->set_fname(nullptr);
    c_param::builder_push(this);
    c_obj_ui::save_to_this_file(fname);
    c_param::builder_pop();
    return 0;
}

INT32 c_def_node::load_from_existing_file(C_PCHAR fname)
{
    c_param::builder_push(this);
    c_obj_ui::load_from_existing_file(fname);
    c_param::builder_pop();
    param_attach();
    return 0;
}

// ---------------------------------------------------------------- update

void c_def_node::update()
{
    if (!_active) {
        ready = false;
    } else {
        active_list.clear();
        const INT32 n = deformer_count();
        for (INT32 i = 0; i < n; i++) {
            const UINT32* enabled = enable_entry(i);
            c_deformer* d = dynamic_cast<c_deformer*>(get_deformer(i));
            if (d == nullptr || enabled == nullptr || (*enabled & 0xFF) == 0 || !d->_active)
                continue;
            d->update();
            if (d->ready)
                active_list.push_back(d);
        }
        ready = !active_list.empty();
    }
    prev = cur;
    cur = this;
}

// ---------------------------------------------------------------- apply

std::vector<c_def_node::chunk> c_def_node::split_plan(INT32 count, INT32 logical_nb)
{
    std::vector<chunk> plan;
    if (count <= 0)
        return plan;
    INT32 k = logical_nb / 2;
    if (k < 1)
        k = 1;
    if (k > count)
        k = count;
    const INT32 c = count / k;
    for (INT32 j = 0; j < k; j++)
        plan.push_back({j * c, j == k - 1 ? count - c * (k - 1) : c});
    return plan;
}

bool c_def_node::splits(INT32 count) const
{
    if (count < SPLIT_MIN || !parallel || !use_parallel)
        return false;
    for (const c_deformer* d : active_list)
        if (!d->splittable())
            return false;
    return true;
}

bool c_def_node::ensure_scratch(INT32 count)
{
    if (scratch_capacity >= count && scratch_block)
        return true;
    const UINT64 bytes = static_cast<UINT64>(count) * 36;
    void* block = mem::realloc_aligned(scratch_block, bytes, 0, "REALLOC_ALIGNED");
    if (block == nullptr) {
        print_error("deformer Can't allocate %d Bytes", static_cast<INT32>(bytes));
        // The old block, when the memory layer kept it, stays for smaller calls.
        scratch_capacity = 0;
        src_copy = nullptr;
        return false;
    }
    scratch_block = static_cast<FLOAT32*>(block);
    scratch_capacity = count;
    src_copy = scratch_block + static_cast<size_t>(count) * 3;
    return true;
}

void c_def_node::run_chain(FLOAT32* dst, const FLOAT32* src, FLOAT32* scratch, INT32 count)
{
    if (active_list.empty() || count <= 0)
        return;
    active_list[0]->apply(src, dst, count);
    const size_t n = static_cast<size_t>(count) * 3;
    for (size_t i = 1; i < active_list.size(); i++) {
        if (!src_fixed) {
            active_list[i]->apply(dst, dst, count);
            continue;
        }
        // The scratch starts as the source, so that a kind that blends into
        // its destination blends into the unmoved point, not into what an
        // earlier call left there.
        std::memcpy(scratch, src, n * sizeof(FLOAT32));
        active_list[i]->apply(src, scratch, count);
        for (size_t k = 0; k < n; k++)
            dst[k] += scratch[k] - src[k];
    }
}

void c_def_node::apply(c_def_node* node, FLOAT32* dst, const FLOAT32* src, INT32 count)
{
    if (node == nullptr || !node->ready || dst == nullptr || src == nullptr || count <= 0)
        return;
    FLOAT32* scratch = nullptr;
    if (node->src_fixed) {
        if (!node->ensure_scratch(count))
            return;
        scratch = scratch_block;
    }
    PUSH_RANGE_DIRECT("apply", COLOR_APPLY);
    if (!node->splits(count)) {
        node->run_chain(dst, src, scratch, count);
    } else {
        for (c_deformer* d : node->active_list)
            d->before_split();
        const std::vector<chunk> plan = split_plan(count, logical_processors());
        auto run = [&](size_t j) {
            const size_t at = static_cast<size_t>(plan[j].first) * 3;
            node->run_chain(dst + at, src + at, scratch ? scratch + at : nullptr, plan[j].count);
        };
        if (plan.size() == 1) {
            run(0);
        } else {
            try {
                tbb::parallel_for(size_t(0), plan.size(), run);
            } catch (...) {
                // No worker could be had: the chunks that did not run keep
                // what their points held.
                ::print_error("%s() the parallel loop failed", "c_def_node::apply");
            }
        }
    }
    POP_RANGE_DIRECT();
}

void c_def_node::apply_dst(c_def_node* node, FLOAT32* points, INT32 count)
{
    if (node == nullptr || !node->ready || points == nullptr || count <= 0)
        return;
    PUSH_RANGE_DIRECT("apply dst", COLOR_APPLY);
    if (node->src_fixed) {
        if (node->ensure_scratch(count)) {
            mem::memcpy(src_copy, points, static_cast<UINT64>(count) * 12);
            apply(node, points, src_copy, count);
        }
    } else {
        for (c_deformer* d : node->active_list)
            d->apply(points, points, count);
    }
    POP_RANGE_DIRECT();
}

void c_def_node::get_field(c_def_node* node, FLOAT32* field, const FLOAT32* src, INT32 count)
{
    if (node == nullptr || !node->ready || field == nullptr || src == nullptr || count <= 0)
        return;
    PUSH_RANGE_DIRECT("get_field", COLOR_APPLY);
    if (node->src_fixed) {
        apply(node, field, src, count);
    } else {
        mem::memcpy(field, src, static_cast<UINT64>(count) * 12);
        apply_dst(node, field, count);
    }
    const size_t n = static_cast<size_t>(count) * 3;
    for (size_t k = 0; k < n; k++)
        field[k] -= src[k];
    POP_RANGE_DIRECT();
}

// ---------------------------------------------------------------- list

void c_def_node::set_index_cur(INT32 i)
{
    const INT32 n = deformer_count();
    if (n <= 0) {
        index_cur = -1;
        return;
    }
    i %= n;
    index_cur = i < 0 ? i + n : i;
}

void c_def_node::delete_deformers()
{
    for (INT32 i = deformer_count() - 1; i >= 0; i--)
        remove_deformer(i);
    param_attach();
}

bool c_def_node::remove_deformer(INT32 i)
{
    c_obj_ui* d = get_deformer(i);
    if (d == nullptr)
        return false;
    if (index_cur > i || (index_cur == i && i == deformer_count() - 1))
        index_cur--;
    // Out of the branch first: the destructor then finds nothing to leave.
    remove_branch(d);
    d->_root = nullptr;
    // A child another owner holds is that owner's to delete: the node only
    // lets it go, as every object leaves the children it doesn't delete.
    if (d->is_held_by_other(this))
        active_list.erase(std::remove(active_list.begin(), active_list.end(), d), active_list.end());
    else
        delete d;
    param_attach();
    return true;
}

void c_def_node::insert_deformer(INT32 position, c_obj_ui* deformer)
{
    if (deformer == nullptr)
        return;
    const INT32 n = deformer_count();
    position = std::clamp(position, 0, n);
    deformer->place_under(this);
    if (deformer->_root != this) {
        if (deformer->_root)
            deformer->_root->remove_branch(deformer);
        deformer->_root = this;
        add_branch(deformer);
    }
    // add_branch appended it: move it and its entry to the position.
    if (_branch && position < deformer_count() - 1) {
        auto& children = _branch->children();
        auto& states = _branch->child_state();
        children.pop_back();
        const UINT32 state = states.back();
        states.pop_back();
        children.insert(children.begin() + position, deformer);
        states.insert(states.begin() + position, state);
    }
    param_attach();
}

// ---------------------------------------------------------------- field

void deform_field_plug()
{
    points_field_get = [](FLOAT32* out, const FLOAT32* in, INT32 count) {
        c_def_node* field = deform_field;
        if (field == nullptr || !field->ready || out == in)
            return false;
        c_def_node::apply(field, out, in, count);
        return true;
    };
}
