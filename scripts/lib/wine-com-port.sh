# Sourced by the Wine scripts. link_com_port N TERMINAL makes COM<N> of the prefix that
# WINEPREFIX names reach the terminal TERMINAL (a pseudo-terminal or a link to one), and
# keep reaching it. The link in dosdevices takes effect at once; when the prefix starts
# again, Wine makes its COM links anew from the serial devices it finds (COM1 from
# /dev/ttyS0) unless the registry value HKLM\Software\Wine\Ports COM<N> names the device.
# The registry value comes first: writing it may start the prefix, which remakes the links.
# Uses $wine, the Wine loader; false when either step fails. The sourcing script has
# sourced within.sh.
link_com_port() {
  local terminal
  terminal=$(readlink -f "$2") || return 1
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /d "$terminal" /f >/dev/null 2>&1 &&
    ln -sfn "$terminal" "$WINEPREFIX/dosdevices/com$1"
}

# Starts the Linux encoder simulator $1 with a blank card in $work/card and its journal in
# $work/journal, on a pseudo-terminal linked as $work/${2:-pty} and as the prefix's COM1;
# sets sim_pid, which the script stops at its end. Uses $work and the script's `fail`.
start_encoder_sim() {
  local link=$work/${2:-pty}
  printf '%048d\n' 0 >"$work/card"
  : >"$work/journal"
  "$1" --link "$link" --card "$work/card" --journal "$work/journal" >"$work/sim.out" &
  sim_pid=$!
  within 10 grep -q '^ready ' "$work/sim.out" || fail "encoder-sim did not start"
  link_com_port 1 "$link" || fail "COM1 could not be linked to the simulator"
}
