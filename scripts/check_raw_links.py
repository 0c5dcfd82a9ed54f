#!/usr/bin/env python3
# The raw-link check: lists every data member, class static, namespace-scope
# variable and function-local static of Src/ that keeps a raw pointer (or a
# reference, an array or a container of them) to an object of the tree or
# into an object's data, and fails on each that is neither a link
# (c_obj_link<T>), nor owned, nor on the reviewed list
# scripts/raw_links_reviewed.txt; and on each entry of the list that the tree
# no longer has, so that the list only shrinks.
# Usage: scripts/check_raw_links.py [--list]
#   --list  also print every pointer found, marked "owned", "listed" or "NEW"
#
# What counts as pointing at an object or into its data (a heuristic on the
# text, not a compiler's view):
#   - a class deriving, directly or not, from c_obj_ui (every object of the
#     tree: modules, layers, groups, nodes, cameras, banks, masters), from
#     c_img_base (the images) or from c_bind_img (the image banks), found
#     from the class heads of Src/;
#   - the data types that objects hold and hand out (DATA_TYPES below:
#     curves and curve grids, parameters and their definitions, the object
#     tree's branch, and c_obj itself);
#   - pixel and vertex data: a pointer of a plain element type (bytes,
#     integers, floats, the vector types) whose name says it is pixels,
#     vertices, points, a row, a frame, an image or a mesh (DATA_NAMES).
#   - records that an object holds by value in a container (directly or in a
#     part it holds by value: a flock's boids in its set), and such a part:
#     a pointer to one, or an iterator over them, from anywhere but their
#     holder (and a record's pointer back to its holder);
#   - a class deriving from an object class through a template that derives
#     from its parameter ("class c_x : public with_rows<c_bdd>");
#   - a typedef or a using that names a pointer to any of these (or the
#     class itself).
# Looked at: a pointer, a reference, an array of pointers, a container whose
# element or key is such a pointer, an iterator over such records, in a
# class or struct (members and statics; every declarator of a statement,
# those after an initializer too), at file or namespace scope, or a
# function's static. In function bodies: a row's value set to a field
# reached through another object's pointer or to an address a call filled
# in ("Fn (row storage) name"); a local pointer or reference to any of these
# used again after a script call in its block, the calls of the file's own
# functions that reach one included ("Fn (local across a script call)
# name"); a lambda with captures assigned to a member, a global or a hook
# ("Fn (lambda capture kept) target"); a raw this in the statement that
# starts a thread in a member of an object or counted class ("Class::fn
# (this to a thread)"). Not looked at: pointers to classes that are not
# objects (GL buffers, loaders, list nodes), to functions, to text; locals
# that live one call and make no script call.
# Not a raw pointer: c_obj_link<T> (the link), std::unique_ptr/shared_ptr.
# Owned: a trailing comment "// owned" on the declaration (the class deletes
# it; "// owned by ..." says the opposite and does not count).
#
# The reviewed list: one entry a line, "file | name | reason", the file from
# the top of the tree, the name as the check prints it (Class::member, a
# file-scope name, or "(local static) name" with its class when it is in a
# member function), the reason why it cannot outlive what it points at
# ("open: ..." for one not yet shown so). '#' starts a comment line. The
# failure prints each missing entry ready to paste, with <reason> to fill,
# each entry to take out, and each entry listed twice.
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
REVIEWED_FILE = os.path.join(ROOT, "scripts", "raw_links_reviewed.txt")

# The bases whose classes are followed, directly or not: c_obj_ui, the base
# of every object of the tree (modules, layers, nodes, cameras, banks),
# c_img_base, the images, and c_bind_img, the image banks.
OBJECT_BASES = ("c_obj_ui", "c_img_base", "c_bind_img")
# Data that lives inside an object and that another one may be handed a
# pointer to: curves and curve grids, parameters and their definitions, the
# tree's branch; and the plain counted base itself.
DATA_TYPES = {"c_obj", "c_curve_3d", "c_curve_flat", "c_grid_point3d", "c_param", "c_param_def", "c_branch"}
# Element types of pixel and vertex data, and the names that say a pointer of
# such a type points at pixels or vertices.
ELEMENT_TYPES = {
    "UINT8", "INT8", "UINT16", "INT16", "UINT32", "INT32", "FLOAT32", "FLOAT64",
    "float", "double", "BYTE", "uint8_t", "uint16_t", "uint32_t", "int16_t", "int32_t",
    "v2f", "v3f", "v4f", "v2d", "v3d", "v4d",
}
DATA_NAMES = re.compile(r"(pix|pixel|vert|vertex|vertices|row|frame|image|img|texel|mesh|point)", re.I)

# Text is not a record: a pointer to text is not this check's matter.
NOT_RECORDS = {"o_str"}

OWNED_MARK = re.compile(r"//\s*owned\b(?!\s+by\b)", re.I)
IDENT = re.compile(r"[A-Za-z_]\w*")


TOKEN = re.compile(
    r"(?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)"
    r"|(?P<line>//[^\n]*)"
    r"|(?P<block>/\*(?:.*?\*/|.*\Z))"
    r'|(?P<raw>(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"(?P<delim>[^(\s"]{0,16})\((?:.*?\)(?P=delim)"|.*\Z))'
    r"|(?P<sep>(?<=[A-Za-z0-9])'(?=[A-Za-z0-9]))"
    r'|(?P<str>"(?:\\.|[^"\\\n])*"?)'
    r"|(?P<chr>'(?:\\.|[^'\\\n])*'?)",
    re.M | re.S)


def strip_code(text):
    """The text with comments, strings and preprocessor lines blanked (line
    breaks kept), and the comment of each line by its number (1-based)."""
    out = []
    comments = {}
    pos = 0
    line = 1
    for m in TOKEN.finditer(text):
        start = m.start()
        line += text.count("\n", pos, start)
        out.append(text[pos:start])
        body = m.group(0)
        nl = body.count("\n")
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        if kind == "pp":
            out.append("\n" * nl)
        elif kind == "line":
            comments[line] = comments.get(line, "") + body
        elif kind == "block":
            comments[line] = comments.get(line, "") + body.split("\n")[0]
            out.append(" " + "\n" * nl)
        elif kind == "raw":
            out.append('""' + "\n" * nl)
        elif kind == "sep":
            out.append(" ")
        else:
            out.append(body[0] * 2 + "\n" * nl)
        line += nl
        pos = m.end()
    out.append(text[pos:])
    return "".join(out), comments


def top_level(s, chars):
    """Positions of the characters of `chars` in s outside (), [], {}, <>."""
    depth = 0
    angle = 0
    found = []
    for k, c in enumerate(s):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "<" and depth == 0:
            # a template argument list, not a comparison or a shift
            if not s[k + 1:k + 2] in ("<", "=") and not s[k - 1:k] == "<":
                angle += 1
                continue
        elif c == ">" and depth == 0 and angle > 0 and s[k - 1:k] != "-":
            angle -= 1
            continue
        if depth == 0 and angle == 0 and c in chars:
            found.append(k)
    return found


class Decl:
    """One statement of a class, a namespace or a function body."""

    def __init__(self, text, line, end_line, scope, cls, kind):
        self.text = text
        self.line = line
        self.end_line = end_line
        self.scope = scope    # "class", "namespace" or "code"
        self.cls = cls        # the enclosing class name, or None
        self.kind = kind      # "class", "struct", "union" for a class scope


CLASS_HEAD = re.compile(
    r"^(?:template\s*<.*>\s*)?(?:typedef\s+)?(class|struct|union)\b(?:\s+alignas\s*\([^)]*\))?"
    r"(?:\s+\[\[[^\]]*\]\])?\s*([A-Za-z_]\w*)?\s*(?:final\s*)?(?::(.*))?$", re.S)
PUNCT = re.compile(r"[;{}]")
BRACE = re.compile(r"[{}]")
ENUM_HEAD = re.compile(r"^(?:typedef\s+)?enum\b")
NAMESPACE_HEAD = re.compile(r'^(?:inline\s+)?namespace\b|^extern\s*"C"')


def statements(code):
    """Every statement of the stripped code with its scope: the text since the
    last ';', '{' or '}' of its scope (a brace initializer kept in it as
    "{}"), and the class heads met on the way as (name, base list)."""
    # each scope: (kind, class name); kind is "namespace", "class", "enum" or
    # "code" (a function body and the blocks in it)
    stack = [("namespace", None)]
    buf = []
    buf_line = None
    line = 1
    out = []
    heads = []
    funcs = []
    # the function bodies open: (depth of the stack at the body, head, class, start, line)
    open_funcs = []
    init_depth = 0
    i, n = 0, len(code)

    def flush(end_line):
        nonlocal buf, buf_line
        raw = "".join(buf)
        if stack[-1][0] == "code" and "static" not in raw and "thread_local" not in raw:
            # a statement of a function body: only its statics are looked at
            buf = []
            buf_line = None
            return
        if buf_line is not None:
            # the statement's line is that of its first word after any access label
            start = len(raw) - len(raw.lstrip())
            label = re.match(r"\s*(?:(?:public|private|protected)\s*:\s*)*", raw[start:])
            buf_line += raw[start:start + label.end()].count("\n")
        text = " ".join(raw.split())
        text = MACRO_CALL.sub("", text).strip()
        if text:
            out.append(Decl(text, buf_line or end_line, end_line, stack[-1][0], stack[-1][1], None))
        buf = []
        buf_line = None

    while True:
        m = (BRACE if init_depth > 0 else PUNCT).search(code, i)
        k = m.start() if m else n
        chunk = code[i:k]
        if init_depth == 0:
            if buf_line is None:
                lead = len(chunk) - len(chunk.lstrip())
                if lead < len(chunk):
                    buf_line = line + chunk.count("\n", 0, lead)
            buf.append(chunk)
        line += chunk.count("\n")
        if not m:
            break
        c = code[k]
        i = k + 1
        if init_depth > 0:
            # inside a brace initializer or a lambda's body: skipped
            if c == "{":
                init_depth += 1
            else:
                init_depth -= 1
                if init_depth == 0:
                    buf.append("{}")
            continue
        if c == ";":
            flush(line)
        elif c == "{":
            head = MACRO_CALL.sub("", " ".join("".join(buf).split())).strip()
            head = re.sub(r"^(?:(?:public|private|protected)\s*:\s*)+", "", head)
            scope = stack[-1][0]
            m = CLASS_HEAD.match(head)
            if m and "(" not in head.split(":")[0] and "=" not in head:
                name = m.group(2)
                heads.append((name, m.group(3) or "", head))
                stack.append(("class", name or (stack[-1][1] or "") + "::<unnamed>"))
                buf = []
                buf_line = None
            elif ENUM_HEAD.match(head):
                stack.append(("enum", stack[-1][1]))
                buf = []
                buf_line = None
            elif NAMESPACE_HEAD.match(head):
                stack.append(("namespace", None))
                buf = []
                buf_line = None
            elif head and (top_level(head, "=") or (scope != "code" and "(" not in head)
                           or (scope == "code" and re.match(r"^return\b", head))):
                init_depth = 1
            else:
                if scope != "code":
                    open_funcs.append((len(stack), head, stack[-1][1] if scope == "class" else None, k + 1, line))
                flush(line)
                stack.append(("code", stack[-1][1] if scope != "namespace" else None))
        elif c == "}":
            flush(line)
            if len(stack) > 1:
                if open_funcs and open_funcs[-1][0] == len(stack) - 1:
                    _, fhead, fcls, fstart, fline = open_funcs.pop()
                    funcs.append(Function(fhead, fcls, code[fstart:k], fline, code.count("\n", 0, fstart)))
                kind, name = stack.pop()
                if kind == "class":
                    # what follows a class's '}' names variables of it
                    buf = ["struct_value "]
                    buf_line = line
    flush(line)
    return out, heads, funcs


class Function:
    """A function's body: its head (the text before its '{'), the class it is
    defined in (inline) or named by (Class::name), its body and where the
    body starts."""

    def __init__(self, head, cls, body, line, start_newlines):
        self.head = head
        self.body = body
        self.line = line
        self.start_line = start_newlines + 1
        paren = head.find("(")
        before = head[:paren] if paren >= 0 else head
        m = re.search(r"((?:[A-Za-z_]\w*\s*(?:<[^<>]*>)?\s*::\s*)*~?[A-Za-z_]\w*)\s*$", before)
        self.name = re.sub(r"\s+", "", m.group(1)) if m else "<function>"
        q = re.match(r"^(?:.*::)?([A-Za-z_]\w*)::~?[A-Za-z_]\w*$", self.name)
        self.cls = cls or (q.group(1) if q else None)
        if cls and "::" not in self.name:
            self.name = cls + "::" + self.name

    def line_of(self, pos):
        return self.start_line + self.body.count("\n", 0, pos)


# A macro called without a ';' (upper-case name, its arguments), as a class
# body's DECLARE_... lines.
MACRO_CALL = re.compile(r"^(?:[A-Z][A-Z0-9_]+\s*\((?:[^()]|\([^()]*\))*\)\s*)+(?=[A-Za-z_]|$)")


SPECIFIERS = re.compile(r"^(?:(?:static|inline|constexpr|constinit|mutable|extern|thread_local|volatile|register"
                        r"|public|private|protected)\b\s*:?\s*)+")
SKIP_START = re.compile(r"^(?:extern|using|typedef|friend|template|static_assert|return|goto|case|default|delete|throw"
                        r"|co_return|break|continue|operator|namespace|enum|class|struct|union)\b")


def declarators(text):
    """(name, full type text, is_static) of each variable a declaration
    names; empty for a function, a type or an expression."""
    t = re.sub(r"\[\[[^\]]*\]\]", " ", text).strip()
    t = re.sub(r"^(?:(?:public|private|protected)\s*:\s*)+", "", t)
    is_static = bool(re.match(r"^(?:(?:inline|constexpr|constinit|mutable|extern|thread_local|volatile)\s+)*"
                              r"(?:static|extern|thread_local)\b", t))
    if re.match(r"^(?:(?:inline|constexpr|constinit|static|thread_local)\s+)*extern\b", t):
        return [], True  # declared here, kept where it is defined
    t = SPECIFIERS.sub("", t).strip()
    if not t or SKIP_START.match(t) or re.search(r"\boperator\b", t):
        return [], False
    # each declarator with its own initializer cut: a second one after an
    # initializer ("= nullptr, *b") is a declarator too
    parts = []
    for a, b in zip([0] + [k + 1 for k in top_level(t, ",")], top_level(t, ",") + [len(t)]):
        part = t[a:b]
        eq = top_level(part, "=")
        if eq:
            part = part[:eq[0]]
        br = top_level(part, "{")
        if br:
            part = part[:br[0]]
        parts.append(part.strip())
    first = parts[0] if parts else ""
    if "(" in first.replace("alignas(", "").replace("decltype(", ""):
        # a function, a pointer to one, a call or a constructor's arguments
        return [], is_static
    result = []
    base = None
    for k, part in enumerate(parts):
        part = re.sub(r":\s*\d+\s*$", "", part.strip())  # a bit field's width
        part = re.sub(r"(\[[^\]]*\])+$", lambda m: " " + m.group(0), part).strip()
        arr = re.search(r"(\[[^\]]*\])+$", part)
        core = part[:arr.start()].strip() if arr else part
        m = re.search(r"([A-Za-z_]\w*)$", core)
        if not m:
            return [], is_static
        name = m.group(1)
        typ = core[:m.start()].strip()
        if k == 0:
            if not typ or typ in ("const", "unsigned", "signed", "long", "short"):
                return [], is_static  # an expression statement or a plain name
            # the base type: the type without the first declarator's pointers
            base = re.sub(r"[\s*&]+(const\s*)?$", "", typ)
        else:
            typ = (base or "") + " " + typ
        if typ.endswith("::"):
            continue  # the definition of a class's static, kept where it is declared
        if arr:
            typ += " []"
        result.append((name, typ, is_static))
    return result, is_static


WRAPPERS = re.compile(r"\b(?:std::)?(?:unique_ptr|shared_ptr|weak_ptr|function|c_obj_link)\s*<")


def unwrap(typ):
    """The type with the owning and linking wrappers' arguments removed."""
    while True:
        m = WRAPPERS.search(typ)
        if not m:
            return typ
        depth = 1
        k = m.end()
        while k < len(typ) and depth:
            if typ[k] == "<":
                depth += 1
            elif typ[k] == ">":
                depth -= 1
            k += 1
        typ = typ[:m.start()] + " LINKED " + typ[k:]


def derived(bases, tops):
    """The classes of tops and every class deriving from one, directly or not."""
    out = set(tops)
    changed = True
    while changed:
        changed = False
        for name, bs in bases.items():
            if name not in out and bs & out:
                out.add(name)
                changed = True
    return out


def scan(root):
    """Every raw pointer of Src/: a list of dicts."""
    files = []
    for d, dirs, names in os.walk(os.path.join(root, "Src")):
        dirs.sort()
        for name in sorted(names):
            if name.endswith((".cpp", ".h", ".hpp", ".inc")):
                files.append(os.path.join(d, name))
    parsed = []
    bases = {}
    # templates that derive from one of their parameters: {name: [indices]}
    forwarding = {}
    uses = []  # (class, base text) for the template arguments passed on
    known = set()
    for path in files:
        with open(path, errors="replace") as fh:
            code, comments = strip_code(fh.read())
        decls, heads, funcs = statements(code)
        for name, base_text, head in heads:
            if name:
                known.add(name)
                plain = re.sub(r"\b(?:public|private|protected|virtual)\b", "", base_text)
                bs = set(re.findall(r"([A-Za-z_]\w*)\s*(?:<[^{]*?>)?\s*(?:,|$)", plain))
                bases.setdefault(name, set()).update(bs)
                uses.append((name, plain))
                t = re.match(r"^template\s*<(.*?)>\s*(?:class|struct)\b", head)
                if t:
                    params = re.findall(r"(?:class|typename)\s+([A-Za-z_]\w*)", t.group(1))
                    at = [k for k, prm in enumerate(params) if prm in bs]
                    if at:
                        forwarding[name] = at
        parsed.append((path, decls, comments, funcs))
    # A class whose base is a template's parameter derives from the argument
    # given for it: "class c_x : public with_y<c_bdd>".
    for name, plain in uses:
        for m in re.finditer(r"([A-Za-z_]\w*)\s*<((?:[^<>]|<[^<>]*>)*)>", plain):
            if m.group(1) in forwarding:
                args = [x.strip() for x in m.group(2).split(",")]
                for k in forwarding[m.group(1)]:
                    if k < len(args):
                        arg = re.match(r"(?:const\s+)?([A-Za-z_]\w*)", args[k])
                        if arg:
                            bases[name].add(arg.group(1))
    objects = derived(bases, set(OBJECT_BASES))
    # The classes of counted objects too (deriving from c_obj): a thread
    # handed one's raw this outlives it unless its delete waits.
    counted = derived(bases, objects | {"c_obj"})
    # Records that objects hold by value in a container, directly or in a
    # part they hold by value (a flock's boids in the module's set): a
    # pointer to one, or an iterator over them, points into that object's
    # data; so does a pointer to the part that holds them.
    container_re = re.compile(r"\b(?:std::)?(?:vector|deque|list|forward_list|array)\s*<\s*(?:const\s+)?"
                              r"([A-Za-z_]\w*)\s*[,>]")
    members = {}  # class -> [(type text)] of its by-value members
    for path, decls, comments, funcs in parsed:
        for d in decls:
            if d.scope == "class" and d.cls:
                for name, typ, st in declarators(d.text)[0]:
                    if not st and "*" not in typ and "&" not in typ:
                        members.setdefault(d.cls, []).append(typ)
    records = set()
    parts = set()
    # the classes that hold each record in a container of their own
    record_holders = {}
    holders = set(objects)
    for _ in range(2):
        for cls in sorted(holders):
            for typ in members.get(cls, []):
                for m in container_re.finditer(unwrap(typ)):
                    if m.group(1) in known and m.group(1) not in objects and m.group(1) not in NOT_RECORDS:
                        records.add(m.group(1))
                        record_holders.setdefault(m.group(1), set()).add(cls)
                        if cls not in objects:
                            parts.add(cls)
        holders = set(objects)
        for cls in list(objects):
            for typ in members.get(cls, []):
                m = re.match(r"^(?:const\s+)?([A-Za-z_]\w*)$", typ.strip())
                if m and m.group(1) in known and m.group(1) not in objects:
                    holders.add(m.group(1))
    tracked = objects | DATA_TYPES | records | parts
    # Aliases: a typedef or a using of a tracked class names that class; of a
    # pointer to one, a pointer without its '*'.
    aliases = {}
    for path, decls, comments, funcs in parsed:
        for d in decls:
            m = re.match(r"^typedef\s+([^(){}]+?)\s*\b([A-Za-z_]\w*)$", d.text) or \
                re.match(r"^using\s+([A-Za-z_]\w*)\s*=\s*([^(){}]+)$", d.text)
            if not m:
                continue
            if d.text.startswith("typedef"):
                target, alias = m.group(1), m.group(2)
            else:
                alias, target = m.group(1), m.group(2)
            aliases[alias] = target.strip()
    pointer_aliases = {}
    changed = True
    while changed:
        changed = False
        for alias, target in aliases.items():
            if alias in tracked or alias in pointer_aliases:
                continue
            m = re.match(r"^(?:const\s+)?([A-Za-z_]\w*)\s*(?:const\s*)?([*&]?)\s*(?:const)?$", target)
            if not m:
                continue
            if m.group(1) in tracked and not m.group(2):
                tracked = tracked | {alias}
                changed = True
            elif (m.group(1) in tracked or m.group(1) in pointer_aliases) and m.group(2):
                pointer_aliases[alias] = pointer_aliases.get(m.group(1), m.group(1))
                changed = True
            elif m.group(1) in pointer_aliases and not m.group(2):
                pointer_aliases[alias] = pointer_aliases[m.group(1)]
                changed = True
    alias_re = re.compile(r"\b(" + "|".join(sorted(map(re.escape, pointer_aliases), key=len, reverse=True))
                          + r")\b(?!\s*::)") if pointer_aliases else None
    tracked_names = "|".join(sorted(map(re.escape, tracked), key=len, reverse=True))
    iterator_re = re.compile(r"<\s*(?:const\s+)?(" + tracked_names + r")\b[^;]*>\s*::\s*"
                             r"(?:const_|reverse_|const_reverse_)?iterator\b")
    tracked_re = re.compile(r"\b(" + tracked_names + r")\b\s*(?:const\s*)?(?:\*|&)")
    element_re = re.compile(r"\b(" + "|".join(sorted(ELEMENT_TYPES, key=len, reverse=True))
                            + r")\b\s*(?:const\s*)?\*")
    found = []
    for path, decls, comments, funcs in parsed:
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        for d in decls:
            if d.scope == "code" and not re.match(r"^(?:(?:const|constexpr|inline|thread_local)\s+)*"
                                                   r"(?:static|thread_local)\b(?!_)", d.text):
                continue
            if d.scope == "enum":
                continue
            decs, is_static = declarators(d.text)
            for name, typ, st in decs:
                u = unwrap(typ)
                hit = tracked_re.search(u)
                what = None
                it = iterator_re.search(u)
                pa = alias_re.search(u) if alias_re else None
                if it:
                    what = it.group(1) + " iterator"
                elif hit:
                    what = hit.group(1)
                elif pa:
                    what = pointer_aliases[pa.group(1)]
                else:
                    e = element_re.search(u)
                    if e and DATA_NAMES.search(name):
                        what = e.group(1) + " data"
                if what is None:
                    continue
                # A holder's own pointers into its container, and a record's
                # pointer to its holder, live and go with the holder.
                if d.scope == "class" and (d.cls in record_holders.get(what, ()) or
                                           what in {h for r, hs in record_holders.items() if r == d.cls for h in hs}):
                    continue
                comment = " ".join(comments.get(k, "") for k in range(d.line, d.end_line + 1))
                if d.scope == "class":
                    where = (d.cls or "") + "::" + name
                    kind = "static" if st else "member"
                elif d.scope == "namespace":
                    where = name
                    kind = "static"
                else:
                    where = (d.cls + "::" if d.cls else "") + "(local static) " + name
                    kind = "local static"
                found.append({
                    "file": rel, "line": d.line, "name": where, "type": re.sub(r"\s+([*&])", r"\1", " ".join(typ.split())),
                    "kind": kind, "owned": bool(OWNED_MARK.search(comment)), "what": what,
                })
        # The file's functions that call into the script layer, directly or
        # through another of the file's own.
        calling = {f.name.split("::")[-1] for f in funcs if SCRIPT_CALL.search(f.body)}
        changed = True
        while changed and calling:
            changed = False
            via = re.compile(r"\b(?:" + "|".join(map(re.escape, sorted(calling))) + r")\s*(?:<[^;(){}]*>)?\s*\(")
            for f in funcs:
                short = f.name.split("::")[-1]
                if short not in calling and via.search(f.body):
                    calling.add(short)
                    changed = True
        via = re.compile(r"\b(?:" + "|".join(map(re.escape, sorted(calling))) + r")\s*(?:<[^;(){}]*>)?\s*\(") \
            if calling else None
        for f in funcs:
            for line, name, typ in body_findings(f, tracked_re, counted, alias_re, via):
                found.append({"file": rel, "line": line, "name": name, "type": typ, "kind": "code",
                              "owned": False, "what": typ})
    return found


# Calls into the script layer: what a local kept across one may have lost.
SCRIPT_CALL = re.compile(r"\b(?:lua_pcall\w*|lua_call|lua_resume|call_lua|do_fn_\w+|script_hook_call|lua::do_\w+"
                         r"|lua_hook_\w+)\s*\(|(?:\.|->)\s*(?:(?:lua|script)\w*|\w*_(?:lua|script)(?:_\w*)?|contact)\s*\(")
THREAD_START = re.compile(r"\bstd::(?:thread|jthread|async)\b")


def statement_at(body, pos):
    """The statement of the body that holds pos: from the last ';', '{' or
    '}' before it to the next ';'."""
    start = max(body.rfind(c, 0, pos) for c in ";{}") + 1
    end = body.find(";", pos)
    return body[start:end if end >= 0 else len(body)]


def body_findings(f, tracked_re, objects, alias_re, via=None):
    """What a function's body keeps past its call, or past a script call:
    (line, name as the list names it, what)."""
    out = []
    body = f.body
    # A row whose value storage is in another object: the row's value is set
    # to the address of a field reached through another object's pointer,
    # or to an address a call filled in.
    for m in re.finditer(r"(?:->|\.)\s*value\s*=(?!=)\s*([^;]+);", body):
        rhs = m.group(1).strip()
        through = re.match(r"^&\s*\(?\s*([A-Za-z_]\w*)\s*->", rhs)
        filled = re.match(r"^([A-Za-z_]\w*)$", rhs)
        if through and through.group(1) != "this":
            out.append((f.line_of(m.start()), f"{f.name} (row storage) {through.group(1)}", "row value"))
        elif filled and re.search(r"&\s*" + re.escape(filled.group(1)) + r"\b", body[:m.start()]):
            out.append((f.line_of(m.start()), f"{f.name} (row storage) {filled.group(1)}", "row value"))
    # A local pointer (or iterator) to an object or its data, used again
    # after a script call made while it was held.
    locals_re = [r"\b(?:" + tracked_re.pattern[3:-len(r")\b\s*(?:const\s*)?(?:\*|&)")] + r")\s*(?:const\s*)?[*&]\s*"
                 r"([A-Za-z_]\w*)\s*(?:=|;|,|:)"]
    if alias_re:
        locals_re.append(alias_re.pattern[:-len(r"(?!\s*::)")] + r"\s+([A-Za-z_]\w*)\s*(?:=|;)")
    calls = sorted([c.start() for c in SCRIPT_CALL.finditer(body)] +
                   ([c.start() for c in via.finditer(body)] if via else []))
    seen = set()
    if calls:
        for pattern in locals_re:
            for m in re.finditer(pattern, body):
                name = m.group(m.lastindex)
                if name in seen or body.count("(", 0, m.start()) > body.count(")", 0, m.start()):
                    continue  # a lambda's parameter
                # the declaration's block: from it to where that block closes
                depth, end = 0, len(body)
                for k in range(m.end(), len(body)):
                    if body[k] == "{":
                        depth += 1
                    elif body[k] == "}":
                        depth -= 1
                        if depth < 0:
                            end = k
                            break
                later = [c for c in calls if m.end() < c < end]
                if not later:
                    continue
                after = body.find(";", later[0])
                if 0 <= after < end and re.search(r"\b" + re.escape(name) + r"\b", body[after:end]):
                    seen.add(name)
                    out.append((f.line_of(m.start()), f"{f.name} (local across a script call) {name}", "local"))
    # A lambda that captures a pointer (or this, or everything) kept past the
    # call: assigned to a member, a global or a service's hook.
    for m in re.finditer(r"([A-Za-z_][\w.\->\[\]:]*)\s*=\s*\[([^\]]*)\]", body):
        target, captures = m.group(1), m.group(2).strip()
        before = statement_at(body, m.start())
        lead = before[:before.find(target)].strip() if target in before else ""
        if lead or not captures or target in ("auto",):
            continue
        if not ("." in target or "->" in target or "::" in target):
            # a plain name: a local unless it was never declared here
            if re.search(r"\b" + re.escape(target) + r"\s*(?:=|;|\{)", body[:m.start()]):
                continue
        kept = [c.strip() for c in captures.split(",")]
        if any(c in ("this", "*this", "&", "=") or re.match(r"^&?[A-Za-z_]\w*$", c) for c in kept):
            out.append((f.line_of(m.start()), f"{f.name} (lambda capture kept) {target}", "capture"))
    # A raw this handed to a thread by an object's member.
    if f.cls in objects:
        for m in THREAD_START.finditer(body):
            if re.search(r"\bthis\b", statement_at(body, m.start())):
                out.append((f.line_of(m.start()), f"{f.name} (this to a thread)", "this"))
    return out


def read_reviewed(path):
    """The reviewed list: {(file, name): (reason, line number)}."""
    entries = {}
    errors = []
    if not os.path.isfile(path):
        return entries, errors
    with open(path) as fh:
        for k, raw in enumerate(fh, 1):
            s = raw.strip()
            if not s or s.startswith("#"):
                continue
            fields = [f.strip() for f in s.split("|")]
            if len(fields) != 3 or not all(fields) or fields[2] == "<reason>":
                errors.append(f"{os.path.relpath(path, ROOT)}:{k}: want 'file | member | reason': {s}")
                continue
            key = (fields[0], fields[1])
            if key in entries:
                errors.append(f"{os.path.relpath(path, ROOT)}:{k}: listed twice (first on line {entries[key][1]}), "
                              f"keep one: {fields[0]} | {fields[1]}")
                continue
            entries[key] = (fields[2], k)
    return entries, errors


def main():
    args = sys.argv[1:]
    found = scan(ROOT)
    reviewed, errors = read_reviewed(REVIEWED_FILE)
    keys = set()
    new = []
    for f in found:
        key = (f["file"], f["name"])
        keys.add(key)
        if f["owned"]:
            state = "owned"
        elif key in reviewed:
            state = "listed"
        else:
            state = "NEW"
            # one entry a name, however many places the name is found
            if key not in {(n["file"], n["name"]) for n in new}:
                new.append(f)
        if "--list" in args:
            print(f"{state:6} {f['file']}:{f['line']}: {f['name']} ({f['type']})")
    gone = sorted(k for k in reviewed if k not in keys)
    owned = sum(1 for f in found if f["owned"])
    failed = bool(errors)
    for e in errors:
        print("check_raw_links: " + e)
    for f in new:
        failed = True
        print(f"check_raw_links: raw pointer kept: {f['file']}:{f['line']}: {f['name']} ({f['type']})")
    if new:
        print("check_raw_links: keep a c_obj_link<T> instead, mark an owned one '// owned', or add to "
              "scripts/raw_links_reviewed.txt (replace <reason> by why it cannot outlive its target):")
        for f in new:
            print(f"    {f['file']} | {f['name']} | <reason>")
    for g in gone:
        failed = True
        print(f"check_raw_links: listed but no longer in the tree (remove it from the list): {g[0]} | {g[1]}")
    print(f"check_raw_links: {len(found)} raw pointers kept, {owned} owned, "
          f"{len(found) - owned - len(new)} listed, {len(new)} new, {len(gone)} listed and gone")
    if failed:
        print("check_raw_links: FAILED")
        return 1
    print("check_raw_links: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
