#!/usr/bin/env bash
# Fails when a file includes a header of a higher layer than its own or of another folder
# of its own layer, or when a file above platform/ reaches the operating system itself: an
# include of a POSIX or Windows header, or a call of a POSIX or Windows function (the
# Win32 views, folders called win32, may include the windowing API they render with and
# call Windows functions); names each file, line and include or call.
# The layers are the table in scripts/layers.txt. Usage: check-layers.sh [source root]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

# The headers that only the platform layer may include, and those of them a Win32 view may.
os_headers='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|pthread\.h|termios\.h|iconv\.h|signal\.h|csignal|arpa/[a-z_]+\.h|netinet/[a-z_]+\.h|netdb\.h|poll\.h|dlfcn\.h|strings\.h|dirent\.h|pwd\.h|grp\.h|sched\.h|semaphore\.h|spawn\.h|syslog\.h|libgen\.h|windows\.h|winsock2?\.h|ws2tcpip\.h|win(base|def|user|gdi|reg|svc|nls)\.h|commctrl\.h|windowsx\.h|shellapi\.h|shlobj\.h|shlwapi\.h|objbase\.h|process\.h|io\.h|direct\.h'
view_headers='windows\.h|commctrl\.h|windowsx\.h'
# The POSIX functions, and the Windows ones, that only the platform layer may call: those
# with a standard C++ form or a platform seam of ours.
posix_functions='strn?casecmp|localtime_r|gmtime_r|ctime_r|asctime_r|timegm|strptime|getp?pid|gete?uid|usleep|nanosleep|fork|exec[lv]p?e?|waitpid|pipe2?|dup2?|fcntl|ioctl|mmap|munmap|f?datasync|fsync|ftruncate|mkstemp|realpath|readlink|opendir|readdir|dlopen|dlsym|dlclose|setenv|unsetenv|isatty|tc[gs]etattr|sigaction|pthread_[a-z_]+|inet_pton|inet_ntop|getaddrinfo|freeaddrinfo|[gs]etsockopt'
windows_functions='_?str(n)?icmp|_wcs(n)?icmp|localtime_s|gmtime_s|_mkgmtime|_wfopen|_wopen|_wstat|_wgetenv|_putenv|_getpid|_beginthreadex|GetLastError|GetLocalTime|GetSystemTime|GetSystemTimeAsFileTime|GetTickCount(64)?|Sleep|CreateFile[AW]|ReadFile|WriteFile|CloseHandle|CreateThread|WaitForSingleObject|LoadLibrary(Ex)?[AW]|GetProcAddress|FreeLibrary|MultiByteToWideChar|WideCharToMultiByte|GetModuleFileName[AW]|WSAStartup|WSACleanup|WSAGetLastError|closesocket|ioctlsocket'

folders=$(awk '!/^#/ && NF == 2 {print $2}' scripts/layers.txt)
# shellcheck disable=SC2086
files=$(find $folders \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -type f | sort -u)

# The layer of a path: the rank of the longest listed folder that holds it, its name in
# layer_name. Shared by both passes.
layer_function='
  function layer(path,   folder, best, best_rank) {
    best = ""; best_rank = 0
    for (folder in rank)
      if (index(path, folder "/") == 1 && length(folder) > length(best)) {
        best = folder; best_rank = rank[folder]
      }
    layer_name = best
    return best_rank
  }
  function is_view(name) { return name ~ /(^|\/)win32$/ }
'

# Includes: one line per include with file, line number, the included name, quoted or angled.
# shellcheck disable=SC2086
grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' $files |
  awk -v os="^($os_headers)$" -v view_os="^($view_headers)$" "$layer_function"'
    FNR == NR { if ($0 !~ /^#/ && NF == 2) rank[$2] = $1; next }
    {
      split($0, parts, ":"); file = parts[1]; line = parts[2]
      text = substr($0, length(file) + length(line) + 3)
      match(text, /["<][^">]+[">]/)
      name = substr(text, RSTART + 1, RLENGTH - 2)
      angled = substr(text, RSTART, 1) == "<"
      own = layer(file); own_name = layer_name
      if (angled) {
        allowed = own_name == "platform" || (is_view(own_name) && name ~ view_os)
        if (name ~ os && !allowed) {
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
  ' scripts/layers.txt - || failed=1

# Calls: the code of every file outside platform/ without its comments, strings and
# characters, searched for the names above followed by "(" and not by a member access.
# shellcheck disable=SC2086
awk -v posix="^($posix_functions)$" -v windows="^($windows_functions)$" "$layer_function"'
  FNR == NR { if ($0 !~ /^#/ && NF == 2) rank[$2] = $1; next }
  FNR == 1 { layer(FILENAME); own_name = layer_name; in_comment = 0 }
  own_name == "platform" { next }
  {
    code = $0
    if (in_comment) {
      if (!sub(/^([^*]|\*+[^*\/])*\*+\//, "", code)) next
      in_comment = 0
    }
    gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
    gsub(/\047([^\047\\]|\\.)*\047/, "\047\047", code)
    gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", code)
    sub(/\/\/.*/, "", code)
    if (sub(/\/\*.*/, "", code)) in_comment = 1
    while (match(code, /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(/)) {
      before = RSTART > 1 ? substr(code, RSTART - 1, 1) : ""
      name = substr(code, RSTART, RLENGTH - 1)
      sub(/[[:space:]]+$/, "", name)
      code = substr(code, RSTART + RLENGTH)
      if (before == "." || before == ">") continue
      if (name ~ posix || (name ~ windows && !is_view(own_name))) {
        printf "%s:%d: calls %s, an operating system function: only platform/ may\n", FILENAME, FNR, name
        failed = 1
      }
    }
  }
  END { exit failed }
' scripts/layers.txt $files || failed=1

exit "${failed:-0}"
