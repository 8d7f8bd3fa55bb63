# Sourced by the collection benchmarks. copy_suites FOLDER COUNT JAR...: copies the JARs, in
# turn, into FOLDER/set0000, FOLDER/set0001, ... until COUNT of them are there, so that a
# collection of real-size suites has as many JARs as asked for.
copy_suites() {
  local into=$1 count=$2 made=0 set folder jar
  shift 2
  for ((set = 0; made < count; set++)); do
    folder=$into/$(printf 'set%04d' "$set")
    mkdir -p "$folder"
    for jar in "$@"; do
      ((made < count)) || break
      cp "$jar" "$folder/"
      made=$((made + 1))
    done
  done
}
