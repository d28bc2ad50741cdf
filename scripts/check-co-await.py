#!/usr/bin/env python3
"""Refuses co_await expressions that g++ 12 may miscompile.

g++ 12 destroys the temporaries of a co_await full-expression twice when the awaited operation throws
(and mis-orders them on some paths). So what a co_await awaits must not create temporaries that need
destroying. Allowed operands:

  co_await name                    co_await std::move(name)           (name: a, a.b, a->b, *a, a[i])
  co_await f(args)                 a call whose arguments are all plain: names, std::move(name),
                                   number literals, addresses, pointer arithmetic, or the completion
                                   tokens and buffers of Asio (trivially destructible)
  KESTROW_AWAIT(expr)              the macro of core/runtime/await.h names the awaitable first

Refused, because they make a temporary inside the co_await: a string literal or a braced list as an
argument, a call that returns an object passed as an argument (f(g(x))), a lambda.

Usage: scripts/check-co-await.py [files...]   (default: every tracked C++ file)
"""
import re
import subprocess
import sys

# Calls whose results are trivially destructible: Asio's buffers and completion tokens, casts, and
# reading the executor.
PLAIN_CALLS = {
    "std::move", "static_cast", "std::size", "std::min", "std::max",
    "buffer", "asio::buffer", "boost::asio::buffer",
    "redirect_error", "asio::redirect_error", "boost::asio::redirect_error",
    "as_tuple", "asio::as_tuple", "boost::asio::as_tuple",
    "beast::get_lowest_layer", "boost::beast::get_lowest_layer", "get_lowest_layer",
}
# Methods that only read or return references and scalars.
PLAIN_METHODS = {"data", "size", "get", "prepare", "count", "c_str", "lowest", "get_executor"}
MACROS = ("KESTROW_AWAIT",)

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"


def strip_comments_and_strings(text):
    """Blanks comments, keeps string literals as a marker "S" (a string is a temporary candidate)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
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
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"S"' + re.sub(r"[^\n]", " ", text[i + 3:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            literal = '"S"' if c == '"' else "0"
            out.append(literal + " " * (j - i - len(literal)))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def operand(text, start):
    """The postfix expression after `co_await` at `start`: names, member access and calls."""
    i, n = start, len(text)
    while i < n and text[i].isspace():
        i += 1
    begin = i
    depth = 0
    while i < n:
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif depth == 0:
            if c in ";,?:" and not text.startswith("::", i) and not text.startswith("::", i - 1):
                break
            if c in "=+|&<>!" and not text.startswith("->", i - 1):
                # The end of the operand at depth 0 (an operator of the enclosing expression).
                if not (c == ">" and text[i - 1] == "-"):
                    break
        i += 1
    return text[begin:i].strip()


def split_args(inner):
    args, depth, cur = [], 0, []
    for c in inner:
        if c in "([{<" and c != "<":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            args.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
    if "".join(cur).strip():
        args.append("".join(cur).strip())
    return args


def calls_in(expr):
    """(callee, arguments text) for every call at the top of a postfix chain: a.f(x).g(y)."""
    result = []
    i = 0
    while i < len(expr):
        if expr[i] == "(":
            # The callee: the name chain before the parenthesis.
            m = re.search(r"(" + IDENT + r"(?:\s*(?:::|\.|->)\s*" + IDENT + r")*)\s*(?:<[^()]*>)?\s*$", expr[:i])
            callee = m.group(1).replace(" ", "") if m else ""
            depth, j = 0, i
            while j < len(expr):
                if expr[j] in "([{":
                    depth += 1
                elif expr[j] in ")]}":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            result.append((callee, expr[i + 1:j]))
            i = j + 1
        else:
            i += 1
    return result


def plain_argument(arg):
    arg = arg.strip()
    if not arg:
        return True
    if '"S"' in arg or "{" in arg or "[&" in arg or "[=" in arg or "[]" in arg:
        return False
    for callee, inner in calls_in(arg):
        method = re.split(r"\.|->|::", callee)[-1]
        if callee in PLAIN_CALLS or method in PLAIN_METHODS:
            if not all(plain_argument(a) for a in split_args(inner)):
                return False
        else:
            return False
    return True


def problem(expr):
    if not expr:
        return "nothing to await?"
    if re.match(r"^\(?\s*" + IDENT + r"(::" + IDENT + r")*\s*\)?$", expr.replace("this_coro::executor", "x")):
        return None
    if '"S"' in expr:
        return "a string literal makes a temporary"
    if re.search(r"\[[^\]]*\]\s*\(", expr) and "->" not in expr.split("(")[0]:
        return "a lambda makes a temporary"
    for callee, inner in calls_in(expr):
        for arg in split_args(inner):
            if not plain_argument(arg):
                return f"argument `{arg}` of {callee or 'the call'} may be a temporary"
    return None


def check(path):
    try:
        text = open(path, encoding="utf-8").read()
    except (OSError, UnicodeDecodeError):
        return []
    clean = strip_comments_and_strings(text)
    found = []
    for m in re.finditer(r"\bco_await\b", clean):
        line_start = clean.rfind("\n", 0, m.start()) + 1
        line = clean[line_start:clean.find("\n", m.start())]
        if re.match(r"\s*#\s*define\b", line) or any(macro in line for macro in MACROS) and "define" in line:
            continue
        # Inside the project's macro definition (continued lines) the operand is a name.
        expr = operand(clean, m.end())
        reason = problem(expr)
        if reason:
            lineno = clean.count("\n", 0, m.start()) + 1
            found.append(f"{path}:{lineno}: co_await {' '.join(expr.split())[:80]}: {reason}")
    return found


def main(argv):
    files = argv[1:]
    if not files:
        listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], capture_output=True, text=True, check=True)
        files = [f for f in listed.stdout.split() if not f.startswith("tests/fuzz/corpus/")]
    problems = [p for f in files for p in check(f)]
    for p in problems:
        print(p)
    if problems:
        print(f"\n{len(problems)} co_await expression(s) may hold temporaries that g++ 12 destroys twice.\n"
              "Name the awaitable first (auto op = f(x); co_await std::move(op);) or use KESTROW_AWAIT(expr) "
              "from core/runtime/await.h.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
