"""The README's example of the module, run as the script it is."""

import os
import re
import subprocess
import sys

from conftest import ROOT, batch


def test_the_readmes_example_runs_and_writes_what_batch_mode_writes(tmp_path):
    readme = (ROOT / "README.md").read_text()
    section = readme[readme.index("## The Python module"):]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    (tmp_path / "example.py").write_text(code)
    done = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, capture_output=True, text=True,
                          env=dict(os.environ), timeout=600, check=False)
    assert done.returncode == 0, done.stderr
    # What the comments say it prints.
    printed = re.search(r"print\(b\.generation, b\.census\)\s+# (.*)", code).group(1)
    assert done.stdout.splitlines()[0] == printed
    assert (tmp_path / "census.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert (tmp_path / "seeds.csv").read_bytes() == batch(
        "hazocell", "--generations", "1000", "--random", "35,100", "--seeds", "1..200")
    census = batch("hazocell", "--generations", "0", "--load", str(tmp_path / "g300.csv"), "--summary")
    assert census.splitlines()[1] == b"," + ",".join(printed.split("[")[1].strip(" ]").split()).encode() + b",,"
