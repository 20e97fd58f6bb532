# Sourced by the Wine scripts: link_com_port N TERMINAL makes COM<N> of the prefix that
# WINEPREFIX names reach the terminal TERMINAL (a pseudo-terminal or a link to one), and
# keep reaching it. The link in dosdevices takes effect at once; when the prefix starts
# again, Wine makes its COM links anew from the serial devices it finds (COM1 from
# /dev/ttyS0) unless the registry value HKLM\Software\Wine\Ports COM<N> names the device.
# The registry value comes first: writing it may start the prefix, which remakes the links.
# Uses $wine, the Wine loader; false when either step fails.
link_com_port() {
  local terminal
  terminal=$(readlink -f "$2") || return 1
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /d "$terminal" /f >/dev/null 2>&1 &&
    ln -sfn "$terminal" "$WINEPREFIX/dosdevices/com$1"
}
