"""Reads ARCHITECTURE.md against the tree; called by check_architecture.sh.

argv: the tree's files (one path a line on stdin, from the root), and the
library graph CMake writes (target, folder, linked targets), or nothing when
the tree is not configured: the layer check then cannot run and says so.
Each failure is printed with what to change; the exit code is 1 if any.
"""
import os
import re
import sys

TOP = re.compile(r"^(tests|bench|fuzz|examples|build[^/]*)(/|$)")
POSIX_HEADER = re.compile(
    r"^\s*#\s*include\s*<(unistd|fcntl|termios|pthread|dlfcn|poll|netdb|signal|dirent|ifaddrs|"
    r"sys/[\w/]+|netinet/\w+|arpa/\w+|linux/\w+|net/\w+)\.h>"
)
QT_HEADER = re.compile(r"^\s*#\s*include\s*<Q\w+")
# Names the map writes in backticks that name no code of the tree: the two
# patterns of the member-field rule and Qt's string class.
NOT_CODE_NAMES = {"FName", "name_", "QString"}
NAMESPACE_OPEN = re.compile(r"^\s*(?:inline\s+)?namespace\s*([\w:]*)\s*\{")
# Lines that only name what another file defines.
DECLARATION_ONLY = re.compile(
    r"^\s*((template\s*<[^>]*>\s*)?(class|struct|union)\s+\w+\s*;|enum\s+(class\s+)?\w+\s*:\s*[\w:]+\s*;"
    r"|using\s+[\w:]+\s*=\s*[^;]+;|using\s+namespace\s+[\w:]+\s*;|using\s+[\w:]+\s*;)\s*$"
)
MEMBER = re.compile(r"^\s+[A-Za-z_:<>, *&]+\s\*?(\w+)(\s*=\s*[^;]*|\{[^;]*\})?;\s*(//.*)?$")


def strip_line(line, state):
    """The line without comments and string or character literals."""
    out = []
    i, n = 0, len(line)
    while i < n:
        if state["block"]:
            j = line.find("*/", i)
            if j < 0:
                return "".join(out)
            state["block"] = False
            i = j + 2
            continue
        c = line[i]
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            state["block"] = True
            i += 2
            continue
        if c in "\"'":
            if c == '"' and i > 0 and line[i - 1] == "R":
                break
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def defined_namespaces(path):
    """The namespaces the file defines something in; anonymous ones as ''."""
    stack = []  # [name, depth at its brace, defines something]
    depth = 0
    found = set()
    state = {"block": False}
    with open(path, encoding="utf-8", errors="replace") as fh:
        for raw in fh:
            line = strip_line(raw, state)
            m = NAMESPACE_OPEN.match(line)
            if m:
                stack.append([m.group(1), depth, False])
                line = line[m.end():]
                depth += 1
            body = line.strip()
            if stack and depth == stack[-1][1] + 1 and body and not body.startswith("}") \
                    and not DECLARATION_ONLY.match(line):
                stack[-1][2] = True
            for ch in line:
                if ch == "{":
                    depth += 1
                elif ch == "}":
                    depth -= 1
                    if stack and stack[-1][1] == depth:
                        if stack[-1][2]:
                            found.add("::".join(s[0] for s in stack))
                        stack.pop()
    return found


def ticked(text):
    return re.findall(r"`([^`]+)`", text)


def table_rows(doc, header):
    """The rows under the table whose header line starts with `header`, as cell lists."""
    lines = doc.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(header):
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                rows.append([c.strip() for c in row.strip().strip("|").split("|")])
            return rows
    return None


def covers(entry, folder):
    return folder == entry or folder.startswith(entry + "/")



# Words that only ever precede a call, never a declared name.
NOT_A_TYPE = {"return", "else", "new", "delete", "throw", "case", "goto", "co_return", "co_await", "co_yield",
              "using", "typedef", "sizeof", "alignof", "decltype", "noexcept", "if", "while", "for", "switch",
              "do", "not", "and", "or", "operator", "template", "typename", "public", "private", "protected"}
# A declaration of a function: the type words, then the (qualified) name and "(".
FUNCTION_DECL = re.compile(
    r"^\s*(?:template\s*<[^;{]*>\s*)?((?:[\w:<>,\[\]]+[\s*&]+)+?)((?:\w+::)*~?\w+)\s*\(")
# A constructor or destructor defined outside its class: no type words.
QUALIFIED_DEF = re.compile(r"^\s*((?:\w+::)+~?\w+)\s*\(")
# A field, variable or constant: type words, the name, then "=", ";", "{" or "[".
VARIABLE_DECL = re.compile(r"^\s*(?:[\w:<>,]+[\s*&]+)+(\w+)\s*(?:=|;|\{|\[)")
MACRO_DEF = re.compile(r"^\s*#\s*define\s+(\w+)")
TYPE_DEF = re.compile(r"\b(?:class|struct|union|enum(?:\s+class)?|namespace)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)")
ALIAS_DEF = re.compile(r"\busing\s+(\w+)\s*=")
ENUMERATOR = re.compile(r"^\s*([A-Za-z_]\w*)\s*(?:=[^,;]*)?,?\s*$")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(:[^;{]*)?\{")


def stripped_text(path):
    """The file without comments and literals, lines kept."""
    state = {"block": False}
    with open(path, encoding="utf-8", errors="replace") as fh:
        return "\n".join(strip_line(raw.rstrip("\n"), state) for raw in fh)


def outer_level(body):
    """A class body with the bodies nested in it (inline functions, nested
    classes, initialisers) emptied, so only the class's own declarations stay."""
    out = []
    depth = 0
    for ch in body:
        if ch == "{":
            depth += 1
            if depth == 1:
                out.append("{")
            continue
        if ch == "}":
            depth -= 1
            if depth == 0:
                out.append("};\n")
            continue
        if depth == 0:
            out.append(ch)
    return "".join(out)


def declared_in(text):
    """Names a run of declarations declares: functions, fields, constants, types."""
    names = set()
    for stmt in re.split(r"[;}]|\{\};", text):
        stmt = re.sub(r"^\s*(?:public|private|protected)\s*:", "", stmt.strip())
        flat = " ".join(stmt.split())
        m = FUNCTION_DECL.match(flat)
        if m and not (set(re.findall(r"\w+", m.group(1))) & NOT_A_TYPE):
            names.add(m.group(2).split("::")[-1])
            continue
        m = re.match(r"^(?:explicit\s+|constexpr\s+|inline\s+|virtual\s+)*(~?\w+)\s*\(", flat)
        if m:
            names.add(m.group(1))
            continue
        m = re.match(r"^(?:[\w:<>,]+[\s*&]+)+(\w+)\s*(?:=.*|\{.*|\[.*)?$", flat)
        if m and not (set(re.findall(r"\w+", flat.split("=")[0])) & NOT_A_TYPE):
            names.add(m.group(1))
        names.update(TYPE_DEF.findall(flat))
        names.update(ALIAS_DEF.findall(flat))
    return names


SCOPE_HEAD = re.compile(r"\b(?:namespace|class|struct|union|enum)\b[^()]*$|\bextern\s*$|=\s*$")


def declaration_lines(text):
    """The lines that start outside every function body: where a namespace,
    class or enumeration declares its names. A local variable or a call
    inside a body defines nothing the map may name."""
    kinds = []  # per open brace: True for a scope of declarations
    head = []
    out = []
    for line in text.split("\n"):
        if all(kinds):
            out.append(line)
        for ch in line:
            if ch == "{":
                kinds.append(bool(SCOPE_HEAD.search(" ".join("".join(head).split()))) and all(kinds))
                head = []
            elif ch == "}":
                if kinds:
                    kinds.pop()
                head = []
            elif ch == ";":
                head = []
            else:
                head.append(ch)
        head.append(" ")
    return out


def code_index(files):
    """What the tree's code defines: plain names (functions, fields, variables,
    constants, macros, types, enumerators, namespaces), members defined outside
    their class (Class::Member), and each class's members and bases."""
    names = set()
    qualified = set()
    members = {}
    bases = {}
    for f in files:
        text = stripped_text(f)
        for line in declaration_lines(text):
            m = FUNCTION_DECL.match(line)
            if m and not (set(re.findall(r"\w+", m.group(1))) & NOT_A_TYPE):
                name = m.group(2)
                names.add(name.split("::")[-1])
                if "::" in name:
                    parts = name.split("::")
                    qualified.add(parts[-2] + "::" + parts[-1])
            m = QUALIFIED_DEF.match(line)
            if m:
                parts = m.group(1).split("::")
                qualified.add(parts[-2] + "::" + parts[-1])
                names.add(parts[-1])
            m = VARIABLE_DECL.match(line)
            if m and not (set(re.findall(r"\w+", line.split("=")[0])) & NOT_A_TYPE):
                names.add(m.group(1))
            m = MACRO_DEF.match(line)
            if m:
                names.add(m.group(1))
            m = ENUMERATOR.match(line)
            if m and m.group(1) not in NOT_A_TYPE:
                names.add(m.group(1))
        names.update(TYPE_DEF.findall(text))
        names.update(ALIAS_DEF.findall(text))
        for ns in re.findall(r"\bnamespace\s+([\w:]+)", text):
            names.update(ns.split("::"))
        for m in CLASS_HEAD.finditer(text):
            depth = 0
            start = m.end() - 1
            end = len(text)
            for i in range(start, len(text)):
                if text[i] == "{":
                    depth += 1
                elif text[i] == "}":
                    depth -= 1
                    if depth == 0:
                        end = i
                        break
            members.setdefault(m.group(1), set()).update(declared_in(outer_level(text[start + 1:end])))
            if m.group(2):
                bases.setdefault(m.group(1), set()).update(
                    b.split("::")[-1] for b in re.findall(r"([\w:]+)(?:<[^>]*>)?\s*(?:,|$)", m.group(2)[1:].strip()))
    return names, qualified, members, bases


def has_member(cls, member, qualified, members, bases, seen=None):
    """Whether the class or one of its bases declares or defines the member."""
    seen = seen or set()
    if cls in seen:
        return False
    seen.add(cls)
    if cls + "::" + member in qualified or member in members.get(cls, ()):
        return True
    return any(has_member(b, member, qualified, members, bases, seen) for b in bases.get(cls, ()))


def main():
    graph_path = sys.argv[1] if len(sys.argv) > 1 else ""
    files = [l.rstrip("\n") for l in sys.stdin if l.strip()]
    present = set(f for f in files if os.path.exists(f))
    folders = set()
    for f in present:
        d = os.path.dirname(f)
        while d:
            folders.add(d)
            d = os.path.dirname(d)
    names = set(os.path.basename(f) for f in present)
    doc = open("ARCHITECTURE.md", encoding="utf-8").read()
    failed = []
    sources = sorted(f for f in present if f.endswith((".h", ".hpp", ".c", ".cpp")) and not TOP.match(f))

    # --- The library table against the CMake files.
    made = {}
    recursive = set()
    for f in sorted(present):
        if os.path.basename(f) != "CMakeLists.txt" or TOP.match(f):
            continue
        text = open(f, encoding="utf-8").read()
        folder = os.path.dirname(f)
        for m in re.finditer(r"^\s*(?:add_library|jq_folder_library|jq_api_library)\(\s*([A-Za-z_]\w*)(\s+RECURSE)?",
                             text, re.M):
            made[m.group(1)] = folder
            if m.group(2):
                recursive.add(folder)
    library_rows = table_rows(doc, "| Folder | Target | Namespace |") or []
    listed = {}
    listed_namespaces = {}
    for cells in library_rows:
        folder, target = ticked(cells[0])[0].rstrip("/"), ticked(cells[1])[0]
        listed[target] = folder
        listed_namespaces.setdefault(folder, set()).update(ticked(cells[2]))
    for target in sorted(set(made) - set(listed)):
        failed.append("library %s (%s) is missing from the library table" % (target, made[target]))
    for target in sorted(set(listed) - set(made)):
        failed.append("library table names %s, which no CMake file makes" % target)
    for target in sorted(set(made) & set(listed)):
        if made[target] != listed[target]:
            failed.append("library table puts %s in %s; CMake makes it in %s" % (target, listed[target], made[target]))
    library_folders = sorted(set(made.values()), key=len, reverse=True)

    def library_of(path):
        d = os.path.dirname(path)
        for top in sorted(recursive, key=len, reverse=True):
            if covers(top, d):
                return top
        return d if d in library_folders else None

    # --- The namespace column against what each library's files define.
    defined = {}
    detail_failures = []
    for f in sources:
        lib = library_of(f)
        for ns in defined_namespaces(f):
            parts = ns.split("::")
            if "" in parts:
                continue
            if parts[-1].endswith("detail"):
                # Shared private helpers: grid::<folder>_detail in that folder, <ns>::detail elsewhere.
                last = parts[-1]
                if f.startswith("grid/"):
                    ok = parts[0] == "grid" and last in set(
                        p + "_detail" for p in os.path.dirname(f).split("/")[1:])
                else:
                    ok = last == "detail"
                if not ok:
                    detail_failures.append("%s: private helpers in %s; the rule above gives %s" % (
                        f, ns, "grid::%s_detail" % os.path.basename(os.path.dirname(f)) if f.startswith("grid/")
                        else parts[0] + "::detail"))
                continue
            if lib:
                defined.setdefault(lib, {}).setdefault(ns, f)
    failed += detail_failures
    for folder in sorted(set(listed_namespaces) | set(defined)):
        want = listed_namespaces.get(folder, set())
        have = defined.get(folder, {})
        for ns in sorted(set(have) - want):
            failed.append("library table: %s defines namespace %s (e.g. %s), not in its row" % (folder, ns, have[ns]))
        for ns in sorted(want - set(have)):
            failed.append("library table: %s lists namespace %s, which none of its files defines" % (folder, ns))

    # --- The layers against the link graph.
    layer_rows = table_rows(doc, "| Layer | Folders | Depends on |") or []
    if not layer_rows:
        failed.append("ARCHITECTURE.md: the layer table is missing")
    layers = []  # (row index, its folders, its dependency entries)
    for i, cells in enumerate(layer_rows):
        layers.append((i, [t.rstrip("/") for t in ticked(cells[1])], [t.rstrip("/") for t in ticked(cells[2])]))

    def layer_of(folder):
        for i, own, _ in layers:
            if any(covers(e, folder) for e in own):
                return i
        return None

    for lib in library_folders:
        if not TOP.match(lib) and layer_of(lib) is None:
            failed.append("layer table: no layer holds the library folder %s" % lib)
    for i, own, deps in layers:
        for d in deps:
            if TOP.match(d):
                continue
            at = layer_of(d)
            if at is None or at >= i:
                failed.append("layer table: %s depends on %s, which is not a layer listed before it" % (own, d))
    if graph_path and not os.path.exists(graph_path):
        failed.append("library graph %s is missing: the layers cannot be checked" % graph_path)
    elif graph_path:
        target_folder = {}
        links = {}
        for row in open(graph_path, encoding="utf-8"):
            parts = row.rstrip("\n").split("\t")
            if len(parts) < 2:
                continue
            target_folder[parts[0]] = parts[1]
            links[parts[0]] = (parts[2] if len(parts) > 2 else "").split()
        used = {i: set() for i, _, _ in layers}
        for target, folder in target_folder.items():
            if TOP.match(folder):
                continue
            i = layer_of(folder)
            if i is None:
                continue
            own, deps = layers[i][1], layers[i][2]
            for linked in links[target]:
                to = target_folder.get(linked)
                if to is None or any(covers(e, to) for e in own):
                    continue
                entry = next((d for d in deps if covers(d, to)), None)
                if entry is None:
                    failed.append("layer table: %s (%s) links %s (%s), which its row does not name" % (
                        target, folder, linked, to))
                else:
                    used[i].add(entry)
        configured = set(f for f in target_folder.values() if not TOP.match(f))
        for i, own, deps in layers:
            # A tree configured without some of the row's libraries (the
            # sanitizer trees leave some out) cannot show all their links.
            if any(any(covers(e, f) for e in own) and t not in target_folder for t, f in made.items()):
                continue
            for d in deps:
                if d not in used[i] and any(covers(d, f) for f in configured):
                    failed.append("layer table: %s names %s, which none of its libraries links" % (own, d))
    else:
        print("no library graph given: the layers are read, their links not checked")

    # --- Qt and POSIX headers only in platform/ and the utility library's system units.
    for f in sources:
        if f.startswith("platform/"):
            continue
        for lineno, line in enumerate(open(f, encoding="utf-8", errors="replace"), 1):
            if QT_HEADER.match(line) or (POSIX_HEADER.match(line) and not f.startswith("components/extended/core/")):
                failed.append("%s:%d: %s outside platform/" % (f, lineno, line.strip()))

    # --- Member field names.
    rule = next((p for p in doc.split("\n- ") if p.startswith("Member fields are")), "")
    if not rule:
        failed.append("ARCHITECTURE.md: the member-field rule is missing")
    else:
        capital_part, rest = rule.split("`name_` everywhere else", 1)
        capital = [t.rstrip("/") for t in ticked(capital_part) if "/" in t]
        mixed = set(t for t in ticked(rest) if t.endswith(".h"))
        for f in sources:
            if not f.endswith(".h") or f in mixed:
                continue
            want_capital = any(covers(c, os.path.dirname(f)) for c in capital)
            for lineno, line in enumerate(open(f, encoding="utf-8", errors="replace"), 1):
                m = MEMBER.match(line)
                if not m or "(" in line.split("=")[0]:
                    continue
                name = m.group(1)
                if want_capital and re.fullmatch(r"[a-z]\w*_", name):
                    failed.append("%s:%d: member %s; this folder names members FName" % (f, lineno, name))
                elif not want_capital and re.fullmatch(r"F[A-Z]\w*", name):
                    failed.append("%s:%d: member %s; this folder names members name_" % (f, lineno, name))
        for f in sorted(mixed - present):
            failed.append("ARCHITECTURE.md: the member-field rule excepts %s, which is not in the tree" % f)

    # --- Types named in backticks are declared in the tree.
    type_names = set(t for t in ticked(doc) if re.fullmatch(r"T[A-Z]\w*|[A-Z][a-z]+(_[A-Z][a-z]+)+|Host", t))
    declared = set()
    decl = re.compile(r"\b(?:class|struct|using|enum(?:\s+class)?)\s+(\w+)")
    for f in sources:
        if f.endswith(".h"):
            declared.update(decl.findall(open(f, encoding="utf-8", errors="replace").read()))
    for t in sorted(type_names - declared):
        failed.append("ARCHITECTURE.md names the type `%s`, which no header declares" % t)

    # --- The grid's feature folders and the files that define the grid's members.
    feature_rows = table_rows(doc, "| Folder | Holds |") or []
    feature_listed = set(ticked(c[0])[0].rstrip("/") for c in feature_rows)
    feature_present = set(d for d in folders if d == "grid/core" or os.path.dirname(d) == "grid/core")
    for d in sorted(feature_present - feature_listed):
        failed.append("grid core table: the folder %s is not listed" % d)
    for d in sorted(feature_listed - feature_present):
        failed.append("grid core table lists %s, which is not a folder of grid/core" % d)
    member_rows = table_rows(doc, "| File | Members for |") or []
    member_listed = set(ticked(c[0])[0] for c in member_rows)
    member_present = set()
    for f in sources:
        if f.startswith("grid/") and f.endswith(".cpp"):
            text = open(f, encoding="utf-8", errors="replace").read()
            if re.search(r"^[^\s/#].*\bTCustomDBGridEx::~?\w+\s*\(", text, re.M):
                member_present.add(f)
    for f in sorted(member_present - member_listed):
        failed.append("grid member table: %s defines members of TCustomDBGridEx and is not listed" % f)
    for f in sorted(member_listed - member_present):
        failed.append("grid member table lists %s, which defines no member of TCustomDBGridEx" % f)

    # --- Tests mirror the code, but for the folders named as exceptions.
    m = re.search(r"have no test folder\s+of their own:(.*?)(?:\n\n|Each program)", doc, re.S)
    if not m:
        failed.append("ARCHITECTURE.md: the folders without a test folder are not named")
    else:
        named = set(t.rstrip("/") for t in ticked(m.group(1)) if t.rstrip("/") in library_folders)
        lacking = set(d for d in library_folders if not TOP.match(d) and ("tests/" + d) not in folders)
        for d in sorted(lacking - named):
            failed.append("the library folder %s has no tests/%s and is not named as an exception" % (d, d))
        for d in sorted(named - lacking):
            failed.append("ARCHITECTURE.md says %s has no test folder, but tests/%s is there" % (d, d))

    # --- Paths and file names in backticks.
    extensions = ("h", "hpp", "c", "cpp", "cmake", "sh", "md", "txt", "map", "py", "json")
    for lineno, line in enumerate(doc.splitlines(), 1):
        for token in re.findall(r"`([^`\s]+)`", line):
            if re.search(r"[<>*{}$]|\.\.\.|::|\(", token):
                continue
            path = token.rstrip("/")
            bare = "/" not in path
            if bare and not re.fullmatch(r"[\w.+-]+\.(%s)" % "|".join(extensions), path):
                continue
            if not bare and not re.fullmatch(r"[\w.+/-]+", path):
                continue
            # A slash also joins names ("Get/Set..."): a path starts at a top folder
            # of the tree or names a file by its extension.
            if not bare and path.split("/")[0] not in folders and not path.endswith(tuple("." + e for e in extensions)):
                continue
            ok = (path in names or os.path.exists("/usr/include/" + path)) if bare else (path in present or path in folders)
            if not ok:
                failed.append("ARCHITECTURE.md:%d: `%s` is not in the tree" % (lineno, token))


    # --- Names in backticks: each member (`Class::Member`), function (`Name(...)`)
    # and other code name is defined in the tree; a name the code lost or
    # never had is a map a reader cannot follow.
    code_files = sorted(f for f in present if f.endswith((".h", ".hpp", ".c", ".cpp")))
    known, qualified, class_members, class_bases = code_index(code_files)
    build_names = set(made) | set(listed)
    for f in sorted(present):
        if os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake"):
            text = open(f, encoding="utf-8", errors="replace").read()
            build_names.update(re.findall(r"^\s*(?:function|macro)\(\s*(\w+)", text, re.M))
            build_names.update(re.findall(r"\badd_(?:executable|library|test)\(\s*(?:NAME\s+)?(\w+)", text))
    namespaces = set()
    for names in listed_namespaces.values():
        for ns in names:
            namespaces.update(ns.split("::"))
    for lineno, line in enumerate(doc.splitlines(), 1):
        for token in re.findall(r"`([^`]+)`", line):
            token = token.strip()
            m = re.fullmatch(r"((?:\w+::)*)(~?\w+)(\(.*\))?;?", token)
            if not m or m.group(2) in NOT_CODE_NAMES or token in folders:
                continue
            scope = [p for p in m.group(1).split("::") if p]
            if scope[:1] == ["std"]:
                continue
            name, call = m.group(2), m.group(3) is not None
            if scope and scope[-1] in class_members or scope and scope[-1] in class_bases:
                if not has_member(scope[-1], name, qualified, class_members, class_bases):
                    failed.append("ARCHITECTURE.md:%d: `%s`: %s declares no member %s" % (
                        lineno, token, scope[-1], name))
                continue
            if scope and scope[-1] not in namespaces and scope[-1] not in known:
                failed.append("ARCHITECTURE.md:%d: `%s`: no class or namespace %s in the tree" % (
                    lineno, token, scope[-1]))
                continue
            if not scope and (name in build_names or name in namespaces):
                continue
            if name not in known and not (scope and name in namespaces):
                failed.append("ARCHITECTURE.md:%d: `%s`: nothing in the tree defines %s" % (lineno, token, name))

    for f in failed:
        print(f)
    if failed:
        return 1
    print("architecture map: %d libraries in %d layers, namespaces, members, rules and paths as the tree has them"
          % (len(made), len(layers)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
