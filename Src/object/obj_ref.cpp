// Object and parameter references and the lookups of objects by name,
// path and file (object/obj_ref.h). View thread only.
#include "object/obj_ref.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/file_access.h"
#include "object/obj_lookup_hidden.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/params.h"
#include "object/registry.h"

namespace {

// The last reference error, copied (a caller's text may not outlive it).
char ref_error_text[256] = "";

// A text path is absolute by the file layer's rule.
bool path_is_absolute(C_PCHAR path)
{
    // A null or empty path counts as relative, so make_script_filename goes on to build a name
    // from the object itself.
    if (path == nullptr || path[0] == 0)
        return false;
    const o_str text(path);
    return text.is_absolute();
}

}  // namespace

// ---------------------------------------------------------------- reference errors

void lua_ref_error_set(C_PCHAR text)
{
    // A longer text is cut to 255 characters plus the terminator; null leaves an empty text.
    std::snprintf(ref_error_text, sizeof ref_error_text, "%s", text ? text : "");
}

// Points into the one shared buffer, which the next error overwrites. The lookups below don't
// clear it when they succeed, so it says something about a lookup just after that lookup returned
// null.
C_PCHAR lua_ref_error_get()
{
    return ref_error_text;
}

// ---------------------------------------------------------------- object references

namespace {

// These three tie the layout together: were the slot wider, it would run into the generation's low
// part, and a wrong shift would move the generation's top past the reference's last bit.
static_assert(OBJ_INDEX_MASK == (1u << REF_GEN_LOW_SHIFT) - 1, "the slot is the reference's low 20 bits");
static_assert(REF_GEN_HIGH_SHIFT + 28 == REF_BITS, "the generation's 32 bits end below bit 53");
// A double holds integers exactly up to 2^53; a wider reference would be rounded on its way
// through a script and come back naming another slot or generation.
static_assert(REF_BITS <= 53, "a reference fits a script number exactly");

// An object reference's kind: 1 with the mark and nothing past bit 52.
UINT64 ref_kind(UINT64 ref)
{
    // A marked value with bits above the reference's width is given 0xFF, so obj_from_ref ends in
    // its "not a valid ref" answer instead of reading a slot out of it.
    if ((ref & REF_OBJ_MARK) && (ref >> REF_BITS) == 0)
        return REF_KIND_OBJ;
    return (ref & REF_OBJ_MARK) ? 0xFF : ref >> REF_KIND_SHIFT;
}

// The live object the reference names (slot and generation), or null.
c_obj_ui* obj_named(UINT64 ref)
{
    if (ref_kind(ref) != REF_KIND_OBJ)
        return nullptr;
    const UINT32 slot = obj_ref_index(ref);
    c_obj_ui* obj = obj_table_get(slot);
    // A slot is given out again after its object is gone. If slot 7 now holds another object under
    // a new generation, an old reference still says slot 7 but fails here instead of reaching the
    // newcomer.
    if (obj == nullptr || obj_slot_generation(slot) != obj_ref_generation(ref))
        return nullptr;
    return obj;
}

}  // namespace

UINT64 obj_ref_of(const c_obj_ui* obj)
{
    if (obj == nullptr)
        return 0;
    const UINT32 slot = obj->_id & OBJ_INDEX_MASK;
    // The slot must hold this very object: an object that has no slot, or whose slot belongs to
    // another, gets 0 instead of a reference that would resolve to something else.
    if (obj_table_get(slot) != obj)
        return 0;
    return obj_ref_make(slot, obj_slot_generation(slot));
}

// Besides computing the reference, this marks the object's first parameter row and counts the mark
// in nb_ref_marked. The reference comes from slot and generation alone, so asking again gives the
// same value and adds nothing to the count.
UINT64 c_obj_ui::get_obj_ref(c_obj_ui* obj, bool* retired)
{
    if (retired)
        *retired = false;
    // Values that the debug heaps of the first platform leave in pointers
    // are screened before the object is touched.
    const UINT64 bits = static_cast<UINT64>(reinterpret_cast<uintptr_t>(obj));
    // Each half is compared separately, so a pointer with just one half overwritten is caught too.
    // Null falls under the 4095 limit and is reported with two error lines, whereas obj_ref_of
    // answers 0 for it silently.
    const UINT32 low = static_cast<UINT32>(bits & 0xFFFFFFFFu);
    const UINT32 high = static_cast<UINT32>(bits >> 32);
    C_PCHAR reason = nullptr;
    if (low == 0xCDCDCDCDu || high == 0xCDCDCDCDu)
        reason = "uninitialized pointer";
    else if (low == 0xABABABABu || high == 0xABABABABu || low == 0xFEEEFEEEu || high == 0xFEEEFEEEu)
        reason = "pointer is fucked up";
    else if (bits <= 4095)
        reason = "no way pointer can be so low";
    if (reason) {
        ::print_error("%s", reason);
        ::print_error("%s() with a fucked pointer this should never happen, we return 0 but this is a problem",
                      "c_obj_ui::get_obj_ref");
        return 0;
    }
    // Tested before the marking, so a retired object adds nothing to nb_ref_marked. The flag lets
    // the caller tell this silent 0 from the other ones.
    if (obj->_retired) {
        if (retired)
            *retired = true;
        return 0;
    }
    c_param* header = obj->_params.data;
    // An object without parameter rows has nowhere to carry the mark: it still gets its reference
    // but isn't counted.
    if (header && !(header->flags & PARAM_REFERENCED)) {
        header->flags |= PARAM_REFERENCED;
        nb_ref_marked++;
    }
    // An object left without a slot (a full table) has no reference.
    return obj_ref_of(obj);
}

// Takes back the mark and its count, not the reference: obj_from_ref goes on resolving it while
// the slot holds the object under the same generation.
void c_obj_ui::remove_obj_ref(c_obj_ui* obj)
{
    if (obj == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_obj_ui::remove_obj_ref");
        return;
    }
    // The count follows the marks: an object without the mark leaves it.
    c_param* header = obj->_params.data;
    if (header && (header->flags & PARAM_REFERENCED)) {
        header->flags &= ~PARAM_REFERENCED;
        nb_ref_marked--;
    }
}

// Leaves the last error text as it was, unlike obj_from_ref, so it suits a plain test.
bool is_obj_ref_valid(UINT64 ref)
{
    return obj_named(ref) != nullptr;
}

c_obj_ui* obj_from_ref(UINT64 ref)
{
    const UINT64 kind = ref_kind(ref);
    if (kind == REF_KIND_OBJ) {
        // An empty slot, or one that holds an object made since.
        if (c_obj_ui* obj = obj_named(ref))
            return obj;
        lua_ref_error_set("obj ref is invalid, the object was deleted");
    } else if (kind == REF_KIND_PARAM) {
        lua_ref_error_set("this a param ref not an object ref as expected");
    } else if (ref == 0) {
        // 0 has its own text because it is what get_obj_ref and obj_ref_of return when there is no
        // reference to give.
        lua_ref_error_set("object ref should not be 0");
    } else {
        lua_ref_error_set("this is not a valid ref");
    }
    return nullptr;
}

// ---------------------------------------------------------------- parameter references

UINT32 c_param::get_ref(c_param* p)
{
    if (p == nullptr)
        return 0;
    // A parameter keeps its first reference: later calls find it here and add no second table
    // entry.
    auto found = map_ref_params.find(p);
    if (found != map_ref_params.end())
        return found->second;
    // Positions take 24 bits: a table that holds them all gives no more.
    if (param_ref_table.size() >= REF_INDEX_MASK) {
        print_error("%s() the table of param ref is full (%u refs), param %s gets no ref", "c_param::get_ref",
                    static_cast<unsigned>(param_ref_table.size()), p->get_name());
        return 0;
    }
    param_ref_table.push_back(p);
    // Counted after the push: a parameter added to a table of 41 entries gets PARAM_REF_BASE | 42.
    // The limit above keeps this number at REF_INDEX_MASK or below, so the OR can't spill into the
    // kind bits.
    const UINT32 n = static_cast<UINT32>(param_ref_table.size());
    const UINT32 ref = PARAM_REF_BASE | n;
    map_ref_params[p] = ref;
    p->flags |= PARAM_REFERENCED;
    return ref;
}

void c_obj_ui::remove_param_ref(c_param* param)
{
    if (param == nullptr) {
        ::print_error("%s() param is a nullptr", "c_obj_ui::remove_param_ref");
        return;
    }
    if (!(param->flags & PARAM_REFERENCED)) {
        ::print_error("%s() param is not referenced", "c_obj_ui::remove_param_ref");
        return;
    }
    // The flag and the map entry must agree. Either one missing ends the call with an error line
    // and leaves the flag, the map and the table unchanged.
    auto found = map_ref_params.find(param);
    if (found == map_ref_params.end()) {
        ::print_error("%s() don't find the param in map_ref_params", "c_obj_ui::remove_param_ref");
        return;
    }
    // Read before the erase, which invalidates the iterator.
    const UINT32 position = param_ref_index(found->second);
    param->flags &= ~PARAM_REFERENCED;
    map_ref_params.erase(found);
    // The entry is set to null, not removed: removing it would shift the later parameters and make
    // their references name the wrong ones. get_ref only appends, so the position isn't given to
    // another parameter and the old reference keeps answering that the param was deleted.
    if (position < param_ref_table.size())
        param_ref_table[position] = nullptr;
}

bool is_param_ref_valid(UINT64 ref)
{
    if ((ref >> REF_KIND_SHIFT) != REF_KIND_PARAM)
        return false;
    const UINT32 position = param_ref_index(ref);
    return position < param_ref_table.size() && param_ref_table[position] != nullptr;
}

c_param* param_from_ref(UINT64 ref)
{
    const UINT64 kind = ref_kind(ref);
    if (kind == REF_KIND_PARAM) {
        const UINT32 position = param_ref_index(ref);
        // The number can come from a script, so its position is checked before it indexes the
        // table.
        if (position < param_ref_table.size()) {
            c_param* p = param_ref_table[position];
            // A null entry is what remove_param_ref leaves behind; the null is returned along with
            // the error text.
            if (p == nullptr)
                lua_ref_error_set("param ref is invalid, the param was deleted");
            return p;
        }
        lua_ref_error_set("bigger than number of param ref");
    } else if (kind == REF_KIND_OBJ) {
        lua_ref_error_set("this a object ref not an param ref as expected");
    } else if (ref == 0) {
        lua_ref_error_set("param ref should not be 0");
    } else {
        lua_ref_error_set("this is not a valid ref");
    }
    return nullptr;
}

// ---------------------------------------------------------------- matching rules

bool obj_class_is(const c_obj_ui* obj, C_PCHAR class_name)
{
    // Class names compare without regard to case here, while obj_class_has_prefix and
    // obj_name_symbo_is are case-sensitive.
    return obj && param_text_equal_no_case(obj->get_class_name(), class_name);
}

bool obj_name_symbo_is(const c_obj_ui* obj, C_PCHAR name)
{
    if (obj == nullptr || name == nullptr)
        return false;
    // The lengths must agree before the bytes are compared. An empty name therefore matches an
    // unnamed object, which is why the lookups over the whole system turn empty names away first.
    const size_t n = std::strlen(name);
    return static_cast<size_t>(obj->_name_symbo.len) == n && std::memcmp(obj->_name_symbo.c_str(), name, n) == 0;
}

bool obj_class_has_prefix(const c_obj_ui* obj, C_PCHAR prefix, INT32 n)
{
    if (obj == nullptr)
        return false;
    C_PCHAR class_name = obj->get_class_name();
    // With no prefix length, only an object whose class name is empty matches; the prefix isn't
    // read, so it may be null.
    if (n <= 0)
        return class_name[0] == 0;
    if (prefix == nullptr)
        return false;
    // The length test matters when the prefix is shorter than n: with prefix "bd", n 3 and class
    // "bd", strncmp stops at the common terminator and reports equality, but a length of 2 is
    // below 3 and the class is refused.
    return std::strncmp(class_name, prefix, static_cast<size_t>(n)) == 0 &&
           std::strlen(class_name) >= static_cast<size_t>(n);
}

// ---------------------------------------------------------------- lookups in the whole system

c_obj_ui* obj_find(C_PCHAR key)
{
    if (key == nullptr)
        return nullptr;
    return obj_registry().lookup(key);
}

c_obj_ui* obj_find_by_name(C_PCHAR text)
{
    // The registry key wins over a name. The name search walks the whole object table, so it runs
    // only when the key isn't found.
    c_obj_ui* obj = obj_find(text);
    return obj ? obj : obj_find_by_name_symbo(text);
}

c_obj_ui* obj_find_by_name_symbo(C_PCHAR text)
{
    // An empty name would pick whichever unnamed object has the lowest slot.
    if (text == nullptr || text[0] == 0 || obj_table == nullptr)
        return nullptr;
    // Slot 0 is left out, and with duplicate names the lowest slot wins. Objects marked by
    // obj_lookup_hide are found here too; the two lookups by class below are the ones that pass
    // over them.
    for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
        c_obj_ui* obj = obj_table[slot];
        if (obj && obj_name_symbo_is(obj, text))
            return obj;
    }
    return nullptr;
}

c_obj_ui* obj_find_by_name_symbo(const o_str& text)
{
    return obj_find_by_name_symbo(text.c_str());
}

namespace {

std::unordered_set<const c_obj_ui*>& hidden_objects()
{
    // Built at the first call, so a mark set during static initialisation already finds it ready.
    static std::unordered_set<const c_obj_ui*> objects;
    return objects;
}

}  // namespace

void obj_lookup_hide(const c_obj_ui* obj)
{
    if (obj)
        hidden_objects().insert(obj);
}

bool obj_lookup_hidden(const c_obj_ui* obj)
{
    return !hidden_objects().empty() && hidden_objects().count(obj) != 0;
}

void obj_lookup_forget(const c_obj_ui* obj)
{
    // The marks are kept by address: one left behind would hide a later object allocated at the
    // same place.
    if (!hidden_objects().empty())
        hidden_objects().erase(obj);
}

c_obj_ui* obj_find_first_by_class_name(C_PCHAR class_name)
{
    // An unknown class gives null. Among several objects of the class, the order of the factory's
    // list decides.
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        return nullptr;
    // The program's own defaults are no answer.
    for (c_obj_ui* obj : factory->objs)
        if (!obj_lookup_hidden(obj))
            return obj;
    return nullptr;
}

c_obj_ui* obj_find_by_class_and_name_symbo(C_PCHAR class_name, C_PCHAR name)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    c_factory_base* factory = c_factory_base::get_factory_by_name(class_name);
    if (factory == nullptr)
        return nullptr;
    for (c_obj_ui* obj : factory->objs)
        if (obj_name_symbo_is(obj, name) && !obj_lookup_hidden(obj))
            return obj;
    return nullptr;
}

c_obj_ui* find_bdd_by_name(c_obj_ui* obj, C_PCHAR name)
{
    if (obj == nullptr)
        return nullptr;
    // The class must begin with "bdd" in lower case and the name must match exactly. The search
    // starts at the object itself and widens through its ancestors, so the nearest level wins.
    return obj->find_near_by_class_prefix("bdd", 3, name);
}

// ---------------------------------------------------------------- lookups from an object

c_obj_ui* c_obj_ui::get_branch_by_class(C_PCHAR class_name) const
{
    if (_branch == nullptr)
        return nullptr;
    // Looks at direct children only. A null entry in the list does no harm, because obj_class_is
    // answers false for it.
    for (c_obj_ui* child : _branch->children())
        if (obj_class_is(child, class_name))
            return child;
    return nullptr;
}

void c_obj_ui::get_branches_by_class(C_PCHAR class_name, std::vector<c_obj_ui*>& list) const
{
    // Cleared before the test for children, so the caller gets an empty list, not its old
    // contents, when there are none.
    list.clear();
    if (_branch == nullptr)
        return;
    for (c_obj_ui* child : _branch->children())
        if (obj_class_is(child, class_name))
            list.push_back(child);
}

c_obj_ui* c_obj_ui::get_branch_by_name_symbo(C_PCHAR name) const
{
    if (_branch == nullptr)
        return nullptr;
    for (c_obj_ui* child : _branch->children())
        if (obj_name_symbo_is(child, name))
            return child;
    return nullptr;
}

c_obj_ui* c_obj_ui::get_up_by_class(C_PCHAR class_name)
{
    // The walk starts at the object itself, so an object of the class asked for returns itself,
    // not an ancestor.
    for (c_obj_ui* obj = this; obj; obj = obj->_root)
        if (obj_class_is(obj, class_name))
            return obj;
    return nullptr;
}

c_obj_ui* c_obj_ui::get_up_by_factory(const c_factory_base* factory)
{
    for (c_obj_ui* obj = this; obj; obj = obj->_root)
        if (obj->_factory == factory)
            return obj;
    return nullptr;
}

c_obj_ui* c_obj_ui::get_up(C_PCHAR name)
{
    for (c_obj_ui* obj = this; obj; obj = obj->_root)
        if (obj_name_symbo_is(obj, name))
            return obj;
    return nullptr;
}

c_obj_ui* c_obj_ui::get_down_by_class(C_PCHAR class_name)
{
    return first_down(this, nullptr, [&](c_obj_ui* obj) { return obj_class_is(obj, class_name); });
}

c_obj_ui* c_obj_ui::get_down(C_PCHAR name)
{
    return first_down(this, nullptr, [&](c_obj_ui* obj) { return obj_name_symbo_is(obj, name); });
}

c_obj_ui* c_obj_ui::get_by_class(C_PCHAR class_name)
{
    // Each level passes over the child the search came up from: its tree was
    // walked already, so the whole search walks each object once.
    const c_obj_ui* from = nullptr;
    // For X under B under A, this searches X's tree, then B's without X, then A's without B. A
    // match below X thus wins over a sibling of X, and a sibling over anything higher.
    for (c_obj_ui* obj = this; obj; obj = obj->_root) {
        c_obj_ui* found = first_down(obj, from, [&](c_obj_ui* o) { return obj_class_is(o, class_name); });
        if (found)
            return found;
        from = obj;
    }
    return nullptr;
}

c_obj_ui* c_obj_ui::find_in_branch(C_PCHAR class_name, C_PCHAR name)
{
    return find_in_branch_skip(class_name, name, nullptr);
}

c_obj_ui* c_obj_ui::find_in_branch_skip(C_PCHAR class_name, C_PCHAR name, const c_obj_ui* skip)
{
    return first_down(this, skip,
                      [&](c_obj_ui* obj) { return obj_name_symbo_is(obj, name) && obj_class_is(obj, class_name); });
}

c_obj_ui* c_obj_ui::find_in_tree_up(C_PCHAR class_name, C_PCHAR name, const c_obj_ui* skip)
{
    // The caller's skip applies at the first level only, where it names a child already searched;
    // from then on each level skips the one just left.
    const c_obj_ui* from = skip;
    for (c_obj_ui* obj = this; obj; obj = obj->_root) {
        c_obj_ui* found = obj->find_in_branch_skip(class_name, name, from);
        if (found)
            return found;
        from = obj;
    }
    return nullptr;
}

c_obj_ui* c_obj_ui::find_near(C_PCHAR class_name, C_PCHAR name)
{
    // The object's own tree, then its parent's without it, then upward from the grandparent
    // without the parent: the same order as find_in_tree_up on this object with a null skip. The
    // tests for a missing parent and grandparent keep the calls below from going through null.
    c_obj_ui* found = find_in_branch(class_name, name);
    if (found || _root == nullptr)
        return found;
    found = _root->find_in_branch_skip(class_name, name, this);
    if (found || _root->_root == nullptr)
        return found;
    return _root->_root->find_in_tree_up(class_name, name, _root);
}

c_obj_ui* c_obj_ui::find_down_by_class_prefix(C_PCHAR prefix, INT32 n, C_PCHAR name)
{
    return first_down(this, nullptr, [&](c_obj_ui* obj) {
        return obj_name_symbo_is(obj, name) && obj_class_has_prefix(obj, prefix, n);
    });
}

c_obj_ui* c_obj_ui::find_near_by_class_prefix(C_PCHAR prefix, INT32 n, C_PCHAR name)
{
    // Each level tests the object itself and its children's subtrees; the
    // child the search came up from was searched already and is skipped.
    const c_obj_ui* from = nullptr;
    for (c_obj_ui* obj = this; obj; obj = obj->_root) {
        if (obj_name_symbo_is(obj, name) && obj_class_has_prefix(obj, prefix, n))
            return obj;
        if (obj->_branch) {
            for (c_obj_ui* child : obj->_branch->children()) {
                if (child == nullptr || child == from)
                    continue;
                c_obj_ui* found = child->find_down_by_class_prefix(prefix, n, name);
                if (found)
                    return found;
            }
        }
        from = obj;
    }
    return nullptr;
}

// ---------------------------------------------------------------- script file name

bool c_obj_ui::make_script_filename(o_str& result, C_PCHAR fname, C_PCHAR ext, o_str* result_name)
{
    // An absolute name is used as it is, before the object's own name is looked at, so it works
    // for an unnamed object too.
    if (path_is_absolute(fname)) {
        result.set(fname);
        // The script's name is its path: nothing to cut.
        if (result_name)
            result_name->set(fname);
        return true;
    }
    // The parent's name is stored in this object, not just borrowed for the call: later calls find
    // it in place. Only the direct parent is asked.
    if (_name.len == 0 && _root)
        _name.set_str(_root->_name);
    if (_name.len == 0) {
        ::print_error("%s() we can't make the script name because the object and his root have no name",
                      "c_obj_ui::make_script_filename");
        // On failure the result is emptied, while result_name keeps what it held. Nothing has been
        // pushed on the name stack yet, so there is nothing to pop.
        result.clear();
        return false;
    }

    o_str* q = fname_stack_push_empty();
    if (fname && fname[0]) {
        C_PCHAR key = _name.c_str();
        // A leading "./" is dropped before the folder is taken, so that it doesn't end up in the
        // middle of the path.
        if (key[0] == '.' && key[1] == '/')
            key += 2;
        o_str* folder = fname_stack_push_empty();
        folder->set_dir_name(key);
        // With folder "show" and fname "b.lua", q becomes "show/b.lua"; without a folder, fname
        // stands alone, with no leading slash that would make it look absolute.
        if (folder->len > 0) {
            q->set_str(*folder);
            q->add("/");
            q->add(fname);
        } else {
            q->set(fname);
        }
        // The folder was pushed after q and is popped first; q stays in use until the end.
        fname_stack_pop();
    } else {
        // With no file name given, the script is named after the object, with the extension given
        // by ext.
        q->set_str(_name);
        q->set_ext(ext);
    }
    // Taken before the kernel folder is put in front, so result_name holds the shorter name and
    // result the full path.
    if (result_name)
        result_name->set_str(*q);
    // q can be absolute even though fname wasn't, when the object's own name is an absolute path.
    if (q->is_absolute()) {
        result.set_str(*q);
    } else {
        result.set_str(object_kernel_folder());
        result.add("/");
        result.add_str(*q);
    }
    // Popped last, once both results have their copy. Each push above needs its pop on this path,
    // or the stack would stay one entry deeper after each call.
    fname_stack_pop();
    return true;
}
