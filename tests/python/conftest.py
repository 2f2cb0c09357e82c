"""What the module's tests share: the built programs, run as batch mode runs them."""

import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("CELLS_BUILD_DIR", ROOT / "build"))
PATTERNS = ROOT / "patterns"


def batch(program: str, *args: str, cwd=None) -> bytes:
    """Standard output of `program --batch ARGS`, which must succeed."""
    done = subprocess.run([str(BUILD / program), "--batch", *args], capture_output=True, cwd=cwd, check=False)
    assert done.returncode == 0, done.stderr.decode()
    return done.stdout


@pytest.fixture
def run_batch():
    return batch
