#!/usr/bin/env bash
# long-play.sh [asan|tsan|valgrind|release] [SEED] [STEPS] [office|quay]: a restless player
# ("restless SEED STEPS", tests/playthrough/restless_test.cpp) plays the demo headless in one
# configuration, from the story's start (office, the default) or from the Quay, where the
# skipping road (tests/playthrough/games_skipped.play) walks it first:
#   asan      build-sanitize/ (AddressSanitizer and UndefinedBehaviorSanitizer), as scripts/test.sh
#             builds it; the default, 30,000 steps: about an hour of a processor
#   tsan      build-tsan/ (ThreadSanitizer, the program alone); 4,000 steps by default
#   valgrind  build/ (release) under valgrind's memcheck, which also sees into the GPU driver's
#             memory; slow: 100 steps by default
#   release   build/ alone; 30,000 steps by default
# The seed (default 1) picks the window too: 1024 x 768, 800 x 600 or 1280 x 1024 for a seed
# that leaves 0, 1 or 2 when divided by 3. The software renderer draws with two threads
# (LP_NUM_THREADS=2, which the caller may change). The run happens in a scratch folder (a copy of
# data/ without its caches, and a user folder), kept when the run fails. At a fault (a
# sanitizer's report, a crash, valgrind's error, an "ERROR:" line) the program names the seed, the
# step and what it did; the same command with STEPS set to that step plays the same steps up to
# it. At its end it prints the steps walked and the processor seconds used, and with
# QUILLANE_MEMORY_LOG=1 in the environment the program's memory at every minute of its clock.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-asan}
seed=${2:-1}
case "$mode" in
  asan) steps=${3:-30000} ;;
  tsan) steps=${3:-4000} ;;
  valgrind) steps=${3:-100} ;;
  release) steps=${3:-30000} ;;
  *) echo "usage: $0 [asan|tsan|valgrind|release] [SEED] [STEPS] [office|quay]" >&2; exit 2 ;;
esac
room=${4:-office}
case "$room" in
  office | quay) ;;
  *) echo "usage: $0 [asan|tsan|valgrind|release] [SEED] [STEPS] [office|quay]" >&2; exit 2 ;;
esac
# decimal TEXT MAX: TEXT as the program reads a number, in base 10 (leading zeros and all: 010 is
# ten, where the shell would take it for octal), without its leading zeros; fails past MAX.
decimal() {
  [[ "$1" =~ ^[0-9]+$ ]] || return 1
  local digits=${1#"${1%%[!0]*}"}
  digits=${digits:-0}
  # Compared by length first: a number of more digits than the shell's integers hold is too big.
  [ "${#digits}" -le "${#2}" ] && [ "$((10#$digits))" -le "$2" ] || return 1
  echo "$digits"
}
# Refused here, as the program refuses them, before anything is installed, built or copied.
if ! seed=$(decimal "$seed" 4294967295) || ! steps=$(decimal "$steps" 100000000) || [ "$steps" -lt 1 ]; then
  echo "usage: $0 [asan|tsan|valgrind|release] [SEED] [STEPS] (SEED from 0 to 4294967295, STEPS from 1 to 100000000)" >&2
  exit 2
fi

bash scripts/install-deps.sh
release=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLANE_WERROR=ON)
run=()
case "$mode" in
  asan)
    dir=build-sanitize
    # The options scripts/test.sh builds it with, so that both share the build.
    CC=clang CXX=clang++ bash scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLANE_SANITIZE=ON \
      -DQUILLANE_FUZZ=ON -DQUILLANE_BUILD_BENCH=OFF -- quillane demo_data
    # The leak checker stops the process while the renderer's threads may still be ending, which
    # can crash it: with threads it is left out (the sanitizer build's tests check leaks).
    leaks=1
    [ "${LP_NUM_THREADS:-2}" = 0 ] || leaks=0
    export ASAN_OPTIONS=detect_leaks=$leaks:abort_on_error=1:intercept_tls_get_addr=0:quarantine_size_mb=256
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  tsan)
    dir=build-tsan
    CC=clang CXX=clang++ bash scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLANE_SANITIZE=thread \
      -DQUILLANE_BUILD_BENCH=OFF -- quillane demo_data
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
    ;;
  valgrind)
    dir=build
    bash scripts/build.sh "$dir" "${release[@]}" -- quillane demo_data
    # The program's own allocation operators are replaced too, so that memcheck sees every block.
    run=(valgrind --tool=memcheck --soname-synonyms=somalloc=NONE --error-exitcode=99 --num-callers=40
      --suppressions="$root/scripts/valgrind-suppressions.txt")
    ;;
  release)
    dir=build
    bash scripts/build.sh "$dir" "${release[@]}" -- quillane demo_data
    ;;
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillane-long-play.XXXXXX")
# A copy of the data without the engine's caches, as a fresh checkout has it.
cp -a data "$scratch/data"
find "$scratch/data" -type f \( -name '*.cache' -o -name '*.pak' -o -name '*.bmo' -o -name '*_protocol.txt' \
  -o -name '*.bincode' -o -name '*.dat' \) -delete
sizes=("1024 768" "800 600" "1280 1024")
read -r width height <<< "${sizes[$((seed % 3))]}"
mkdir -p "$scratch/user"
# The mini-games' skip button after a tenth of a second: a restless player wins some of them, and
# the story goes on to the later rooms.
sed -e "s/Width=\"1024\" Height=\"768\"/Width=\"$width\" Height=\"$height\"/" \
  -e 's/<AutoFadeInterface/<MinigamesPanicButton Value="1"\/><AutoFadeInterface/' data/config.xml > "$scratch/user/config.xml"
: > "$scratch/restless.play"
if [ "$room" = quay ]; then
  # The game starts at once, and the skipping road's steps up to the Quay come first.
  sed -i 's/<DevTools ShowIntroMovies="1"\/>/<DevTools ShowIntroMovies="1" QuickLaunch="game"\/>/' "$scratch/user/config.xml"
  { grep -v -E '^(#|$)' tests/playthrough/games_skipped.play | sed '/^wait scene Quay/q'; echo "wait idle 400"; } \
    > "$scratch/restless.play"
fi
echo "restless $seed $steps" >> "$scratch/restless.play"

echo "== $mode: restless seed $seed, $steps steps from the $room, a ${width}x$height window, in $scratch"
log="$scratch/run.log"
start=$(date +%s)
status=0
(
  cd "$scratch/data"
  export QUILLANE_HEADLESS=1 QUILLANE_INPUT="$scratch/restless.play" QUILLANE_USER_DIR="$scratch/user"
  export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
  exec "${run[@]}" "$root/$dir/bin/quillane"
) > "$log" 2>&1 || status=$?
# The processor seconds of the program (and valgrind) this shell waited for: `times` in this shell
# itself (in a $(...) subshell its children's count from zero), its second line the children's.
times > "$scratch/times"
cpu=$(tail -n 1 "$scratch/times" | awk '{ split($1, u, "m"); split($2, s, "m"); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
grep -E '^restless seed [0-9]+: ' "$log" || true  # the steps walked, and where
[ "${QUILLANE_MEMORY_LOG:-}" != 1 ] || grep -E '^Memory: ' "$log" || true
echo "== $mode: exit code $status after $(( $(date +%s) - start )) s, $cpu processor seconds; log $log"
if [ "$status" -ne 0 ]; then
  grep -E 'ERROR: play step|^restless seed .*, step [0-9]+ of' "$log" | tail -n 2 || true
  step=$(grep -oE 'restless seed [0-9]+, step [0-9]+ of' "$log" | tail -n 1 | grep -oE 'step [0-9]+' | cut -d' ' -f2 || true)
  [ -z "$step" ] || echo "== replay up to that step: bash scripts/long-play.sh $mode $seed $step $room"
  exit 1
fi
rm -rf "$scratch"
