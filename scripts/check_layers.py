#!/usr/bin/env python3
"""Fails on an include against the layers: platform <- common <- link <- panel
and update <- plugin, with the forms (src/platform/forms/, above platform)
for the windows' layers. A file in src/<layer>/ may include only its own
layer's headers and those of the layers below it."""
import pathlib
import re
import sys

ALLOWED = {
    "platform": {"platform"},
    "platform/forms": {"platform", "platform/forms"},
    "common": {"platform", "common"},
    "link": {"platform", "common", "link"},
    "panel": {"platform", "platform/forms", "common", "link", "panel"},
    "update": {"platform", "platform/forms", "common", "link", "update"},
    "plugin": {"platform", "platform/forms", "common", "link", "panel", "update", "plugin"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"((?:platform/forms)|[^"/]+)/')


def layer_of(relative):
    parts = relative.parts
    return "platform/forms" if parts[:2] == ("platform", "forms") else parts[0]


def violations(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        layer = layer_of(path.relative_to(src))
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
    direction and fails once on each one that runs back up."""
    import tempfile

    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp)
        files = {
            "platform/clock.h": "#pragma once\n#include <cstdint>\n",
            "platform/forms/form.h": '#include "platform/clock.h"\n',
            "common/state.h": '#include "platform/clock.h"\n',
            "link/sender.cpp": '#include "common/state.h"\n#include "link/sender.h"\n',
            "panel/window.cpp": '#include "link/sender.h"\n#include "platform/forms/form.h"\n',
            "update/dialog.cpp": '#include "common/state.h"\n',
            "plugin/exports.cpp": '#include "panel/window.h"\n#include "update/dialog.h"\n',
        }
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        if list(violations(src)):
            print("self-test: a tree that follows the layers was refused")
            return 1
        # Each wrong include planted alone, into a file that followed the layers.
        wrong = [
            ("link/sender.cpp", '#include "common/state.h"\n#include "panel/window.h"\n',
             "link/sender.cpp:2: link/ includes panel/"),
            ("platform/clock.h", '#pragma once\n#include "platform/forms/form.h"\n',
             "platform/clock.h:2: platform/ includes platform/forms/"),
            ("common/state.h", '#include "platform/forms/form.h"\n', "common/state.h:1: common/ includes platform/forms/"),
        ]
        for name, text, expected in wrong:
            kept = (src / name).read_text()
            (src / name).write_text(text)
            found = list(violations(src))
            (src / name).write_text(kept)
            if len(found) != 1 or expected not in found[0]:
                print(f"self-test: the wrong include in {name} was not found once: {found}")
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
