"""Builds cells._cells with the tree's CMake build, for setuptools (see pyproject.toml).

The programs' sources need flags of their own (each vector unit's files are compiled for
its instruction set), which CMake already gives them: the extension is the CMake target
_cells, built in setuptools' temporary folder and copied to where setuptools wants it.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DCELLS_TESTS=OFF", "-DCELLS_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"]
        try:  # pybind11 from pip, where build isolation installed it; else Debian's
            import pybind11

            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(4, os.cpu_count() or 1)))
        subprocess.run(["cmake", "--build", str(build), "--target", "_cells", "-j", jobs], check=True)
        built = next((build / "python" / "cells").glob("_cells*"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


# setuptools' own folders beside the CMake build's, not among its files.
setup(
    ext_modules=[CMakeExtension("cells._cells")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build/pip"}},
)
