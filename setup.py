"""Builds the Python module vantrel: the package in python/vantrel and its extension, _vantrel,
compiled together with the translator's core, so that it needs nothing beside itself.

Run through pip from this folder (pip install .); setuptools' files go to build-python/.
"""

import os
import platform
import re
import struct
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_BASE = "build-python"

CXX_FLAGS = ["-std=c++17", "-fvisibility=hidden", "-fvisibility-inlines-hidden"]
C_FLAGS = ["-fvisibility=hidden"]


def version():
    header_path = os.path.join(HERE, "translator", "include", "vantrel", "version.h")
    with open(header_path, encoding="utf-8") as header:
        return re.search(r'#define VANTREL_VERSION_STRING "([^"]+)"', header.read()).group(1)


def stack_switch():
    """The sources that enter fresh stacks: the processor's own switch where it has one, as the
    CMake build chooses it, else the portable one."""
    machine = platform.machine().lower()
    bits64 = struct.calcsize("P") == 8
    if re.fullmatch(r"x86_64|amd64|i[3-6]86|x86", machine):
        switch = "x86_64" if bits64 else "i386"
    elif machine in ("aarch64", "arm64") and bits64:
        switch = "aarch64"
    elif machine in ("riscv64", "s390x"):
        switch = machine
    else:
        return ["switch/portable.cpp"]
    return [f"switch/{switch}.S", "switch/assembly.cpp"]


# The shared library's entries of earlier versions, and the stack backend none's files.
NOT_IN_THE_MODULE = ("symbolversions.cpp", "stackroom_none.cpp", "threadstack.cpp")


def core_sources():
    """The translator's core as the CMake build makes its static library on a POSIX system:
    every source but the other platforms', the switches not chosen and the shared library's
    entries of earlier versions."""
    sources = []
    for part, extra in (("src", []), ("stack", stack_switch())):
        folder = os.path.join(HERE, "translator", part)
        names = [name for name in sorted(os.listdir(folder))
                 if name.endswith(".cpp") and not name.endswith("_windows.cpp")
                 and name not in NOT_IN_THE_MODULE]
        sources += [f"translator/{part}/{name}" for name in names + extra]
    return sources


def exports_only_the_entry():
    """Linker options that keep every symbol but the module's entry inside it (GNU ld, lld)."""
    if not sys.platform.startswith("linux"):
        return []
    script = os.path.join(HERE, BUILD_BASE, "module.map")
    with open(script, "w", encoding="utf-8") as map_file:
        map_file.write("{ global: PyInit__vantrel; local: *; };\n")
    return [f"-Wl,--version-script={script}"]


class BuildExtension(build_ext):
    """Compiles C++, C and the assembly switch, each with its own flags."""

    def build_extensions(self):
        compiler = self.compiler
        if compiler.compiler_type != "unix":
            raise RuntimeError("the module builds with a Unix compiler (GCC or Clang) only")
        compiler.src_extensions.append(".S")
        compile_one = compiler._compile

        def compile_with_language_flags(obj, src, ext, cc_args, extra_postargs, pp_opts):
            flags = {".cpp": CXX_FLAGS, ".c": C_FLAGS}.get(ext, [])
            compile_one(obj, src, ext, cc_args, list(extra_postargs) + flags, pp_opts)

        compiler._compile = compile_with_language_flags
        super().build_extensions()


os.makedirs(os.path.join(HERE, BUILD_BASE), exist_ok=True)
setup(
    name="vantrel",
    version=version(),
    description="Translates infix expressions into postfix (Reverse Polish) text",
    license="MIT",
    python_requires=">=3.8",
    package_dir={"": "python"},
    packages=["vantrel"],
    package_data={"vantrel": ["py.typed", "_vantrel.pyi"]},
    ext_modules=[
        Extension(
            "vantrel._vantrel",
            sources=["python/vantrelmodule.c"] + core_sources(),
            include_dirs=["translator/include", "translator/src", "translator/stack"],
            define_macros=[("VANTREL_STACK_SWITCHES", "1")],
            extra_link_args=exports_only_the_entry(),
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildExtension},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
