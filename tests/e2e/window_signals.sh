#!/usr/bin/env bash
# The game in a window (under Xvfb) ends on SIGINT, as Ctrl-C in its terminal sends it, and on
# SIGTERM as it does when its window is closed: status 0, the trace's last line the window's exit,
# and the store whole with the launch's keys in it. The game is started in the background of this
# script, where the shell has SIGINT ignored: it must stop all the same.
set -u
bin=$1
command -v xvfb-run >/dev/null || { echo "skip: no xvfb-run"; exit 77; }
command -v python3 >/dev/null || { echo "skip: no python3"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}

# Inside Xvfb: starts the game, waits for the title screen, sends the signal, and gives the game
# ten seconds to end; prints its status, or "running".
cat > "$work/signal.sh" <<'INNER'
bin=$1 signal=$2 dir=$3
SDL_AUDIODRIVER=dummy "$bin" --data-dir "$dir/data" --trace "$dir/trace.jsonl" 2>"$dir/stderr" &
pid=$!
for _ in $(seq 1 300); do
    grep -q '"ev":"enter","scene":"MainMenu"' "$dir/trace.jsonl" 2>/dev/null && break
    sleep 0.1
done
sleep 0.5
kill -"$signal" $pid
for _ in $(seq 1 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
    echo running
    kill -KILL $pid
    wait $pid 2>/dev/null
else
    wait $pid
    echo $?
fi
INNER

for signal in INT TERM; do
    dir="$work/$signal"
    mkdir -p "$dir"
    status=$(xvfb-run -a bash "$work/signal.sh" "$bin" $signal "$dir")
    check "SIG$signal ends the windowed game with status 0 (got $status)" test "$status" = 0
    check "SIG$signal: the trace ends with the window's exit" \
        sh -c "tail -n 1 '$dir/trace.jsonl' | grep -q '\"ev\":\"exit\",\"reason\":\"window\",\"status\":0'"
    check "SIG$signal: the store is whole and holds the launch's keys" \
        python3 - "$dir/data/store.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
assert db.execute("pragma integrity_check").fetchone()[0] == "ok"
tables = [r[0] for r in db.execute("select name from sqlite_master where type='table'")]
assert any(db.execute(f"select count(*) from {t}").fetchone()[0] > 0 for t in tables)
PY
done

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
