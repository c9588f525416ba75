#!/usr/bin/env bash
# ./run and the build step it shares with ./test, on a copy of the scripts with a stand-in cmake
# that records how it is called and answers as ninja would: ./run builds only the window and shows
# the build's steps, says nothing when there is nothing to build, and starts nothing when the build
# fails; ./test builds everything.
# usage: run_script_test.sh <source root> <kavori binary>
set -uo pipefail
src=$1
kavori=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$work/root
mkdir -p "$root/tools" "$work/bin"
cp "$src/run" "$src/test" "$root/"
cp "$src/tools/build" "$src/tools/ensure-deps" "$src/tools/packages.txt" "$root/tools/"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG"
if [[ $1 == -S ]]; then # configure: cmake -S <root> -B <build> ...
    mkdir -p "$4/desktop"
    touch "$4/build.ninja"
    ln -sf "$STUB_KAVORI" "$4/desktop/kavori"
    exit 0
fi
printf '%b' "$STUB_OUTPUT"
exit "$STUB_STATUS"
STUB
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH" STUB_KAVORI=$kavori STUB_LOG=$work/log

version=$("$kavori" --version)

# One start of ./run --version: the stand-in ninja prints `output` and ends with `status`.
check() { # what configured(yes|no) output status expected-stderr expected-stdout
    local what=$1 configured=$2 output=$3 status=$4 want_err=$5 want_out=$6
    rm -rf "$root/build" "$STUB_LOG"
    if [[ $configured == yes ]]; then
        mkdir -p "$root/build/desktop"
        touch "$root/build/build.ninja"
        ln -s "$kavori" "$root/build/desktop/kavori"
    fi
    local out err rc
    out=$(STUB_OUTPUT=$output STUB_STATUS=$status "$root/run" --version 2>"$work/err")
    rc=$?
    err=$(cat "$work/err")
    [[ $out == "$want_out" ]] || fail "$what: ./run printed [$out], not [$want_out]"
    [[ $err == "$want_err" ]] || fail "$what: ./run said on standard error [$err], not [$want_err]"
    if ((status == 0)); then
        ((rc == 0)) || fail "$what: ./run ended with status $rc"
    else
        ((rc != 0)) || fail "$what: ./run ended with status 0 after a failed build"
    fi
    grep -q -x -- "--build $root/build --target kavori" "$STUB_LOG" ||
        fail "$what: ./run did not build the kavori target alone: $(cat "$STUB_LOG")"
}

steps='[1/2] Building CXX object desktop/CMakeFiles/kavori.dir/src/main.cpp.o
[2/2] Linking CXX executable desktop/kavori'
first="First build into build/: about 5 minutes on 2 cores (longer on a busy machine); later starts build only what changed."
check "up to date" yes '[0/2] Re-checking globbed directories...\nninja: no work to do.\n' 0 "" "$version"
check "a change" yes "$steps\n" 0 "$steps" "$version"
check "a fresh clone" no "$steps\n" 0 "$first
$steps" "$version"
check "a failing build" yes 'FAILED: desktop/kavori\n' 1 "FAILED: desktop/kavori" ""

# ./test builds everything, tests and benchmarks included.
rm -rf "$root/build" "$STUB_LOG"
mkdir -p "$root/build"
touch "$root/build/build.ninja"
STUB_OUTPUT='' STUB_STATUS=0 "$root/tools/build" 2>"$work/err"
grep -q -x -- "--build $root/build -- -k 0 --quiet" "$STUB_LOG" ||
    fail "./test's build is not the whole build: $(cat "$STUB_LOG")"

((failures == 0)) || exit 1
echo "run script checks passed"
