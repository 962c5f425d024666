#!/usr/bin/env python3
"""Tests of scripts/check_layering.py on small trees made for each case: an include that goes
against the layering fails and is named, allowed ones pass; the graph the script holds is the one
docs/ARCHITECTURE.md shows.

check_layering_test.py REPOSITORY
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
SCRIPT = REPOSITORY / "scripts" / "check_layering.py"


def run_check(files):
    """Runs the check on a tree of `files` (path: text); returns its exit code and fault lines."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            target = pathlib.Path(root) / path
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(text)
        done = subprocess.run([sys.executable, str(SCRIPT), root], capture_output=True, text=True)
        faults = [line for line in done.stderr.splitlines() if not line.startswith("check_layering:")]
        return done.returncode, faults


class Trees(unittest.TestCase):
    # (what, files, the faults the check names; none: it passes)
    CASES = [
        ("frame uses only common",
         {"frame/a.h": '#include "common/b.h"\n#include <vector>\n', "common/b.h": ""},
         []),
        ("frame including the pipeline",
         {"frame/a.h": '#pragma once\n\n#include "zorvik/pipeline/frame_processor.h"\n'},
         ['frame/a.h:3: frame may not include zorvik/pipeline ("zorvik/pipeline/frame_processor.h")']),
        ("common including anything of ours, even its Python binding",
         {"common/x.cpp": '#include "frame/frame_format.h"\n#include "common/python/p.h"\n'},
         ['common/x.cpp:1: common may not include frame ("frame/frame_format.h")',
          'common/x.cpp:2: common may not include common/python ("common/python/p.h")']),
        ("the daemon including the pipeline and the engine",
         {"driver/daemon/d.cpp": '#include "frame/y4m.h"\n#include "driver/client/c.h"\n'
                                 '#include "zorvik/pipeline/p.h"\n  #  include "zorvik/engine/e.h"\n'},
         ['driver/daemon/d.cpp:3: driver/daemon may not include zorvik/pipeline ("zorvik/pipeline/p.h")',
          'driver/daemon/d.cpp:4: driver/daemon may not include zorvik/engine ("zorvik/engine/e.h")']),
        ("the pipeline including the engine that sits on it",
         {"zorvik/pipeline/device/r.cpp": '#include "zorvik/engine/engine.h"\n'},
         ['zorvik/pipeline/device/r.cpp:1: zorvik/pipeline may not include zorvik/engine '
          '("zorvik/engine/engine.h")']),
        ("the start-up code including every layer below it",
         {"zorvik/startup.cpp": '#include "zorvik/ui/u.h"\n#include "zorvik/script/s.h"\n'
                                '#include "zorvik/engine/e.h"\n#include "resources/r.h"\n'},
         []),
        ("the resource ids alone for the pipeline, all of the resources for the user interface",
         {"zorvik/pipeline/e.cpp": '#include "resources/resource_ids.h"\n'
                                   '#include "resources/resource_dll.h"\n',
          "zorvik/ui/w.cpp": '#include "resources/resource_ids.h"\n#include "resources/r.h"\n',
          "resources/resource_ids.h": "", "resources/r.h": "", "resources/resource_dll.h": ""},
         ['zorvik/pipeline/e.cpp:2: zorvik/pipeline may not include resources '
          '("resources/resource_dll.h")']),
        ("a library including a test helper",
         {"zorvik/ui/w.cpp": '#include "tests/support/helper.h"\n'},
         ['zorvik/ui/w.cpp:1: zorvik/ui may not include tests ("tests/support/helper.h")']),
        ("headers named beside the including file, and one made in the build tree",
         {"zorvik/engine/draw/a.cpp": '#include "a.h"\n#include "../movique.h"\n'
                                      '#include "../../pipeline/p.h"\n#include "flash/pin.h"\n',
          "zorvik/engine/draw/a.h": "", "zorvik/engine/movique.h": "",
          "zorvik/pipeline/p.h": "", "zorvik/ui/u.h": "",
          "zorvik/pipeline/b.cpp": '#include "../ui/u.h"\n'},
         ['zorvik/pipeline/b.cpp:1: zorvik/pipeline may not include zorvik/ui ("../ui/u.h")']),
        ("tests, benchmarks and commented-out includes are not checked",
         {"tests/x/t.cpp": '#include "zorvik/ui/u.h"\n#include "local.h"\n',
          "bench/b.cpp": '#include "zorvik/engine/e.h"\n',
          "frame/c.cpp": '// #include "zorvik/ui/u.h"\n'},
         []),
    ]

    def test_cases(self):
        for what, files, faults in self.CASES:
            with self.subTest(what):
                code, named = run_check(files)
                self.assertEqual(named, faults)
                self.assertEqual(code, 1 if faults else 0)


class Graph(unittest.TestCase):
    def test_the_architecture_notes_show_the_checked_graph(self):
        graph = subprocess.run([sys.executable, str(SCRIPT), "--graph"], capture_output=True,
                               text=True, check=True).stdout
        notes = (REPOSITORY / "docs" / "ARCHITECTURE.md").read_text()
        self.assertTrue(graph in notes, "docs/ARCHITECTURE.md does not show this graph:\n" + graph)


if __name__ == "__main__":
    unittest.main()
