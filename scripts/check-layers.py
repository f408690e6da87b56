#!/usr/bin/env python3
"""Fails when a subsystem includes a header of a later subsystem.

Each subsystem is one library that links only earlier ones, in the order of the
varnix_add_subsystem lines of CMakeLists.txt. The places that repeat that order
(the map in docs/ARCHITECTURE.md, the Module calls of Modules.cpp, the object
modules of tests/tests.cmake) are checked against it.
An earlier subsystem reaches a later one only through an extension point that
the later one installs. Prints "file:line: ..." for every offending #include.

Levels of files:
- src/<folder>/...: the layer of the folder (longest match, so src/app/mainwindow
  and src/desktops/base are layers of their own); src/app/main.cpp is the top.
- tests/<name>/ and bench/<name>/: the layer of the library <name> they link
  (the CMake subsystem names: desktopsbase, mainwindow). A test may include its
  own subsystem, earlier ones and the test support of those. tests/common sits
  at the bottom. tests/app/tst_mainwindow*.cpp are the main window's tests
  (their program links the main window) and sit at the top.
- src/ never includes from tests/ or bench/.

Includes are resolved like the build does: beside the file, then from src/, then
from tests/common and the test support folders. What
does not resolve (Qt, system, generated ui_*.h and *.moc) is not checked.
"""

import os
import re
import sys

SUBSYSTEM_LINE = re.compile(r"^\s*varnix_add_subsystem\(\s*(\w+)\s+src/([\w/]+)", re.M)
# The entry belongs with the main window: it builds it.
TOP_FILES = {"src/app/main.cpp"}


def read_layers(root):
    """(folder under src/, CMake subsystem name), earliest first, from the
    varnix_add_subsystem lines of the top CMakeLists.txt: the one place the
    order is written; the other places that repeat it are checked against it."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as handle:
        return [(folder, name) for name, folder in SUBSYSTEM_LINE.findall(handle.read())]


class Layers:
    def __init__(self, layers):
        self.layers = layers
        self.top = len(layers) - 1
        self.rank_of_folder = {folder: rank for rank, (folder, _) in enumerate(layers)}
        self.rank_of_name = {name: rank for rank, (_, name) in enumerate(layers)}

    def name(self, rank):
        return self.layers[rank][0]

    def rank_of_src(self, rel):
        """Rank of a path relative to the root starting with src/, or None."""
        if rel in TOP_FILES:
            return self.top
        inner = rel[len("src/"):]
        best = None
        for folder, rank in self.rank_of_folder.items():
            if inner.startswith(folder + "/") and (best is None or len(folder) > len(self.name(best))):
                best = rank
        return best

    def rank_of_test(self, rel):
        """Rank of a path under tests/ or bench/, or None for an unknown folder."""
        parts = rel.split("/")
        if len(parts) < 3:
            return 0  # top-level cmake and helper files include nothing of src
        folder = parts[1]
        if folder == "common":
            return 0
        if parts[0] == "tests" and folder == "app" and parts[-1].startswith("tst_mainwindow"):
            return self.top
        return self.rank_of_name.get(folder)

    def rank_of(self, rel):
        if rel.startswith("src/"):
            return self.rank_of_src(rel)
        return self.rank_of_test(rel)


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def source_files(root, top):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")


def test_include_dirs(root):
    dirs = []
    tests = os.path.join(root, "tests")
    if os.path.isdir(tests):
        for name in sorted(os.listdir(tests)):
            if os.path.isdir(os.path.join(tests, name)):
                dirs.append("tests/" + name)
    return dirs


def resolve(root, including, quote, target, test_dirs):
    """The included file relative to root, or None when it is not ours."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.dirname(including))
    candidates.append("src")
    candidates.extend(test_dirs)
    for base in candidates:
        path = os.path.normpath(os.path.join(base, target)).replace(os.sep, "/")
        if path.startswith("../"):
            continue
        if os.path.isfile(os.path.join(root, path)):
            return path
    return None


MODULE_CALL = re.compile(r"\b(\w+)Module::(createObjects|install)\(")
OBJECT_MODULES = re.compile(r"^set\(VARNIX_OBJECT_MODULES\s+([^)]*)\)", re.M)
MAP_ORDER = re.compile(r"^    lib < .*?(?=\n\n)", re.M | re.S)


def read_text(root, rel):
    path = os.path.join(root, rel)
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as handle:
        return handle.read()


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def module_folder(root, layers, module):
    """The layer folder holding src/<folder>/<module>Module.h."""
    for folder, _ in layers.layers:
        if os.path.isfile(os.path.join(root, "src", folder, module + "Module.h")):
            return folder
    return None


def check_copies(root, layers):
    """The places that repeat the layer order must follow CMakeLists.txt."""
    problems = []
    folders = [folder for folder, _ in layers.layers]
    # The map's picture of the order.
    rel = "docs/ARCHITECTURE.md"
    text = read_text(root, rel)
    if text is not None:
        match = MAP_ORDER.search(text)
        if not match:
            problems.append(f"{rel}:1: no layer order block (a line starting with '    lib < ')")
        else:
            named = [word.split()[0] for word in match.group(0).split("<")]
            if named != folders:
                problems.append(
                    f"{rel}:{line_of(text, match.start())}: layer order {' < '.join(named)} "
                    f"differs from CMakeLists.txt ({' < '.join(folders)})"
                )
    # The subsystems' life cycle calls, in subsystem order within each stage.
    rel = "src/app/mainwindow/Modules.cpp"
    text = read_text(root, rel)
    if text is not None:
        last = {}
        for match in MODULE_CALL.finditer(text):
            module, stage = match.groups()
            folder = module_folder(root, layers, module)
            if folder is None:
                continue
            rank = layers.rank_of_folder[folder]
            if stage in last and rank < last[stage][0]:
                problems.append(
                    f"{rel}:{line_of(text, match.start())}: {module}Module::{stage} comes after "
                    f"{last[stage][1]}Module::{stage}, a later subsystem"
                )
            last[stage] = (rank, module)
    # The test programs create the process-wide objects in this order.
    rel = "tests/tests.cmake"
    text = read_text(root, rel)
    if text is not None:
        match = OBJECT_MODULES.search(text)
        if match:
            previous = -1
            for entry in match.group(1).split():
                folder = entry.rsplit("/", 1)[0]
                rank = layers.rank_of_folder.get(folder)
                if rank is None or rank < previous:
                    problems.append(
                        f"{rel}:{line_of(text, match.start())}: {entry} is out of the layer order of CMakeLists.txt"
                    )
                    break
                previous = rank
    return problems


def check(root):
    layers = Layers(read_layers(root))
    if not layers.layers:
        return ["CMakeLists.txt:1: no varnix_add_subsystem lines, so no layer order"], 0
    test_dirs = test_include_dirs(root)
    problems = check_copies(root, layers)
    files = []
    for top in ("src", "tests", "bench"):
        if os.path.isdir(os.path.join(root, top)):
            files.extend(source_files(root, top))
    for rel in files:
        rank = layers.rank_of(rel)
        if rank is None:
            problems.append(f"{rel}:1: folder is not in the layer order (add a varnix_add_subsystem line to CMakeLists.txt)")
            continue
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, target = match.groups()
                included = resolve(root, rel, quote, target, test_dirs)
                if included is None:
                    continue
                if rel.startswith("src/") and not included.startswith("src/"):
                    problems.append(f"{rel}:{number}: product code includes test code {included}")
                    continue
                included_rank = layers.rank_of(included)
                if included_rank is None:
                    problems.append(f"{rel}:{number}: {included} is in a folder outside the layer order")
                elif included_rank > rank:
                    problems.append(
                        f"{rel}:{number}: {layers.name(rank)} includes {included} of the later "
                        f"{layers.name(included_rank)}; reach it through an extension point"
                    )
    return problems, len(files)


def self_test():
    """Checks the checker on a small tree with known faults."""
    import tempfile

    order = ["lib", "app", "runs", "projects", "desktops/base", "analysis", "desktops", "app/mainwindow"]
    names = {"desktops/base": "desktopsbase", "app/mainwindow": "mainwindow"}
    cmake = "".join(f"varnix_add_subsystem({names.get(f, f)} src/{f})\n" for f in order)
    tree = {
        "CMakeLists.txt": cmake,
        # fault, line 3: runs and projects swapped
        "docs/ARCHITECTURE.md": "# Map\n\n    lib < app < projects < runs < desktops/base < analysis\n        < desktops < app/mainwindow\n\n",
        "src/runs/RunsModule.h": "",
        "src/projects/ProjectsModule.h": "",
        # fault, line 4: projects installs before runs
        "src/app/mainwindow/Modules.cpp": "void a() {\n    RunsModule::createObjects();\n    ProjectsModule::install();\n"
        "    RunsModule::install();\n}\n",
        "tests/tests.cmake": "set(VARNIX_OBJECT_MODULES runs/RunsModule)\n",
        "src/lib/Low.h": '#include "runs/Run.h"\n',  # fault, line 1
        "src/runs/Run.h": '#include "lib/Low.h"\n#include <QString>\n',
        "src/runs/Run.cpp": '// #include "projects/Project.h"\n#include "../projects/Project.h"\n',  # fault, line 2
        "src/projects/Project.h": '#include "Missing.h"\n',
        "src/app/Store.cpp": '#include "app/mainwindow/Window.h"\n',  # fault
        "src/app/main.cpp": '#include "app/mainwindow/Window.h"\n',
        "src/app/mainwindow/Window.h": '#include "desktops/base/Base.h"\n',
        "src/desktops/base/Base.h": '#include "analysis/Plot.h"\n',  # fault
        "src/analysis/Plot.h": '#include "desktops/base/Base.h"\n',
        "src/desktops/Desk.h": '#include "analysis/Plot.h"\n',
        "src/stray/Stray.h": "",  # fault: unknown folder
        "src/dyno/Uses.cpp": '#include "Fixture.h"\n',  # fault: product code includes test code
        "tests/runs/Fixture.h": '#include "projects/Project.h"\n',  # fault
        "tests/projects/tst_p.cpp": '#include "Fixture.h"\n#include "tst_p.moc"\n',
        "tests/app/tst_mainwindow.cpp": '#include "app/mainwindow/Window.h"\n',
        "tests/app/tst_store.cpp": '#include "app/mainwindow/Window.h"\n',  # fault
        "bench/desktopsbase/b.cpp": '#include "desktops/base/Base.h"\n',
    }
    expected = {
        "docs/ARCHITECTURE.md:3",
        "src/app/mainwindow/Modules.cpp:4",
        "src/lib/Low.h:1",
        "src/runs/Run.cpp:2",
        "src/app/Store.cpp:1",
        "src/desktops/base/Base.h:1",
        "src/stray/Stray.h:1",
        "src/dyno/Uses.cpp:1",
        "tests/runs/Fixture.h:1",
        "tests/app/tst_store.cpp:1",
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as handle:
                handle.write(text)
        problems, _ = check(root)
    found = {":".join(p.split(":")[:2]) for p in problems}
    if found != expected:
        print("check-layers self-test failed", file=sys.stderr)
        print("  missed: " + ", ".join(sorted(expected - found)), file=sys.stderr)
        print("  wrongly reported: " + ", ".join(sorted(found - expected)), file=sys.stderr)
        return 1
    return 0


def main():
    args = sys.argv[1:]
    if args and args[0] == "--self-test":
        return self_test()
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    problems, count = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the layer order", file=sys.stderr)
        return 1
    print(f"check-layers: {count} files, layer order kept")
    return 0


if __name__ == "__main__":
    sys.exit(main())
