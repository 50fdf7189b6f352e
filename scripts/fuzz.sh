#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan, and runs each for a
# bounded time. Any crash, leak, hang (a single input over 10 s) or sanitizer report fails the run;
# its reproducer lands in tests/fixtures/fuzz_regressions/<target>/, which the normal tests replay:
# fix the fault, then commit the reproducer with the fix.
# Usage: scripts/fuzz.sh [seconds per target (default 25)] [target...]
#   (targets: scene driver pref recording trace script assets)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Seven targets at 25 s each keep CI's fuzzing to about three minutes.
seconds=${1:-25}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene driver pref recording trace script assets)
build=$here/build-fuzz

# Builds the game, the engine and the targets with clang, so this is also the check that they are
# warning-free there. The tests are left out (the other two builds compile and run them): on two
# cores they would double the time this takes.
"$here/scripts/setup.sh" --fuzz "$build" -DBUSGAME_FUZZ=ON -DBUSGAME_SANITIZE=ON -DBUSGAME_BENCH=OFF \
    -DBUSGAME_TESTS=OFF

failed=()
for t in "${targets[@]}"; do
    # A working corpus that grows between runs, seeded from the fixtures and the reproducers.
    corpus=$build/corpus/$t
    mkdir -p "$corpus"
    case $t in
        scene) find "$here/tests/fixtures" -name '*.json' -size -64k -not -path '*fuzz_regressions*' \
                   -exec cp -n {} "$corpus/" \; ;;
        *) cp -n "$here/fuzz/seeds/$t/"* "$corpus/" ;;
    esac
    regressions=$here/tests/fixtures/fuzz_regressions/$t
    mkdir -p "$regressions"
    echo "fuzz: $t for ${seconds}s"
    if ! (cd "$build" && ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/fuzz_$t" "$corpus" "$regressions" \
            -dict="$here/fuzz/$t.dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
            -max_len=65536 -print_final_stats=1 \
            -artifact_prefix="$regressions/" > "$build/fuzz_$t.log" 2>&1); then
        failed+=("$t")
        echo "fuzz: $t found a fault; the reproducer is in $regressions/ and the report in $build/fuzz_$t.log" >&2
        tail -40 "$build/fuzz_$t.log" >&2
    else
        grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz_$t.log" | sed "s/^/fuzz: $t: /" || true
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: faults found by ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: ${targets[*]}: no finding"
