# Sourced by the scripts that wait. within SECONDS COMMAND...: runs COMMAND every tenth of
# a second until it succeeds (true) or SECONDS have passed (false, after a last try). A
# deadline in seconds, not a count of tries: a fast machine runs through a count before Wine
# has done what the script waits for.
within() {
  local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
  shift
  while :; do
    "$@" && return 0
    ((${EPOCHREALTIME/./} < deadline)) || return 1
    sleep 0.1
  done
}
