# Sourced by the benchmark scripts. timed COMMAND... runs one command and prints "seconds
# kilobytes": the wall time, taken around the run in nanoseconds (time's own figure has 10 ms
# steps), and the peak RSS from /usr/bin/time. Uses the caller's $work folder for its files; the
# command's stderr stays in $work/err, and a failing command stops the script with it.
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000))e-6 $(cat "$work/time")"
}
