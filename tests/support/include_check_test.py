#!/usr/bin/env python3
"""Cases for scripts/include-check: the tree's own sources copied to a temporary directory, where
each case plants one include and runs the check on the copy.

    include_check_test.py PATH_TO_SCRIPT SOURCE_ROOT
"""

import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT, SOURCE_ROOT = sys.argv[1], sys.argv[2]


def first_header(root, folder):
    """A header of src/<folder>, relative to src/ (as the tree's includes name it)."""
    for dirpath, _, filenames in sorted(os.walk(os.path.join(root, "src", folder))):
        for name in sorted(filenames):
            if name.endswith(".h"):
                return os.path.relpath(os.path.join(dirpath, name), os.path.join(root, "src"))
    raise SystemExit("no header in src/" + folder)


def first_source(root, folder):
    """A source file of <folder> relative to root."""
    for dirpath, _, filenames in sorted(os.walk(os.path.join(root, folder))):
        for name in sorted(filenames):
            if name.endswith(".cpp"):
                return os.path.relpath(os.path.join(dirpath, name), root)
    raise SystemExit("no source in " + folder)


def copy_tree(target):
    """src/ and server/ (sources only: the check reads nothing else) under target."""
    def others(directory, names):
        return [n for n in names if not os.path.isdir(os.path.join(directory, n))
                and not n.endswith((".h", ".cpp"))]
    for top in ("src", "server"):
        shutil.copytree(os.path.join(SOURCE_ROOT, top), os.path.join(target, top), ignore=others)


def check(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def plant(root, relative, line):
    path = os.path.join(root, relative)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(line + "\n" + text)


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="marlowen-test-") as pristine:
        copy_tree(pristine)
        code, output = check(pristine)
        if code != 0:
            failures.append("the tree as it is fails:\n" + output)
        core, ui, app, platform = (first_header(pristine, f) for f in ("core", "ui", "app",
                                                                        "platform"))
        server_file = first_source(pristine, "server/src")
        depth = "/".join([".."] * (server_file.count("/")))
        # (the including file, the planted line, whether the check must fail, what it must name)
        cases = [
            (first_source(pristine, "src/platform"), '#include "%s"' % core, True,
             "platform includes only platform"),
            (first_source(pristine, "src/core"), '#include "%s"' % ui, True,
             "core includes only core and platform"),
            (first_source(pristine, "src/ui"), '#include "%s"' % core, True,
             "ui includes only platform and ui"),
            (first_source(pristine, "src/board"), '#include "%s"' % app, True,
             "nothing includes app"),
            (first_source(pristine, "src/net"), '#include "app/NotThereAnyMore.h"', True,
             "nothing includes app"),
            (server_file, '#include "%s"' % core, True, "the server includes nothing of src/"),
            (server_file, '#include "%s/src/%s"' % (depth, core), True,
             "the server includes nothing of src/"),
            (first_source(pristine, "server/src/store"), '#include "http/HttpServer.h"', True,
             "server store includes only store"),
            (first_source(pristine, "server/src/http"), '#include "identity/HashGate.h"', True,
             "server http includes only http and store"),
            (first_source(pristine, "server/src/identity"), '#include "game/ServerDay.h"', True,
             "server identity includes only http and identity and store"),
            # What the layers allow passes, and a system header named like a folder is no
            # include of that folder.
            (first_source(pristine, "src/core"), '#include "%s"' % platform, False, ""),
            (first_source(pristine, "src/board"), '#include "%s"' % core, False, ""),
            (first_source(pristine, "src/platform"), "#include <net/if.h>", False, ""),
            (first_source(pristine, "server/src/http"), '#include "store/Database.h"', False, ""),
            (first_source(pristine, "server/src/game"), '#include "identity/HashGate.h"', False,
             ""),
        ]
        for source, line, must_fail, reason in cases:
            with tempfile.TemporaryDirectory(prefix="marlowen-test-") as root:
                copy_tree(root)
                plant(root, source, line)
                code, output = check(root)
                name = "%s planted in %s" % (line, source)
                if must_fail and code == 0:
                    failures.append("%s: passed" % name)
                elif must_fail and ("%s:1:" % source not in output or reason not in output):
                    failures.append("%s: failed without naming %s:1 and '%s':\n%s"
                                    % (name, source, reason, output))
                elif not must_fail and code != 0:
                    failures.append("%s: failed:\n%s" % (name, output))
    for failure in failures:
        print("FAIL " + failure)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
