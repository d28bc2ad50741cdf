#!/usr/bin/env bash
# One macro for awaiting with temporaries: KESTROW_AWAIT of core/runtime/await.h. Replaces the receive
# controller's two private copies (KESTROW_AWAIT defined in receive_controller_discovery.cpp and
# KESTROW_RECEIVE_AWAIT in receive_controller_internal.h) and names the one awaitable of the server
# service that scripts/check-co-await.py refuses. Safe to run again (after merging branches that still
# use the old names); ends with the check.
set -euo pipefail
cd "$(dirname "$0")/../.."

python3 - <<'PY'
import pathlib
import re

root = pathlib.Path("app/core/net/server")
define = re.compile(
    r"\n(?://[^\n]*\n)*#define KESTROW_(?:RECEIVE_)?AWAIT\(expr\)[^\n]*\\\n(?:[^\n]*\\\n)*[^\n]*\n")
include = '#include "core/runtime/await.h"\n'

for path in sorted(root.glob("*.[ch]*")):
    text = path.read_text()
    new = define.sub("\n", text)
    new = new.replace("KESTROW_RECEIVE_AWAIT(", "KESTROW_AWAIT(")
    if "KESTROW_AWAIT(" in new and include not in new:
        # Into the block of core includes, in order.
        lines = new.split("\n")
        core = [i for i, l in enumerate(lines) if l.startswith('#include "core/')]
        if core:
            at = next((i for i in core if lines[i] > include.strip()), core[-1] + 1)
        else:
            at = max(i for i, l in enumerate(lines) if l.startswith("#include")) + 1
        lines.insert(at, include.strip())
        new = "\n".join(lines)
    if path.name == "server_service.cpp":
        new = new.replace(
            "    alive = co_await checkServerState(settings().https);\n",
            "    auto check = checkServerState(settings().https);\n    alive = co_await std::move(check);\n")
    new = re.sub(r"\n{3,}", "\n\n", new)
    if new != text:
        path.write_text(new)
        print(f"unify-await-macro: {path}")
PY

grep -rn "KESTROW_RECEIVE_AWAIT" app tests bench host pravik && { echo "unify-await-macro: KESTROW_RECEIVE_AWAIT is left" >&2; exit 1; }
if [ "$(grep -rn "define KESTROW_AWAIT" app tests bench host pravik | wc -l)" != 1 ]; then
  echo "unify-await-macro: KESTROW_AWAIT must be defined once, in core/runtime/await.h" >&2
  exit 1
fi
./scripts/check-co-await.py
