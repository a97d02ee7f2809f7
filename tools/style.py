#!/usr/bin/env python3
"""The house style that clang-format does not hold, checked in well under a second.

    style.py check [PATH...]     lists every drift, exits 1 when there is any
    style.py fix [PATH...]       adds the missing braces and roots the includes in place
                                 (clang-format then lays the result out: tools/style.sh --fix)

Rules:
  braces     every if / else / for / while body in braces
  include    app/ code includes its own headers by rooted path ("adb/AdbCommand.h")
  constant   a named constant (constexpr, static const, const at namespace scope)
             is spelt kSomething; listed only, renaming is left to a person
PATH is a file or a folder (default: the C++ sources git knows).
"""

import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# Folders whose subfolders are include roots: "app/adb/AdbClient.h" is "adb/AdbClient.h".
INCLUDE_ROOTS = ["app"]
SOURCE_SUFFIXES = (".cpp", ".h")


def sources(paths):
    listed = subprocess.run(["git", "ls-files", "--", *["*" + s for s in SOURCE_SUFFIXES]],
                            cwd=ROOT, capture_output=True, text=True, check=True).stdout.split()
    if not paths:
        return listed
    wanted = [os.path.relpath(os.path.abspath(p), ROOT) for p in paths]
    return [f for f in listed
            if any(f == w or f.startswith(w.rstrip("/") + "/") or w == "." for w in wanted)]


def blank_out(text):
    """The text with comments, string and character literals and preprocessor lines replaced
    by spaces (line breaks kept), so code positions and line numbers stay as they are."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A directive, with its continuation lines.
            j = i
            while j < n and not (text[j] == "\n" and text[j - 1] != "\\"):
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator: 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            if c == "\n":
                line_start = True
            out.append(c)
            i += 1
    return "".join(out)


def matching_paren(code, open_at, opening="(", closing=")"):
    depth = 0
    for j in range(open_at, len(code)):
        if code[j] == opening:
            depth += 1
        elif code[j] == closing:
            depth -= 1
            if depth == 0:
                return j
    return -1


def next_token(code, at):
    m = re.compile(r"\s*").match(code, at)
    j = m.end()
    m = re.compile(r"[A-Za-z_]\w*|\S").match(code, j)
    return (m.group(0), j) if m else ("", j)


def brace_drifts(code):
    """Line numbers (1-based) of control statements whose body is not in braces."""
    drifts = []
    for m in re.finditer(r"\b(if|for|while|else)\b", code):
        keyword = m.group(1)
        if keyword == "else":
            token, _ = next_token(code, m.end())
            if token not in ("{", "if"):
                drifts.append(m.start())
            continue
        token, at = next_token(code, m.end())
        if token == "constexpr":
            token, at = next_token(code, at + len(token))
        if token != "(":
            continue
        close = matching_paren(code, at)
        if close < 0:
            continue
        token, _ = next_token(code, close + 1)
        if keyword == "while" and token == ";":
            continue  # the end of a do-while
        if token != "{":
            drifts.append(m.start())
    return [code.count("\n", 0, p) + 1 for p in drifts]


def statement_end(code, start):
    """Index just past the statement that begins at or after start, in blanked code."""
    token, at = next_token(code, start)
    if token == "{":
        return matching_paren(code, at, "{", "}") + 1
    if token in ("if", "for", "while", "switch"):
        head, head_at = next_token(code, at + len(token))
        if head == "constexpr":
            head, head_at = next_token(code, head_at + len(head))
        end = statement_end(code, matching_paren(code, head_at) + 1)
        if token == "if":
            after, after_at = next_token(code, end)
            if after == "else":
                end = statement_end(code, after_at + len(after))
        return end
    if token == "do":
        return code.index(";", statement_end(code, at + len(token))) + 1
    depth = 0
    for j in range(at, len(code)):
        if code[j] in "([{":
            depth += 1
        elif code[j] in ")]}":
            depth -= 1
        elif code[j] == ";" and depth == 0:
            return j + 1
    raise ValueError("statement without an end")


def brace_fix(text):
    """The text with every unbraced body in braces; clang-format lays the result out."""
    while True:
        code = blank_out(text)
        bodies = []  # (where the body begins, where it ends)
        for m in re.finditer(r"\b(if|for|while|else)\b", code):
            if m.group(1) == "else":
                token, _ = next_token(code, m.end())
                if token in ("{", "if"):
                    continue
                begin = m.end()
            else:
                token, at = next_token(code, m.end())
                if token == "constexpr":
                    token, at = next_token(code, at + len(token))
                if token != "(" or matching_paren(code, at) < 0:
                    continue
                begin = matching_paren(code, at) + 1
                token, _ = next_token(code, begin)
                if token == "{" or (m.group(1) == "while" and token == ";"):
                    continue  # braced, or the end of a do-while
            try:
                bodies.append((begin, statement_end(code, begin)))
            except (ValueError, IndexError):
                continue
        if not bodies:
            return text
        # From the back, so earlier positions stay valid; a body that encloses one already
        # braced in this round waits for the next round.
        done_from = len(text) + 1
        for begin, end in sorted(bodies, reverse=True):
            if end > done_from:
                continue
            comment = re.match(r"[ \t]*//[^\n]*", text[end:])
            if comment and not code[end:end + comment.end()].strip():
                end += comment.end()  # a comment closing the body's line stays inside
            text = text[:begin] + " {" + text[begin:end] + "\n}" + text[end:]
            done_from = begin


CONSTANT = re.compile(
    r"^(?P<indent>[ \t]*)(?P<qualifiers>(?:(?:inline|static|constexpr|const|constinit)\s+)+)"
    r"(?P<type>[\w:<>,*& ]+?)[\s*&]+(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?P<next>[=({;])",
    re.M)
# Named in the controller's published interface, which scripts and the documentation use.
PUBLISHED_NAMES = {"transientRetryDelay", "backgroundPollInterval", "maxLogLines"}
PARAMETER = re.compile(r"^\s*(const\s+)?[\w:<>]+[\s&*]+\w+\s*(,|=|$)")


def scopes(code):
    """For each position where a brace block opens or closes, the kind of the block then
    innermost: "namespace" (also the file), "class" or "code" (function bodies, lambdas,
    initialisers)."""
    marks, stack, statement = [(0, "namespace")], [], 0
    for i, c in enumerate(code):
        if c == "{":
            head = code[statement:i]
            if re.search(r"\bnamespace\b[^()]*$", head) or re.search(r'\bextern\s*$', head):
                kind = "namespace"
            elif re.search(r"\b(class|struct|union)\b[^()=]*$", head):
                kind = "class"
            else:
                kind = "code"
            stack.append(kind)
            marks.append((i, kind))
        elif c == "}":
            if stack:
                stack.pop()
            marks.append((i, stack[-1] if stack else "namespace"))
        if c in ";{}":
            statement = i + 1
    return marks


def scope_at(marks, position):
    kind = "namespace"
    for at, k in marks:
        if at >= position:
            break
        kind = k
    return kind


def constant_drifts(code):
    """(line, name) of named constants not spelt kSomething: const, constexpr or static const
    variables at namespace or class scope. Function-local values (computed or cached) are not
    named constants."""
    found = []
    marks = scopes(code)
    for m in CONSTANT.finditer(code):
        qualifiers = m.group("qualifiers").split()
        if "const" not in qualifiers and "constexpr" not in qualifiers and "constinit" not in qualifiers:
            continue
        scope = scope_at(marks, m.start("qualifiers"))
        if scope == "code" or (scope == "class" and "static" not in qualifiers and "constexpr" not in qualifiers):
            continue  # a local value, or a member each object has
        statement = max(code.rfind(c, 0, m.start()) for c in ";{}")
        if code.count("(", statement, m.start()) > code.count(")", statement, m.start()):
            continue  # a parameter
        if re.search(r"[*&]", code[m.end("type"):m.start("name")] + m.group("type")):
            continue  # a pointer or reference to const, not a constant
        if m.group("next") == "(":
            close = matching_paren(code, m.end("next") - 1)
            inside = code[m.end("next"):close]
            token, _ = next_token(code, close + 1)
            if token != ";" or not inside.strip() or PARAMETER.match(inside):
                continue  # a function, not a variable
        name = m.group("name")
        if name == "operator" or re.match(r"k[A-Z0-9]", name) or name in PUBLISHED_NAMES:
            continue
        found.append((code.count("\n", 0, m.start("name")) + 1, name))
    return found


def include_fix(path, text):
    """The text with app/ includes rooted, and the list of (line, old, new)."""
    parts = path.split("/")
    if len(parts) < 3 or parts[0] not in INCLUDE_ROOTS:
        return text, []
    root = os.path.join(ROOT, parts[0])
    here = os.path.dirname(os.path.join(ROOT, path))
    changes = []

    def rooted(m):
        name = m.group(2)
        target = os.path.normpath(os.path.join(here, name))
        if not os.path.exists(target):
            return m.group(0)
        new = os.path.relpath(target, root).replace(os.sep, "/")
        if new == name or new.startswith(".."):
            return m.group(0)
        line = text.count("\n", 0, m.start()) + 1
        changes.append((line, name, new))
        return m.group(1) + '"' + new + '"'

    fixed = re.sub(r'^(\s*#\s*include\s+)"([^"]+)"', rooted, text, flags=re.M)
    return fixed, changes


def main(argv):
    if len(argv) < 2 or argv[1] not in ("check", "fix"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    mode, paths = argv[1], argv[2:]
    drifts = 0
    for rel in sources(paths):
        full = os.path.join(ROOT, rel)
        with open(full, encoding="utf-8") as f:
            text = f.read()
        fixed, changes = include_fix(rel, text)
        if mode == "fix":
            fixed = brace_fix(fixed)
            if fixed != text:
                with open(full, "w", encoding="utf-8") as f:
                    f.write(fixed)
                print(rel)
            continue
        code = blank_out(text)
        for line in brace_drifts(code):
            print(f"{rel}:{line}: braces: body without braces")
            drifts += 1
        for line, old, new in changes:
            print(f'{rel}:{line}: include: "{old}" is "{new}"')
            drifts += 1
        for line, name in constant_drifts(code):
            print(f"{rel}:{line}: constant: {name} has no k prefix")
            drifts += 1
    if mode == "check":
        print(f"style: {drifts} drift(s)" if drifts else "style: clean", file=sys.stderr)
    return 1 if drifts else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
