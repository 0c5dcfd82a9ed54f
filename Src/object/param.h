#pragma once
// Typed parameters of the objects of the tree.
//
// - the 24 parameter types and the process-wide type table;
// - c_param_def: the static description of one parameter, written by each
//   class in a static table;
// - c_param_data: the run-time description made from it, one per class and
//   position, shared by all objects of the class unless a parameter takes a
//   private copy (flag PARAM_OWN_DATA);
// - c_param: the parameter itself (value pointer, description, extra block,
//   flag word) with its value operations (read, write, clamp, text);
// - c_param_more: the extra block made on demand (owner id, linked run,
//   comment, connection lists);
// - c_param_class_branch: how a Class_branch parameter names its values.
//
// Nothing here takes a lock: parameters are used on the view thread.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

class c_obj_ui;
class c_connex;
class c_param;
class c_param_data;
class c_param_row_link;
class c_param_value_link;
class c_param_lists_link;

// ---------------------------------------------------------------------------
// Sites: a row's storage that another object holds

// How the rows of one binding place find their storage: `resolve(holder,
// key)` gives the storage the holder has for that key now, or null when it
// has none at this moment (the row then reads as a row without value: 0,
// nothing set). A kind is a static record named after its place; the rows
// bound with it are listed by param_sites_list.
struct param_site_kind {
    C_PCHAR name;
    void* (*resolve)(c_obj_ui* holder, intptr_t key);
};

// The kind of bind_value_in: a field of the holder, the key its byte
// offset from the holder's start.
extern const param_site_kind param_site_field;
// The kind of bind_row_of: the storage of one row of the holder (itself
// resolved, through at most PARAM_SITE_DEPTH rows), the key its position
// in the holder's array (0 the header).
extern const param_site_kind param_site_row;
constexpr INT32 PARAM_SITE_DEPTH = 8;

// ---------------------------------------------------------------------------
// Types

// The type byte of a parameter (low 8 bits of the type word).
namespace param_type {
enum e : INT32 {
    None = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    Uint16 = 4,
    Int32 = 5,
    UInt32 = 6,
    Int64 = 7,
    UInt64 = 8,
    Bool = 9,
    Fp32 = 10,
    Double = 11,
    Symbolic_negative = 12,
    Symbolic_zero = 13,
    Symbolic = 14,
    String = 15,
    File_name = 16,
    Dir_name = 17,
    Reference = 18,
    Class_branch = 19,
    Bit32 = 20,
    TimeCode = 21,
    Group = 22,
    Group_closed = 23,
};
constexpr INT32 COUNT = 24;
}  // namespace param_type

// Bits of the type word above the type byte.
constexpr UINT32 PARAM_TYPE_MASK = 0xFF;
constexpr UINT32 PARAM_TYPE_LOCKED = 0x10000;     // created locked
constexpr UINT32 PARAM_TYPE_NOT_SAVED = 0x20000;  // never written to files
constexpr UINT32 PARAM_TYPE_TWO_NAMES = 0x40000;  // Symbolic: a second set of names
// Set only from this machine: a change inside a remote scope is refused
// (object/param_origin.h).
constexpr UINT32 PARAM_TYPE_LOCAL_ONLY = 0x8000;
// A secret (a password): its text is shown, printed and read back as
// PARAM_SECRET_MASK; only the object that owns it reads the value itself.
constexpr UINT32 PARAM_TYPE_SECRET = 0x80000;
inline constexpr const char PARAM_SECRET_MASK[] = "********";

// Storage kinds: how a type's value is stored and converted.
namespace param_kind {
enum e : UINT32 {
    None = 0,           // no value
    Unimplemented = 1,  // not implemented
    Bool = 2,           // one byte, 0 or 1
    Int32 = 7,          // signed 32-bit integer
    UInt32 = 8,         // unsigned 32-bit integer
    Fp32 = 11,          // 32-bit float
    Double = 12,        // 64-bit float
    Str = 13,           // o_str
};
}  // namespace param_kind

// One record of the process-wide type table.
struct param_type_rec {
    UINT32 kind;        // param_kind
    UINT32 width;       // 1 scalar, 256 text, 0 no value
    C_PCHAR name;       // display name
    C_PCHAR name_lower; // lower-case name
};
extern const param_type_rec param_type_table[param_type::COUNT];

// Display name of a type byte (the type word's low byte is used);
// "Unknown type" above 23.
C_PCHAR param_type_name(UINT32 type_word);
// Lower-case name, "Unknown type" above 23.
C_PCHAR param_type_name_lower(UINT32 type_word);
// True when the two texts are equal with ASCII letters compared without case
// (a null text equals an empty one).
bool param_text_equal_no_case(C_PCHAR a, C_PCHAR b);
// Storage kind of a type word; param_kind::None above 23.
UINT32 param_type_kind(UINT32 type_word);
// Width of a type word; 0 above 23.
UINT32 param_type_width(UINT32 type_word);

// ---------------------------------------------------------------------------
// Flags of c_param

constexpr UINT32 PARAM_POS_MASK = 0x3FF;          // position in the array
constexpr UINT32 PARAM_POS_MAX = 1023;            // 1023 means 1023 or more
constexpr UINT32 PARAM_OWN_DATA = 0x100000;       // data is a private copy
constexpr UINT32 PARAM_REFERENCED = 0x200000;     // has a script reference
constexpr UINT32 PARAM_LOCKED = 0x400000;         // value setters refuse
constexpr UINT32 PARAM_LEVEL_END = 0x800000;      // last of its group level
constexpr UINT32 PARAM_UNAVAILABLE = 0x1000000;   // marked unavailable
constexpr UINT32 PARAM_SHOW_OUTS = 0x2000000;     // list shows `outs`
constexpr UINT32 PARAM_SHOW_INS = 0x4000000;      // list shows `ins`
constexpr UINT32 PARAM_OPEN = 0x8000000;          // group / attached object open
constexpr UINT32 PARAM_MARKED = 0x10000000;       // detail lines shown
constexpr UINT32 PARAM_EXPAND_ALL = PARAM_SHOW_OUTS | PARAM_SHOW_INS | PARAM_OPEN;

// link_count of c_param_more: low 24 bits the count, high 8 bits flags.
constexpr UINT32 PARAM_LINK_COUNT_MASK = 0xFFFFFF;
constexpr UINT32 PARAM_COMMENT_FLAGGED = 0x1000000;

// Object table indexes held in obj_id.
constexpr UINT32 PARAM_OBJ_INDEX_MASK = 0xFFFFF;

// Action codes of c_param::do_action and the parameter list.
namespace param_action {
enum e : INT32 {
    Inc = 0,
    Dec = 1,
    Inc_loop = 2,
    Dec_loop = 3,
    Mul = 4,
    Div = 5,
    Max = 6,
    Min = 7,
    Default = 8,
    Inactive = 9,
    Integer = 10,
    Sign = 11,
    Previous = 12,
    Next = 13,
    Pop = 14,
    Push = 15,
    Open = 16,
    New = 17,
    Forget = 18,
};
constexpr INT32 COUNT = 19;
}  // namespace param_action

// Name of an action as shown in the status line ("Inc", "Dec", ...);
// "" outside 0 .. 18.
C_PCHAR param_action_name(INT32 code);

typedef void (*param_on_change_fn)(c_param* param);

// ---------------------------------------------------------------------------
// Class branch: the names of a Class_branch parameter's values.

class c_factory_base;

// The base of the class branches: a numbered list of entries, each a label
// (shown), a name (written to files) and a class factory, plus the list of
// the classes the branch offers. View thread only.
class c_param_class_branch : public c_obj {
public:
    ~c_param_class_branch() override = default;
    // Number of entries.
    virtual INT32 get_nb() const = 0;
    // Index of the entry that a text names, -1 when none.
    virtual INT32 find_index(C_PCHAR text) const = 0;
    // Texts and factory of an entry; null outside 0 .. count - 1.
    virtual C_PCHAR get_label(INT32 index) const = 0;
    virtual C_PCHAR get_name(INT32 index) const = 0;
    virtual c_factory_base* get_class_factory(INT32 index) const { (void)index; return nullptr; }
    // Fills the entries anew.
    virtual void rebuild() {}
    // Fills the popup menu of that id with the entries (0).
    virtual INT32 build_menu(INT32 menu_id, void (*callback)(int item)) { (void)menu_id; (void)callback; return 0; }

    std::vector<c_factory_base*> factories;  // the classes offered, in listing order
};

// The branch of the module classes (set by the modules at start; may be null).
extern c_param_class_branch* param_class_branch_modules;

// ---------------------------------------------------------------------------
// Static description

// What activating a parameter of the list does (a double click on its line:
// code param_action::Open); true when handled. Set by the application core at
// start (app/input/param_activate.h param_activate); while null, nothing is done.
extern bool (*param_activate_service)(c_param* p, INT32 code);

class c_param_def {
public:
    INT32 type = 0;  // type word
    o_str name;
    FLOAT32 def = 0;  // default; for groups the member count
    FLOAT32 ina = 0;  // initial value
    FLOAT32 min = 0;
    FLOAT32 max = 0;
    param_on_change_fn on_change = nullptr;
    // Per type: names (symbolic types, `const char* const*`), the class branch
    // (Class_branch, c_param_class_branch*), {initial, default} texts (text
    // types), {false, true} display texts (Bool, optional); else null.
    const void* options = nullptr;

    c_param_def(INT32 type, C_PCHAR name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max,
                param_on_change_fn on_change = nullptr, const void* options = nullptr);
    c_param_def(const c_param_def& source);
    c_param_def& operator=(const c_param_def& source) = default;
    ~c_param_def();

    // Sets the fields of an existing record, without counting.
    void init(INT32 type, C_PCHAR name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max,
              param_on_change_fn on_change = nullptr, const void* options = nullptr);

    // Instance counters.
    static UINT32* get_nb_ptr();
    static UINT32* get_nb_created_ptr();
    static void count();
};

// ---------------------------------------------------------------------------
// Run-time description

class c_param_data {
public:
    o_str name;
    UINT32 type = 0;  // type word
    FLOAT32 def = 0;
    FLOAT32 ina = 0;
    FLOAT32 min = 0;
    FLOAT32 max = 0;
    param_on_change_fn on_change = nullptr;
    const void* options = nullptr;

    c_param_data();  // all zero
    explicit c_param_data(const c_param_def& source);
    explicit c_param_data(const c_param_def* source);
    c_param_data(const c_param_data& source);  // counts a copy
    c_param_data& operator=(const c_param_data& source) = default;
    ~c_param_data();

    void set_numbers(FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max);
    UINT32 get_type() const { return type & PARAM_TYPE_MASK; }
    UINT32 get_kind() const { return param_type_kind(type); }

    // Index of the first of n names equal to the text without regard to ASCII
    // case (a null name equals an empty or null text); -1 when none.
    static INT32 index_of_name(const char* const* names, INT32 n, C_PCHAR text);
    // The number that a symbolic or Class_branch text names: false, value
    // untouched in meaning, when it names none (a Symbolic_negative or
    // Symbolic_zero row also takes plain numbers, which are no name).
    bool value_of_name(C_PCHAR text, INT32& value) const;
    // The number that a symbolic or Class_branch text names; a Symbolic or
    // Class_branch text that names none is reported (its box once per row
    // name and text) and read as a number.
    INT32 value_of_text(C_PCHAR text) const;

    // The option tables, typed (null when absent).
    const char* const* get_names() const { return static_cast<const char* const*>(options); }
    c_param_class_branch* get_class_branch() const;

    // Instance counters.
    static UINT32* get_nb_ptr();
    static UINT32* get_nb_created_ptr();
    static UINT32* get_nb_copies_ptr();
    static void count();
};

// ---------------------------------------------------------------------------
// Extra block

// Unplugs and deletes one connection; set by the connection layer. While it
// is null, connections left in a list are only forgotten.
extern void (*param_connex_release)(c_connex* connex);
// The object whose parameter a connection plugs; set by the connection layer.
extern c_obj_ui* (*param_connex_get_obj)(const c_connex* connex);

class c_param_more {
public:
    UINT32 obj_id = 0;      // on a header: the owner's object-table index
    UINT32 link_count = 0;  // low 24 bits: count of `link`; high 8 bits flags
    c_param* link = nullptr;
    o_str* comment = nullptr;
    std::vector<c_connex*>* outs = nullptr;  // connections arriving here
    std::vector<c_connex*>* ins = nullptr;   // connections leaving from here
    // On a row attached to another object (c_param::attach_obj): its link to
    // that object, which clears `link` and the count when the object goes.
    c_param_row_link* attached = nullptr;
    // On a row whose storage another object holds (c_param::bind_site,
    // bind_value_in, bind_row_of): its link to that object with the key and
    // kind that find the storage there at each use; the row turns to a
    // default value of its own when the object goes.
    c_param_value_link* held = nullptr;
    // On a row that shows another object's connections (c_param::
    // show_connex_of): its link to that object, which gives the row its own
    // lists back when the object goes.
    c_param_lists_link* shown = nullptr;

    c_param_more();
    ~c_param_more();
    c_param_more(const c_param_more&) = delete;
    c_param_more& operator=(const c_param_more&) = delete;

    UINT32 get_link_count() const { return link_count & PARAM_LINK_COUNT_MASK; }
    // `link` and its count; a row attached to an object forgets it.
    void set_link(c_param* param, UINT32 n);
    // The object whose header `link` names, when the count is 1.
    c_obj_ui* get_attached_obj() const;
    // The object of the first connection of `outs`, else `ins`, else obj_id.
    c_obj_ui* get_obj() const;
    // The row this block belongs to now (a swap of two rows moves blocks).
    void set_row(c_param* row);

    void set_comment(C_PCHAR text);
    void set_comment_num(INT32 value);
    void set_comment_real(FLOAT32 value);
    void clear_comment();
    // The comment's text, or null when there is none or it is empty.
    C_PCHAR get_comment() const;

    // Unplugs and deletes every connection of one list (the list stays).
    static void release_connex_list(std::vector<c_connex*>* list);

    static UINT32* get_nb_ptr();
    static UINT32* get_nb_created_ptr();
    static void count();
};

// ---------------------------------------------------------------------------
// The parameter

class c_param {
public:
    // The row's own storage: a field of its own object, or of a master that
    // lives as long as the program. Null for a row without value and for a
    // row whose storage another object holds (a site): every reader and
    // writer goes through storage(), so that a site row is never reached
    // through an address kept from before.
    void* value = nullptr;
    c_param_data* data = nullptr;
    c_param_more* more = nullptr;
    UINT32 flags = 0;

    c_param();
    ~c_param();
    c_param(const c_param&) = delete;
    c_param& operator=(const c_param&) = delete;

    // --- description ------------------------------------------------------
    C_PCHAR get_name() const { return data ? data->name.c_str() : ""; }
    UINT32 get_type() const { return data ? (data->type & PARAM_TYPE_MASK) : 0; }
    UINT32 get_type_word() const { return data ? data->type : 0; }
    UINT32 get_kind() const { return data ? param_type_kind(data->type) : 0; }
    bool is_locked() const { return (flags & PARAM_LOCKED) != 0; }
    bool is_saved() const { return data && !(data->type & PARAM_TYPE_NOT_SAVED); }
    bool is_secret() const { return data && (data->type & PARAM_TYPE_SECRET); }
    // False for None, Group and Group_closed.
    bool has_data() const;
    // Member count of a group title (def truncated); 0 otherwise.
    INT32 get_group_size() const;

    // Gives the parameter a private copy of its description (copy on write).
    void set_data_owner();
    void set_name(C_PCHAR name);
    void set_name_o_str(const o_str& name);
    void set_type(UINT32 type);
    void set_saved(bool saved);
    void set_def(FLOAT32 v);
    void set_ina(FLOAT32 v);
    void set_min(FLOAT32 v);
    void set_max(FLOAT32 v);
    // Changes the current description in place (the class's when shared).
    void set_def_ina_min_max(FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max);

    // --- position and owner -------------------------------------------------
    void set_pos(UINT32 pos);
    UINT32 get_pos_bits() const { return flags & PARAM_POS_MASK; }
    // Position in the array (0 for the header).
    INT32 get_id() const;
    // The object owning the array, or null.
    c_obj_ui* get_obj() const;
    // The header parameter of this parameter's array, or null.
    const c_param* get_header() const;
    // Points the row at obj's header (count 1), or at nothing with null; the
    // row signs into obj and reads nothing once obj is destroyed.
    void attach_obj(c_obj_ui* obj);
    void set_link(c_param* param, UINT32 n);
    c_param_more* get_more();
    // The storage the row reads and writes now: its own field, or for a
    // site row the one its holder gives for its key at this use (null when
    // the holder has none now, or for a row without value).
    void* storage() const { return value ? value : site_storage(); }
    // The row's storage is what `kind` finds in `holder` for `key`, at each
    // use: the row signs into holder (its own object may be it), and once
    // holder is destroyed it reads its default value (a storage of its
    // own) and a set of it is refused with one line. A null holder or kind
    // unbinds the row (no value: it reads 0 and is not set). A later plain
    // bind of `value` takes the row back to its own storage.
    void bind_site(c_obj_ui* holder, const param_site_kind* kind, intptr_t key);
    // A site on `field`, a member of `holder` (a field never moves while its
    // object lives): found as the holder's address plus the field's offset.
    // A null holder or field unbinds the row.
    void bind_value_in(c_obj_ui* holder, void* field);
    // A site on the storage of the row at position `row` of `holder`'s
    // array (0 the header), whatever it is at each use (that row's own field
    // or its own site). A null holder or a position outside its array
    // unbinds the row.
    void bind_row_of(c_obj_ui* holder, INT32 row);
    // The site of a row whose storage another object holds: its kind and
    // key (null and 0 for an own row).
    const param_site_kind* get_site_kind() const;
    intptr_t get_site_key() const;
    // The object the row's value lived in is gone (see bind_value_in).
    bool is_holder_gone() const;
    // The object whose storage the value is: the holder of the site while
    // it lives, else the row's own object.
    c_obj_ui* get_value_holder() const;
    // The row shows a value that another object holds (a site, that object
    // alive or gone): not this object's to reset.
    bool is_value_elsewhere() const;
    // The row's `outs` and `ins` become the lists of obj's header (the same
    // lists, made there when missing: the row shows obj's connections as
    // they change); the row's own lists are kept aside and come back with a
    // null obj or once obj is destroyed. The row owns nothing of obj's.
    void show_connex_of(c_obj_ui* obj);
    // The row shows the connections of another object (show_connex_of).
    bool is_connex_elsewhere() const;

    // --- flags -----------------------------------------------------------------
    void set_lock(bool locked);
    static void flip_expand_all(c_param* p);
    static void flip_expand_in(c_param* p);
    static void flip_expand_out(c_param* p);
    void flip_mark() { flags ^= PARAM_MARKED; }
    void set_mark() { flags |= PARAM_MARKED; }
    void clear_mark() { flags &= ~PARAM_MARKED; }

    // --- comments ------------------------------------------------------------
    void set_comment(C_PCHAR text);
    void set_comment_o_str(const o_str& text);
    // The text is param_status_comment, filled by the caller.
    void set_comment_flagged(bool flag);
    C_PCHAR get_comment() const { return more ? more->get_comment() : nullptr; }

    // --- names and reports ------------------------------------------------
    static bool name_matches(C_PCHAR name, C_PCHAR text);
    void report(C_PCHAR function, C_PCHAR message) const;
    void report_debug(C_PCHAR function, C_PCHAR message) const;

    // --- values (read) ---------------------------------------------------------
    double get_value_as_double() const;
    FLOAT32 get_value_as_real() const;
    bool get_value_as_bool() const;
    INT32 get_value_as_int32() const;
    UINT32 get_value_as_uint32() const;
    void get_value_as_str(o_str& out) const;
    // The text of a text parameter (null for other kinds or without value).
    o_str* get_value_o_str() const;

    // --- values (write) ------------------------------------------------------
    INT32 set_value_num_from_double(double x);
    INT32 set_value_num_from_bool(bool b);
    static INT32 set_value_from_str(c_param* p, C_PCHAR text);
    INT32 set_value_from_str(C_PCHAR text) { return set_value_from_str(this, text); }
    INT32 set_value_str(C_PCHAR text);
    INT32 set_value_o_str(const o_str& text);
    INT32 put_value_str(C_PCHAR text);
    INT32 assign_str(const o_str& text);
    void set_value_str_num(C_PCHAR format, double x);
    void set_to_ina();
    void set_to_def();
    void cpy_value_from_param_type_same(const c_param* source);

    // --- user edits ------------------------------------------------------------
    static bool do_action(c_param* p, INT32 code);
    bool do_action(INT32 code) { return do_action(this, code); }
    double update_start_value() const;
    static void change_value_for_ui(c_param* p, double x);
    void send_change();

    // --- script reference (obj_ref.cpp) --------------------------------------
    // The parameter's reference, made on the first request (0x2000000 OR its
    // position in param_ref_table plus 1); 0 for a null parameter.
    static UINT32 get_ref(c_param* p);

    // --- parameter files (object/param_file.cpp) ---------------------------
    // The value equals the description's initial value (as the file writer
    // compares them).
    bool is_ina() const;
    // Appends the statement "name = value[ trax references] ;" at *cursor
    // without passing `end`; false (cursor unchanged) when it doesn't fit.
    bool save_fprint(char** cursor, const char* end) const;
    // The builder: the container whose linked sub-objects are saved to and
    // loaded from files of their own.
    static void builder_push(c_obj_ui* obj);
    static void builder_pop();
    // The reader: the whole-file reader that parameter files are read with.
    static void reader_push();
    static void reader_pop();
    static void reader_new();

    // --- connections (object/connex.cpp) -----------------------------------
    // Removes the parameter's Out connections, or when it has none its In
    // connections; on a header without any, the object's (see connex.h).
    static void disconnect(c_param* p);

    // --- text and memory forms ---------------------------------------------
    static INT32 sprint_ui(char* buffer, INT32 size, C_PCHAR name, UINT32 type, const void* value,
                           const void* options);
    // The parameter list's form: the slider or check box when sliders are on,
    // then the text (object/param_list.cpp).
    static bool sprint(c_param* p, char* buffer, INT32 size);
    // Memory form: the cursor after the value (unchanged without a value).
    const UINT8* read_from_mem(const UINT8* cursor);
    UINT8* write_to_mem(UINT8* cursor) const;

    // Instance counters.
    static UINT32* get_nb_ptr();
    static UINT32* get_nb_created_ptr();
    static void count();

private:
    void* site_storage() const;
};

// Every row bound to a site now (its holder alive), in no set order: the
// list the tests of the rule walk.
std::vector<c_param*> param_sites_list();

// The clamping rule: min when x is not above min (NaN included), else the
// smaller of max and x.
double param_clamp(double x, double min, double max);

// Time code display: sign, minutes, seconds and frames at 25 frames per
// second (" 01:23:13"); writes 9 characters and a NUL (10 bytes).
void param_time_code_sprint(char* buffer, FLOAT32 seconds);

// The process-wide status text that c_param::set_comment_flagged reads.
extern o_str param_status_comment;

// The object whose parameter file is being read (set by the file reader
// around a load); names it in the "don't recognize" messages.
extern c_obj_ui* param_obj_loading;
// Forgets which refused value names have shown their box (tests).
void param_name_boxes_reset();

// Sends a text command for an object to the network peers; set by the text
// command layer. While it is null, c_param::send_change sends nothing.
extern void (*param_command_send)(c_obj_ui* obj, C_PCHAR command);

// Expands a leading folder symbol of a file or folder name into `out`; set
// by the folder pool. While it is null, names are stored as they are.
extern void (*param_fname_expand)(o_str* out, C_PCHAR name);
