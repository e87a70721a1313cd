#!/usr/bin/env python3
"""Fails on an include against the layers: platform <- common <- link <- panel
and update <- plugin. A file in src/<layer>/ may include only its own layer's
headers and those of the layers below it."""
import pathlib
import re
import sys

ALLOWED = {
    "platform": {"platform"},
    "common": {"platform", "common"},
    "link": {"platform", "common", "link"},
    "panel": {"platform", "common", "link", "panel"},
    "update": {"platform", "common", "link", "update"},
    "plugin": {"platform", "common", "link", "panel", "update", "plugin"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')


def violations(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = path.relative_to(src).parts[0]
        allowed = ALLOWED.get(layer)
        if allowed is None:
            yield f"{path}: a folder outside the layers"
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m and m.group(1) not in allowed:
                yield f"{path}:{number}: {layer}/ includes {m.group(1)}/ ({line.strip()})"


def self_test():
    """The check on a small tree: it passes on includes that follow the
    direction and fails once on one that runs back up."""
    import tempfile

    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp)
        files = {
            "platform/clock.h": "#pragma once\n#include <cstdint>\n",
            "common/state.h": '#include "platform/clock.h"\n',
            "link/sender.cpp": '#include "common/state.h"\n#include "link/sender.h"\n',
            "panel/window.cpp": '#include "link/sender.h"\n',
            "update/dialog.cpp": '#include "common/state.h"\n',
            "plugin/exports.cpp": '#include "panel/window.h"\n#include "update/dialog.h"\n',
        }
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        if list(violations(src)):
            print("self-test: a tree that follows the layers was refused")
            return 1
        (src / "link/sender.cpp").write_text('#include "common/state.h"\n#include "panel/window.h"\n')
        found = list(violations(src))
        if len(found) != 1 or "link/sender.cpp:2: link/ includes panel/" not in found[0]:
            print(f"self-test: the wrong include was not found once: {found}")
            return 1
        print(f"self-test: refused as it should be: {found[0].replace(tmp + '/', '')}")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    found = list(violations(src))
    for v in found:
        print(v)
    print(f"layers: {len(found)} include(s) against the direction" if found else "layers: every include follows the direction")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
