#!/usr/bin/env python3
"""Applies each deliberate fault of a list, one at a time, to a scratch copy of the tree,
rebuilds it, runs the tests and reports the faults that no test catches.

A tool for checking the tests, not a gate: run it after a part changes, read the faults
that survive, and add the test that would have caught one (or drop a fault that is no
fault). The list is scripts/deliberate-faults.txt; each entry names a file, a text that
must occur in it exactly once and the text that replaces it.

    scripts/deliberate-faults.py [--list FILE] [--scratch DIR] [--jobs N] [--with-e2e]
                                 [--only WORD] [--report FILE]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COPIED = ["CMakeLists.txt", "cmake", "src", "tests", "bench", "fuzz", "scripts", ".clang-format",
          "man", "dist", "README.md"]


def parse(path):
    """Entries of the list: blocks of '# description', 'file:', 'find:', 'put:' lines; a block
    of comment lines alone heads the entries after it."""
    entries, entry = [], {}
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip("\n")
            if not line.strip():
                if set(entry) - {"name"}:  # a block of comments alone is a heading
                    entries.append(entry)
                entry = {}
                continue
            if line.startswith("#"):
                entry.setdefault("name", line[1:].strip())
                continue
            key, _, value = line.partition(":")
            if key not in ("file", "find", "put"):
                sys.exit(f"{path}:{number}: expected file:, find: or put:")
            # \n in find and put stands for a line break.
            entry[key] = value[1:] if value.startswith(" ") else value
            entry[key] = entry[key].replace("\\n", "\n")
    if set(entry) - {"name"}:
        entries.append(entry)
    for e in entries:
        for key in ("name", "file", "find", "put"):
            if key not in e:
                sys.exit(f"{path}: an entry lacks {key}: {e}")
    return entries


def run(command, cwd, log):
    with open(log, "w", encoding="utf-8") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def copy_tree(scratch):
    os.makedirs(scratch, exist_ok=True)
    for name in COPIED:
        source, target = os.path.join(ROOT, name), os.path.join(scratch, name)
        if not os.path.exists(source):
            continue
        if os.path.isdir(source):
            shutil.copytree(source, target, dirs_exist_ok=True)
        else:
            shutil.copy2(source, target)


def failed_tests(log):
    with open(log, encoding="utf-8", errors="replace") as text:
        # A parameterised test's name is followed by "# GetParam() = ..." before its outcome.
        return re.findall(r"^\s*\d+ - (\S+).* \([^()]*\)$", text.read(), re.M)


def check(entries):
    """Each fault's find: text must stand once in its file, or the fault checks nothing: code
    that moved or was renamed leaves its faults behind. 1 when one does not apply."""
    stale = 0
    for entry in entries:
        try:
            with open(os.path.join(ROOT, entry["file"]), encoding="utf-8") as text:
                count = text.read().count(entry["find"])
        except FileNotFoundError:
            count = 0
        if count != 1:
            print(f"{entry['file']}: {count} matches: {entry['name']}")
            stale += 1
    print(f"{stale} of {len(entries)} faults do not apply")
    return 1 if stale else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", default=os.path.join(ROOT, "scripts", "deliberate-faults.txt"))
    parser.add_argument("--scratch", default=os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                          "tondel-deliberate-faults"))
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--with-e2e", action="store_true", help="run the tmux tests too")
    parser.add_argument("--only", help="only the faults whose description contains WORD")
    parser.add_argument("--report", help="write the result as Markdown to FILE")
    parser.add_argument("--check", action="store_true",
                        help="only say which faults no longer apply (exit 1 if any)")
    args = parser.parse_args()

    entries = parse(args.list)
    if args.only:
        entries = [e for e in entries if args.only.lower() in e["name"].lower()]
    if args.check:
        sys.exit(check(entries))
    scratch = os.path.abspath(args.scratch)
    build = os.path.join(scratch, "build")
    copy_tree(scratch)
    logs = os.path.join(scratch, "logs")
    os.makedirs(logs, exist_ok=True)
    configure = ["cmake", "-S", ".", "-B", build, "-G", "Ninja", "-DTONDEL_WERROR=ON",
                 "-DTONDEL_BENCH=OFF"]
    if run(configure, scratch, os.path.join(logs, "configure.log")) != 0:
        sys.exit("the scratch copy does not configure; see " + logs)
    exclude = "^(layering_)" if args.with_e2e else "^(layering_|e2e_)"
    ctest = ["ctest", "--test-dir", build, "-j", str(args.jobs), "-E", exclude, "--timeout", "120"]
    building = ["cmake", "--build", build, "-j", str(args.jobs)]
    if run(building, scratch, os.path.join(logs, "clean-build.log")) != 0:
        sys.exit("the unchanged copy does not build; see " + logs)
    if run(ctest, scratch, os.path.join(logs, "clean-tests.log")) != 0:
        sys.exit("the unchanged copy fails its tests; see " + logs)

    results = []
    for index, entry in enumerate(entries, 1):
        path = os.path.join(scratch, entry["file"])
        with open(os.path.join(ROOT, entry["file"]), encoding="utf-8") as text:
            original = text.read()
        count = original.count(entry["find"])
        if count != 1:
            results.append((entry, f"does not apply ({count} matches)", []))
            print(f"[{index}/{len(entries)}] {entry['name']}: does not apply", flush=True)
            continue
        with open(path, "w", encoding="utf-8") as text:
            text.write(original.replace(entry["find"], entry["put"]))
        started = time.time()
        log = os.path.join(logs, f"fault-{index}")
        if run(building, scratch, log + "-build.log") != 0:
            outcome, caught = "does not build", []
        elif run(ctest, scratch, log + "-tests.log") == 0:
            outcome, caught = "SURVIVES", []
        else:
            caught = failed_tests(log + "-tests.log")
            outcome = f"caught by {len(caught)} test{'s' if len(caught) != 1 else ''}"
        with open(path, "w", encoding="utf-8") as text:
            text.write(original)
        results.append((entry, outcome, caught))
        print(f"[{index}/{len(entries)}] {entry['name']}: {outcome} ({time.time() - started:.0f} s)",
              flush=True)
    run(building, scratch, os.path.join(logs, "restore-build.log"))

    survivors = [r for r in results if r[1] == "SURVIVES"]
    print(f"\n{len(survivors)} of {len(results)} faults survive")
    for entry, _, _ in survivors:
        print(f"  {entry['file']}: {entry['name']}")
    if args.report:
        write_report(args.report, results, args.with_e2e)
    return 0


def write_report(path, results, with_e2e):
    survivors = sum(1 for r in results if r[1] == "SURVIVES")
    with open(path, "w", encoding="utf-8") as out:
        out.write("# Deliberate faults: last result\n\n")
        out.write("Written by `scripts/deliberate-faults.py --report` from the list in\n"
                  "`scripts/deliberate-faults.txt`: each fault applied alone to a scratch copy, "
                  "rebuilt, and the tests run")
        out.write(" (with the tmux tests).\n\n" if with_e2e else " (without the tmux tests).\n\n")
        out.write(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}: "
                  f"{survivors} of {len(results)} faults survive.\n\n")
        out.write("| fault | file | result | first tests that catch it |\n|---|---|---|---|\n")
        for entry, outcome, caught in results:
            shown = ", ".join(f"`{t}`" for t in caught[:3]) + (" ..." if len(caught) > 3 else "")
            out.write(f"| {entry['name']} | `{entry['file']}` | {outcome} | {shown} |\n")


if __name__ == "__main__":
    sys.exit(main())
