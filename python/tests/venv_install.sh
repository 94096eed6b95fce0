#!/bin/bash
# pip install . as the README says: from a copy of the source tree, into a fresh virtual
# environment of PYTHON with only what python -m venv puts there, without build isolation and
# without any package index (nothing is fetched); then the module there is imported and used,
# and mypy --strict, looking into that environment, accepts a typed use of it (which must also
# run) and refuses each of the mistyped ones.
# Usage: venv_install.sh SOURCE_DIR PYTHON
# shellcheck source-path=SCRIPTDIR source=../../tests/support/preamble.sh
. "$(dirname "$0")/../../tests/support/preamble.sh"
source_dir=$1
python=$2
typing=$(dirname "$0")/typing

make_work
mkdir "$work/source"
for path in pyproject.toml setup.py LICENSE README.md python translator; do
    cp -r "$source_dir/$path" "$work/source/" || fail "copying $path"
done
rm -rf "$work/source/python/tests"

timeout 60 "$python" -m venv "$work/venv" >"$work/venv.log" 2>&1 ||
    { cat "$work/venv.log"; fail "$python -m venv"; }
venv_python=$work/venv/bin/python
# No configuration, index or other source of packages but the environment itself.
export PIP_CONFIG_FILE=/dev/null PIP_NO_INDEX=1 PIP_FIND_LINKS= PIP_DISABLE_PIP_VERSION_CHECK=1
before=$("$venv_python" -m pip list --format=freeze 2>/dev/null | sed 's/==.*//' | sort | tr '\n' ' ')
(cd "$work/source" && timeout 600 "$venv_python" -m pip install --no-build-isolation .) \
    >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; fail "pip install --no-build-isolation ."; }
after=$("$venv_python" -m pip list --format=freeze 2>/dev/null | sed 's/==.*//' | sort | tr '\n' ' ')
echo "in the fresh environment: $before; after pip install .: $after"
[ "$after" = "$(tr ' ' '\n' <<<"$before vantrel" | sed '/^$/d' | sort | tr '\n' ' ')" ] ||
    fail "pip install . changed more than vantrel: $before -> $after"

# Imported from the environment, away from the source tree.
cd "$work" || fail "cd $work"
out=$(timeout 20 "$venv_python" -c '
import vantrel
print(vantrel.__file__.startswith(__import__("sys").prefix), vantrel.translate("1+2*3"))
try:
    vantrel.translate("1+(2")
except vantrel.TranslationError as e:
    print(e.reason, e.line, e.column)') || fail "importing vantrel from the environment"
[ "$out" = "True  1 2 3 * +
expected ')' or an operator 1 5" ] || fail "the installed module wrote:
$out"
echo "installed module: ok"

cp "$typing/typed_use.py" "$typing/mistyped_use.py" "$work/"
timeout 300 mypy --strict --cache-dir "$work/mypy-cache" --python-executable "$venv_python" typed_use.py \
    >"$work/mypy.log" 2>&1 || { cat "$work/mypy.log"; fail "mypy --strict refuses a typed use"; }
timeout 20 "$venv_python" typed_use.py || fail "the typed use does not run"
timeout 300 mypy --strict --cache-dir "$work/mypy-cache" --python-executable "$venv_python" mistyped_use.py \
    >"$work/mypy-wrong.log" 2>&1 && fail "mypy --strict accepts the mistyped uses"
for line in 5 6 7 11 12; do
    grep -q "^mistyped_use.py:$line: error:" "$work/mypy-wrong.log" ||
        { cat "$work/mypy-wrong.log"; fail "mypy --strict accepts line $line of mistyped_use.py"; }
done
echo "mypy --strict: ok"
