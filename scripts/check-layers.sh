#!/usr/bin/env bash
# Fails when a file includes a header of a higher layer than its own or of another folder
# of its own layer, or when a file above platform/ includes an operating system's header
# (the Win32 views, folders called win32, may include <windows.h>, the windowing API they
# render with); names each file, line and include.
# The layers are the table in scripts/layers.txt. Usage: check-layers.sh [source root]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

# The headers that only the platform layer may include.
os_headers='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|pthread\.h|termios\.h|iconv\.h|signal\.h|csignal|arpa/[a-z_]+\.h|netinet/[a-z_]+\.h|netdb\.h|poll\.h|dlfcn\.h|windows\.h|winsock2\.h|ws2tcpip\.h|process\.h'

folders=$(awk '!/^#/ && NF == 2 {print $2}' scripts/layers.txt)
# shellcheck disable=SC2086
files=$(find $folders \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -type f | sort -u)

# One line per include: file, line number, the included name, quoted or angled.
# shellcheck disable=SC2086
grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' $files |
  awk -v os="^($os_headers)$" '
    FNR == NR { if ($0 !~ /^#/ && NF == 2) rank[$2] = $1; next }
    # The layer of a path: the rank of the longest listed folder that holds it.
    function layer(path,   folder, best, best_rank) {
      best = ""; best_rank = 0
      for (folder in rank)
        if (index(path, folder "/") == 1 && length(folder) > length(best)) {
          best = folder; best_rank = rank[folder]
        }
      layer_name = best
      return best_rank
    }
    {
      split($0, parts, ":"); file = parts[1]; line = parts[2]
      text = substr($0, length(file) + length(line) + 3)
      match(text, /["<][^">]+[">]/)
      name = substr(text, RSTART + 1, RLENGTH - 2)
      angled = substr(text, RSTART, 1) == "<"
      own = layer(file); own_name = layer_name
      if (angled) {
        win32_view = own_name ~ /(^|\/)win32$/ && name == "windows.h"
        if (name ~ os && own_name != "platform" && !win32_view) {
          printf "%s:%s: includes <%s>, an operating system header: only platform/ may\n", file, line, name
          failed = 1
        }
        next
      }
      theirs = layer(name)
      if (theirs > own) {
        printf "%s:%s: includes \"%s\" (%s) from %s: an include may not go up the layers\n", file, line, name, layer_name, own_name
        failed = 1
      } else if (theirs == own && layer_name != own_name) {
        printf "%s:%s: includes \"%s\" (%s) from %s: folders of one layer may not include one another\n", file, line, name, layer_name, own_name
        failed = 1
      }
    }
    END { exit failed }
  ' scripts/layers.txt -
