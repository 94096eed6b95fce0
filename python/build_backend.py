"""The build backend of pyproject.toml: setuptools' own, which also writes the wheel itself where
setuptools cannot.

setuptools before 70.1 writes wheels (and the metadata pip asks for first) through the separate
package wheel. python -m venv puts pip and setuptools into a fresh environment (Python 3.11,
Debian 12), but not wheel, so pip install --no-build-isolation . would fail there without a
network. Then this backend has setuptools build the package and its metadata, and packs them
into a wheel as the wheel format describes: the files, a .dist-info folder with METADATA, WHEEL
and RECORD (each file's SHA-256 and size). Wherever setuptools can write the wheel, it does.
"""

import base64
import hashlib
import os
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

from setuptools.build_meta import *  # noqa: F401,F403 (the backend's hooks)


def _setuptools_writes_wheels():
    try:
        from setuptools.command import bdist_wheel  # noqa: F401 (setuptools 70.1 and later)

        return True
    except ImportError:
        pass
    try:
        import wheel.bdist_wheel  # noqa: F401

        return True
    except ImportError:
        return False


def _tag():
    """The wheel's tag for this interpreter: the extension is CPython's, for this version and
    platform."""
    if sys.implementation.name != "cpython":
        raise RuntimeError("the module's extension is built for CPython only")
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    abi = python + ("d" if sysconfig.get_config_var("Py_DEBUG") else "")
    machine = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{abi}-{machine}"


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}\n"


def _metadata(egg_info):
    with open(os.path.join(egg_info, "PKG-INFO"), encoding="utf-8") as pkg_info:
        metadata = pkg_info.read()
    fields = dict(line.split(": ", 1) for line in metadata.splitlines() if ": " in line)
    return metadata, fields["Name"].strip(), fields["Version"].strip()


def _build_wheel_with_setuptools_alone(wheel_directory):
    with tempfile.TemporaryDirectory() as work:
        lib = os.path.join(work, "lib")
        subprocess.run([sys.executable, "setup.py", "egg_info", "--egg-base", work,
                        "build", "--build-lib", lib], check=True, stdout=sys.stderr)
        egg_infos = [name for name in os.listdir(work) if name.endswith(".egg-info")]
        if len(egg_infos) != 1:
            raise RuntimeError(f"setuptools wrote {len(egg_infos)} .egg-info folders, not one")
        metadata, name, version = _metadata(os.path.join(work, egg_infos[0]))
        distribution = f"{name.replace('-', '_')}-{version}"
        dist_info = f"{distribution}.dist-info"
        tag = _tag()
        wheel_name = f"{distribution}-{tag}.whl"
        record = []
        with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w",
                             zipfile.ZIP_DEFLATED) as archive:

            def add(path, data):
                archive.writestr(zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0)), data,
                                 zipfile.ZIP_DEFLATED)
                record.append(_record_line(path, data))

            for folder, subfolders, files in os.walk(lib):
                subfolders.sort()
                for file in sorted(files):
                    path = os.path.join(folder, file)
                    info = zipfile.ZipInfo.from_file(path, os.path.relpath(path, lib))
                    with open(path, "rb") as source:
                        data = source.read()
                    archive.writestr(info, data, zipfile.ZIP_DEFLATED)
                    record.append(_record_line(info.filename, data))
            add(f"{dist_info}/METADATA", metadata.encode("utf-8"))
            add(f"{dist_info}/WHEEL",
                ("Wheel-Version: 1.0\nGenerator: vantrel build_backend\nRoot-Is-Purelib: false\n"
                 f"Tag: {tag}\n").encode())
            record.append(f"{dist_info}/RECORD,,\n")
            archive.writestr(f"{dist_info}/RECORD", "".join(record))
        return wheel_name


if not _setuptools_writes_wheels():
    # Without these, pip takes the metadata from the wheel that build_wheel writes.
    del prepare_metadata_for_build_wheel  # noqa: F821
    del build_editable, get_requires_for_build_editable  # noqa: F821
    del prepare_metadata_for_build_editable  # noqa: F821

    def get_requires_for_build_wheel(config_settings=None):
        return []

    def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
        return _build_wheel_with_setuptools_alone(wheel_directory)

