// The parameter: descriptions with copy on write, position and owner,
// flags, comments, the extra block and the instance counters.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/print.h"
#include "object/param.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

void (*param_connex_release)(c_connex* connex) = nullptr;
c_obj_ui* (*param_connex_get_obj)(const c_connex* connex) = nullptr;
o_str param_status_comment;

// A row's sign-in to the object it is attached to: when that object is
// destroyed, the row's `link` and count are cleared with the link.
class c_param_row_link final : public c_obj_link<c_obj_ui> {
public:
    explicit c_param_row_link(c_param_more* row) : row_(row)
    {
        on_cut_ = [](c_obj_link_base* link) { static_cast<c_param_row_link*>(link)->row_->set_link(nullptr, 0); };
    }
    using c_obj_link<c_obj_ui>::operator=;

private:
    c_param_more* row_;
};

// A row's site: its sign-in to the object that holds its storage, with the
// kind and key that find the storage there at each use (c_param::
// bind_site). When that object is destroyed while the row is still bound to
// it, the row points at a default value of its own and refuses to be set
// from then on. Every live site is on one list (param_sites_list).
class c_param_value_link final : public c_obj_link<c_obj_ui> {
public:
    explicit c_param_value_link(c_param* row) : row_(row)
    {
        on_cut_ = [](c_obj_link_base* link) { static_cast<c_param_value_link*>(link)->holder_gone(); };
        next_ = first_;
        if (first_)
            first_->prev_ = this;
        first_ = this;
    }
    ~c_param_value_link()
    {
        if (prev_)
            prev_->next_ = next_;
        else
            first_ = next_;
        if (next_)
            next_->prev_ = prev_;
    }
    using c_obj_link<c_obj_ui>::operator=;

    void set_row(c_param* row) { row_ = row; }
    void hold(c_obj_ui* holder, const param_site_kind* kind, intptr_t key)
    {
        *this = holder;
        kind_ = kind;
        key_ = key;
        gone_ = false;
    }
    void release()
    {
        *this = nullptr;
        kind_ = nullptr;
        key_ = 0;
        gone_ = false;
    }
    // The row is bound to its holder's storage (a plain bind of `value`
    // since takes it back to its own).
    bool holds() const { return kind_ != nullptr && target() != nullptr && row_ && row_->value == nullptr; }
    bool is_gone(const void* value) const { return gone_ && value == own_value(); }
    // The storage the holder gives now; null when it has none, and past
    // PARAM_SITE_DEPTH sites met within one another (a chain of rows).
    void* resolve() const
    {
        c_obj_ui* holder = target();
        if (kind_ == nullptr || holder == nullptr || depth_ >= PARAM_SITE_DEPTH)
            return nullptr;
        depth_++;
        void* at = kind_->resolve(holder, key_);
        depth_--;
        return at;
    }
    const param_site_kind* kind() const { return holds() ? kind_ : nullptr; }
    intptr_t key() const { return holds() ? key_ : 0; }
    c_param* row() const { return row_; }
    const c_param_value_link* next() const { return next_; }
    static const c_param_value_link* first() { return first_; }

private:
    void holder_gone()
    {
        if (row_ == nullptr || row_->value != nullptr || kind_ == nullptr)
            return;
        fill_default();
        row_->value = own_value();
        kind_ = nullptr;
        key_ = 0;
        gone_ = true;
    }
    void* own_value() const
    {
        return row_ && row_->get_kind() == param_kind::Str ? static_cast<void*>(&text_) : static_cast<void*>(&number_);
    }
    void fill_default()
    {
        const c_param_data* d = row_->data;
        const double def = d ? static_cast<double>(d->def) : 0.0;
        number_ = {};
        switch (row_->get_kind()) {
        case param_kind::Bool: number_.b = def > 0.5 ? 1 : 0; break;
        case param_kind::Int32: number_.i = static_cast<INT32>(param_clamp(def, INT32_MIN, INT32_MAX)); break;
        case param_kind::UInt32: number_.u = static_cast<UINT32>(param_clamp(def, 0, UINT32_MAX)); break;
        case param_kind::Fp32: number_.f = static_cast<FLOAT32>(def); break;
        case param_kind::Double: number_.d = def; break;
        case param_kind::Str: {
            // As the row's reset to its default: the second of its texts.
            const char* const* texts =
                d && param_type_width(d->type) >= 256 ? static_cast<const char* const*>(d->options) : nullptr;
            text_.set(texts && texts[0] && texts[1] ? texts[1] : "");
            break;
        }
        default: break;
        }
    }

    c_param* row_;
    const param_site_kind* kind_ = nullptr;
    intptr_t key_ = 0;
    bool gone_ = false;
    mutable union {
        UINT8 b;
        INT32 i;
        UINT32 u;
        FLOAT32 f;
        double d;
    } number_{};
    mutable o_str text_;
    c_param_value_link* prev_ = nullptr;
    c_param_value_link* next_ = nullptr;
    // View thread only, as the rows.
    static inline c_param_value_link* first_ = nullptr;
    static inline INT32 depth_ = 0;
};

const param_site_kind param_site_field = {
    "field", [](c_obj_ui* holder, intptr_t key) -> void* { return reinterpret_cast<char*>(holder) + key; }};

const param_site_kind param_site_row = {"row", [](c_obj_ui* holder, intptr_t key) -> void* {
                                            c_params& rows = holder->_params;
                                            c_param* row = rows.data && key >= 0 && key <= rows.nb
                                                               ? &rows.data[key]
                                                               : nullptr;
                                            return row ? row->storage() : nullptr;
                                        }};

std::vector<c_param*> param_sites_list()
{
    std::vector<c_param*> rows;
    for (const c_param_value_link* l = c_param_value_link::first(); l; l = l->next())
        if (l->holds())
            rows.push_back(l->row());
    return rows;
}

// A row's sign-in to the object whose connection lists it shows
// (c_param::show_connex_of): the row's own lists wait here and come back
// when the object is destroyed (its lists are still there at that point).
class c_param_lists_link final : public c_obj_link<c_obj_ui> {
public:
    explicit c_param_lists_link(c_param_more* row) : row_(row)
    {
        on_cut_ = [](c_obj_link_base* link) { static_cast<c_param_lists_link*>(link)->give_back(); };
    }
    using c_obj_link<c_obj_ui>::operator=;

    void show(c_obj_ui* obj, c_param_more* lists)
    {
        if (!showing_) {
            own_outs_ = row_->outs;
            own_ins_ = row_->ins;
            showing_ = true;
        }
        *this = obj;
        if (!lists->outs)
            lists->outs = new std::vector<c_connex*>();
        if (!lists->ins)
            lists->ins = new std::vector<c_connex*>();
        row_->outs = lists->outs;
        row_->ins = lists->ins;
    }
    void give_back()
    {
        *this = nullptr;
        if (!showing_)
            return;
        row_->outs = own_outs_;
        row_->ins = own_ins_;
        own_outs_ = nullptr;
        own_ins_ = nullptr;
        showing_ = false;
    }
    bool showing() const { return showing_; }

private:
    c_param_more* row_;
    bool showing_ = false;
    std::vector<c_connex*>* own_outs_ = nullptr;
    std::vector<c_connex*>* own_ins_ = nullptr;
};

namespace {

UINT32 param_nb = 0;
UINT32 param_nb_created = 0;
UINT32 more_nb = 0;
UINT32 more_nb_created = 0;

void count_down(UINT32& live, C_PCHAR function, C_PCHAR what)
{
    if (live == 0) {
        debug_break("%s() we reach a negative count of %s", function, what);
        return;
    }
    live--;
}

// The object in a slot of the global object table; null for index 0, an
// index above the table or an empty slot.
c_obj_ui* obj_at_index(UINT32 index)
{
    if (index == 0 || index > PARAM_OBJ_INDEX_MASK)
        return nullptr;
    return obj_table_get(index);
}

bool text_equal(C_PCHAR a, C_PCHAR b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

}  // namespace

// ---------------------------------------------------------------------------
// c_param: construction

c_param::c_param()
{
    count();
}

c_param::~c_param()
{
    delete more;
    more = nullptr;
    if (flags & PARAM_OWN_DATA)
        delete data;
    data = nullptr;
    count_down(param_nb, "c_param::~c_param", "param");
}

UINT32* c_param::get_nb_ptr()
{
    return &param_nb;
}

UINT32* c_param::get_nb_created_ptr()
{
    return &param_nb_created;
}

void c_param::count()
{
    param_nb++;
    param_nb_created++;
}

// ---------------------------------------------------------------------------
// c_param: description

bool c_param::has_data() const
{
    UINT32 t = get_type();
    return t != param_type::None && t != param_type::Group && t != param_type::Group_closed;
}

INT32 c_param::get_group_size() const
{
    UINT32 t = get_type();
    if (!data || (t != param_type::Group && t != param_type::Group_closed))
        return 0;
    return (INT32)data->def;
}

void c_param::set_data_owner()
{
    if (flags & PARAM_OWN_DATA)
        return;
    c_param_data* copy = data ? new (std::nothrow) c_param_data(*data)
                              : new (std::nothrow) c_param_data();
    if (!copy) {
        print_error("%s() can't allocate. you should exit.", "c_param::set_data_owner");
        return;
    }
    data = copy;
    flags |= PARAM_OWN_DATA;
}

void c_param::set_name(C_PCHAR text)
{
    if (data && text_equal(data->name.c_str(), text))
        return;
    set_data_owner();
    if (!(flags & PARAM_OWN_DATA))
        return;
    if (text && *text)
        data->name.set(text);
    else
        data->name.clear();
}

void c_param::set_name_o_str(const o_str& text)
{
    set_name(text.c_str());
}

void c_param::set_type(UINT32 type)
{
    type &= PARAM_TYPE_MASK;
    if (data && (data->type & PARAM_TYPE_MASK) == type)
        return;
    set_data_owner();
    if (flags & PARAM_OWN_DATA)
        data->type = (data->type & ~PARAM_TYPE_MASK) | type;
}

void c_param::set_saved(bool saved)
{
    bool now_saved = !data || !(data->type & PARAM_TYPE_NOT_SAVED);
    if (now_saved == saved)
        return;
    set_data_owner();
    if (!(flags & PARAM_OWN_DATA))
        return;
    if (saved)
        data->type &= ~PARAM_TYPE_NOT_SAVED;
    else
        data->type |= PARAM_TYPE_NOT_SAVED;
}

namespace {

// Stores v in one number of the description, taking a private copy first
// when the number changes (unordered counts as a change).
void set_number(c_param* p, FLOAT32 c_param_data::* field, FLOAT32 v)
{
    if (p->data && p->data->*field == v)
        return;
    p->set_data_owner();
    if (p->flags & PARAM_OWN_DATA)
        p->data->*field = v;
}

}  // namespace

void c_param::set_def(FLOAT32 v)
{
    set_number(this, &c_param_data::def, v);
}

void c_param::set_ina(FLOAT32 v)
{
    set_number(this, &c_param_data::ina, v);
}

void c_param::set_min(FLOAT32 v)
{
    set_number(this, &c_param_data::min, v);
}

void c_param::set_max(FLOAT32 v)
{
    set_number(this, &c_param_data::max, v);
}

void c_param::set_def_ina_min_max(FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max)
{
    if (!data)
        set_data_owner();
    if (data)
        data->set_numbers(def, ina, min, max);
}

// ---------------------------------------------------------------------------
// c_param: position and owner

void c_param::set_pos(UINT32 pos)
{
    if (pos > PARAM_POS_MAX)
        pos = PARAM_POS_MAX;
    flags = (flags & ~PARAM_POS_MASK) | pos;
}

namespace {

// Position of p in its array from the position bits, stepping back over
// parameters that store 1023; false (with the report) when no pass ends.
bool find_position(const c_param* p, UINT32& position)
{
    UINT32 pos = p->flags & PARAM_POS_MASK;
    if (pos < PARAM_POS_MAX) {
        position = pos;
        return true;
    }
    UINT32 passes = pos;
    for (UINT32 i = 0; i < passes; i++) {
        UINT32 b = (p - pos)->flags & PARAM_POS_MASK;
        pos += b;
        if (b < PARAM_POS_MAX) {
            position = pos;
            return true;
        }
    }
    p->report("c_param::get_id", "this should not happen, param array is too big");
    position = 0;
    return false;
}

}  // namespace

INT32 c_param::get_id() const
{
    UINT32 position = 0;
    find_position(this, position);
    return (INT32)position;
}

const c_param* c_param::get_header() const
{
    UINT32 position = 0;
    if (!find_position(this, position))
        return nullptr;
    return this - position;
}

c_obj_ui* c_param::get_obj() const
{
    UINT32 position = 0;
    const c_param* header = find_position(this, position) ? this - position : this;
    if (!header->more)
        return nullptr;
    return obj_at_index(header->more->obj_id);
}

c_param_more* c_param::get_more()
{
    if (!more)
        more = new c_param_more();
    return more;
}

void c_param::attach_obj(c_obj_ui* obj)
{
    // A pointer kept by its caller past its object's end attaches nothing:
    // it is not read.
    if (obj && !c_obj_ui::is_live(obj)) {
        print_error("%s() the row %s names an object that is gone: attached to nothing", "c_param::attach_obj",
                    get_name());
        obj = nullptr;
    }
    c_param* header = obj ? obj->get_param_header() : nullptr;
    if (obj && !header)
        debug_break("%s() obj have no param_header to attach, this should not happen",
                    "c_param::attach_obj");
    if (header) {
        c_param_more* m = get_more();
        // Signed into obj (again, when it is the same: no change).
        if (!m->attached)
            m->attached = new c_param_row_link(m);
        *m->attached = obj;
        m->link = header;
        m->link_count = (m->link_count & ~PARAM_LINK_COUNT_MASK) | 1;
        return;
    }
    if (more)
        more->set_link(nullptr, 0);
}

void c_param::bind_site(c_obj_ui* holder, const param_site_kind* kind, intptr_t key)
{
    value = nullptr;
    if (holder == nullptr || kind == nullptr || kind->resolve == nullptr || !c_obj_ui::is_live(holder)) {
        if (more && more->held)
            more->held->release();
        return;
    }
    c_param_more* m = get_more();
    if (!m->held)
        m->held = new c_param_value_link(this);
    m->held->hold(holder, kind, key);
}

void c_param::bind_value_in(c_obj_ui* holder, void* field)
{
    const intptr_t offset = reinterpret_cast<char*>(field) - reinterpret_cast<char*>(holder);
    bind_site(field ? holder : nullptr, &param_site_field, offset);
}

void c_param::bind_row_of(c_obj_ui* holder, INT32 row)
{
    const bool inside =
        holder && c_obj_ui::is_live(holder) && holder->_params.data && row >= 0 && row <= holder->_params.nb;
    bind_site(inside ? holder : nullptr, &param_site_row, row);
}

void* c_param::site_storage() const
{
    return more && more->held ? more->held->resolve() : nullptr;
}

const param_site_kind* c_param::get_site_kind() const
{
    return more && more->held ? more->held->kind() : nullptr;
}

intptr_t c_param::get_site_key() const
{
    return more && more->held ? more->held->key() : 0;
}

bool c_param::is_holder_gone() const
{
    return more && more->held && more->held->is_gone(value);
}

bool c_param::is_value_elsewhere() const
{
    return more && more->held && (more->held->holds() || more->held->is_gone(value));
}

void c_param::show_connex_of(c_obj_ui* obj)
{
    c_param* header = obj && c_obj_ui::is_live(obj) ? obj->get_param_header() : nullptr;
    if (header == nullptr || header == this) {
        if (more && more->shown)
            more->shown->give_back();
        return;
    }
    c_param_more* m = get_more();
    if (!m->shown)
        m->shown = new c_param_lists_link(m);
    m->shown->show(obj, header->get_more());
}

bool c_param::is_connex_elsewhere() const
{
    return more && more->shown && more->shown->showing();
}

c_obj_ui* c_param::get_value_holder() const
{
    if (more && more->held && more->held->holds())
        return more->held->target();
    return get_obj();
}

void c_param::set_link(c_param* param, UINT32 n)
{
    if (param || n) {
        get_more()->set_link(param, n);
        return;
    }
    if (more)
        more->set_link(nullptr, 0);
}

// ---------------------------------------------------------------------------
// c_param: flags

void c_param::set_lock(bool locked)
{
    if (locked)
        flags |= PARAM_LOCKED;
    else
        flags &= ~PARAM_LOCKED;
}

void c_param::flip_expand_all(c_param* p)
{
    if (!p) {
        print_debug("%s() called with a null pointer, returning", "c_param::flip_expand_all");
        return;
    }
    if (p->flags & PARAM_EXPAND_ALL)
        p->flags &= ~PARAM_EXPAND_ALL;
    else
        p->flags |= PARAM_EXPAND_ALL;
}

void c_param::flip_expand_in(c_param* p)
{
    if (!p) {
        print_debug("%s() called with a null pointer, returning", "c_param::flip_expand_in");
        return;
    }
    p->flags ^= PARAM_SHOW_INS;
}

void c_param::flip_expand_out(c_param* p)
{
    if (!p) {
        print_debug("%s() called with a null pointer, returning", "c_param::flip_expand_out");
        return;
    }
    p->flags ^= PARAM_SHOW_OUTS;
}

// ---------------------------------------------------------------------------
// c_param: comments

void c_param::set_comment(C_PCHAR text)
{
    if (!text || !*text) {
        if (more)
            more->clear_comment();
        return;
    }
    get_more()->set_comment(text);
}

void c_param::set_comment_o_str(const o_str& text)
{
    set_comment(text.len > 0 ? text.c_str() : nullptr);
}

void c_param::set_comment_flagged(bool flag)
{
    bool flagged = false;
    if (param_status_comment.len > 0) {
        get_more()->set_comment(param_status_comment.c_str());
        if (flag) {
            more->link_count |= PARAM_COMMENT_FLAGGED;
            flagged = true;
        }
    } else if (more) {
        more->clear_comment();
    }
    if (!flagged && more)
        more->link_count &= ~PARAM_COMMENT_FLAGGED;
}

// ---------------------------------------------------------------------------
// c_param: names and reports

bool c_param::name_matches(C_PCHAR name, C_PCHAR text)
{
    if (param_text_equal_no_case(name, text))
        return true;
    if (!name || !text)
        return false;
    size_t n = std::strlen(name);
    if (n < 4 || name[n - 3] != '_' || !is_ascii_digit(name[n - 2]))
        return false;
    for (size_t i = 0; i < n - 3; i++)
        if (!text[i] || ascii_lower(text[i]) != ascii_lower(name[i]))
            return false;
    return true;
}

void c_param::report(C_PCHAR function, C_PCHAR message) const
{
    debug_break("%s() param %s(%s) %s ", function, get_name(), param_type_name(get_type_word()),
                message);
}

void c_param::report_debug(C_PCHAR function, C_PCHAR message) const
{
    print_debug("%s() param %s(%s) %s ", function, get_name(), param_type_name(get_type_word()),
                message);
}

// ---------------------------------------------------------------------------
// c_param_more

c_param_more::c_param_more()
{
    count();
}

c_param_more::~c_param_more()
{
    // Lists shown from another object stay with it.
    if (shown)
        shown->give_back();
    delete shown;
    shown = nullptr;
    release_connex_list(ins);
    release_connex_list(outs);
    delete attached;
    attached = nullptr;
    delete held;
    held = nullptr;
    delete ins;
    delete outs;
    delete comment;
    ins = nullptr;
    outs = nullptr;
    comment = nullptr;
    count_down(more_nb, "c_param_more::~c_param_more", "param_data");
}

void c_param_more::set_row(c_param* row)
{
    if (held)
        held->set_row(row);
}

void c_param_more::release_connex_list(std::vector<c_connex*>* list)
{
    if (!list)
        return;
    // Unplugging removes the connection from this list: walk a copy.
    std::vector<c_connex*> copy(*list);
    list->clear();
    if (!param_connex_release)
        return;
    for (c_connex* connex : copy)
        if (connex)
            param_connex_release(connex);
}

UINT32* c_param_more::get_nb_ptr()
{
    return &more_nb;
}

UINT32* c_param_more::get_nb_created_ptr()
{
    return &more_nb_created;
}

void c_param_more::count()
{
    more_nb++;
    more_nb_created++;
}

void c_param_more::set_link(c_param* param, UINT32 n)
{
    if (attached)
        *attached = nullptr;
    link = param;
    link_count = (link_count & ~PARAM_LINK_COUNT_MASK) | (param ? (n & PARAM_LINK_COUNT_MASK) : 0);
}

c_obj_ui* c_param_more::get_attached_obj() const
{
    if (get_link_count() != 1 || !link || !link->more)
        return nullptr;
    return obj_at_index(link->more->obj_id);
}

c_obj_ui* c_param_more::get_obj() const
{
    if (param_connex_get_obj) {
        if (outs && !outs->empty() && outs->front())
            return param_connex_get_obj(outs->front());
        if (ins && !ins->empty() && ins->front())
            return param_connex_get_obj(ins->front());
    }
    return obj_at_index(obj_id);
}

void c_param_more::set_comment(C_PCHAR text)
{
    if (!text) {
        clear_comment();
        return;
    }
    if (!comment)
        comment = new o_str();
    comment->set(text);
    comment->remove_control_chars();
    comment->line_count = 1;
}

void c_param_more::set_comment_num(INT32 value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    set_comment(buffer);
}

void c_param_more::set_comment_real(FLOAT32 value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", (double)value);
    set_comment(buffer);
}

void c_param_more::clear_comment()
{
    if (comment)
        comment->clear();
}

C_PCHAR c_param_more::get_comment() const
{
    if (!comment || comment->len <= 0)
        return nullptr;
    return comment->c_str();
}
