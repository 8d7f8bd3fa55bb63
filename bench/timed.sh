# Sourced by the benchmark scripts. timed COMMAND... runs one command and prints "seconds
# kilobytes": the wall time, taken around the run in microseconds with the shell's own clock (no
# process is started to read it; time's own figure has 10 ms steps), and the peak RSS from
# /usr/bin/time. Uses the caller's $work folder for its files; the command's stderr stays in
# $work/err, and a failing command stops the script with it.
timed() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  end=${EPOCHREALTIME/[.,]/}
  echo "$((end - start))e-6 $(cat "$work/time")"
}
