#!/usr/bin/env bash
# Cross-builds the Windows edition with MinGW-w64: build-windows/win32/bin (i686, what a
# hotel installs) and build-windows/win64/bin (x86-64), each with the unit tests and probes
# that run under Wine in its test-bin.
#
# Installs Wine for both editions: wine64, and Wine's 32-bit side (wine32:i386, after adding
# the i386 architecture) with the 32-bit unixODBC and the SQLite and PostgreSQL ODBC drivers
# that Wine's 32-bit odbc32 hands its calls to. /etc/odbcinst.ini, which both architectures
# read, names the drivers by bare file names, and each architecture's unixODBC finds them in
# its own folder: absolute paths there would serve one architecture only.
#
# Installs what is missing, then builds the Windows dependencies from the Debian source
# packages of the versions the Linux build links (apt-get source, checked by dpkg-source;
# the same upstream version, and the same Debian revision while the archive still has it),
# each once per version: ~/.cache/korvel/windows-deps/<win32|win64> (KORVEL_CACHE_DIR
# names another folder) holds their static libraries and headers, for every clone on the
# machine. Idempotent; a second run rebuilds only what changed.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
jobs=${JOBS:-2}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The -dev packages whose source versions the Windows dependencies are built from.
dev_packages=(libexpat1-dev libsqlite3-dev libsodium-dev libcpp-httplib-dev nlohmann-json3-dev)
packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64
  wine32:i386 libodbc2:i386 libsqliteodbc:i386 odbc-postgresql:i386
  dpkg-dev tcl autoconf automake libtool cmake make ccache googletest nsis p7zip-full
  "${dev_packages[@]}"
)

# Is there a deb-src entry for the Debian archive, one-line or deb822?
has_deb_src() {
  grep -qsE '^[[:space:]]*deb-src[[:space:]].*debian\.org' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list && return 0
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    grep -qsE '^Types:.*deb-src' "$file" && grep -qsE '^URIs:.*debian\.org' "$file" && return 0
  done
  return 1
}

update_needed=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  update_needed=1
fi
if ! has_deb_src; then
  # Source packages come from the same archive as the binary ones (Debian 12).
  $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  update_needed=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $update_needed -eq 1 ]; then
  $sudo apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# ---- Dependencies from Debian source packages ------------------------------------------

# Sources and libraries live outside the tree, each under its version, so that a new clone
# on this machine builds none of them again.
source scripts/lib/ccache.sh
deps=$korvel_cache/windows-deps
src_dir=$deps/src
mkdir -p "$src_dir"

# Prints the source package that built the installed -dev package $1, then the versions
# to try, best first: the installed one, then the archive's other Debian revisions of the
# same upstream version, newest first (the installed package may predate a security
# update, and the archive keeps only the latest revisions).
source_candidates() {
  local name version upstream candidate
  read -r name version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1")
  upstream=${version#*:}
  upstream=${upstream%-*}
  echo "$name $version"
  for candidate in $(apt-cache showsrc --only-source "$name" | sed -n 's/^Version: //p'); do
    local candidate_upstream=${candidate#*:}
    [ "${candidate_upstream%-*}" = "$upstream" ] && [ "$candidate" != "$version" ] &&
      echo "$candidate"
  done | sort -u | sort -r -V
}

# Fetches and unpacks the source of the installed -dev package $1 into
# $src_dir/<name>-<version> (once) and prints "<name> <version> <tree>".
fetch_source() {
  local dev=$1 name version tree candidates
  mapfile -t candidates < <(source_candidates "$dev")
  read -r name version <<<"${candidates[0]}"
  candidates[0]=$version
  local pass
  for pass in unpacked fetch; do
    for version in "${candidates[@]}"; do
      tree=$src_dir/$name-$version
      if [ ! -f "$tree/.unpacked" ]; then
        [ $pass = fetch ] || continue
        (cd "$src_dir" && apt-get source --download-only "$name=$version" >&2) || continue
        rm -rf "$tree"
        # dpkg-source checks every file against the checksums in the .dsc, then applies
        # the Debian patches.
        dpkg-source -x "$src_dir/${name}_${version#*:}.dsc" "$tree" >&2
        touch "$tree/.unpacked"
      fi
      [ "$version" = "${candidates[0]}" ] ||
        echo "$dev ${candidates[0]}: that source is gone from the archive; using $version" >&2
      echo "$name $version $tree"
      return 0
    done
  done
  echo "no source of $name ${candidates[0]} or of its upstream version in the archive" >&2
  return 1
}

build_expat() {  # tree triplet prefix
  local tree=$1 triplet=$2 prefix=$3 cmake_dir=$1
  [ -f "$tree/CMakeLists.txt" ] || cmake_dir=$tree/expat
  # Debian builds expat with configure, which defines XML_DTD as 1, and its security
  # patches test "#if XML_DTD == 1": give the CMake build the same definition.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$cmake_dir/expat_config.h.cmake"
  cmake -S "$cmake_dir" -B "$prefix.build/expat" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-${triplet%%-*}.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_PKGCONFIG=ON >/dev/null
  cmake --build "$prefix.build/expat" -j"$jobs" >/dev/null
  cmake --install "$prefix.build/expat" >/dev/null
}

# SQLite is built from its amalgamation, one C file: made once from the source tree with
# the host's tclsh when the tree does not ship it.
build_sqlite() {  # tree triplet prefix
  local tree=$1 triplet=$2 prefix=$3
  if [ ! -f "$tree/sqlite3.c" ]; then
    (cd "$tree" && mkdir -p amalgamation && cd amalgamation && ../configure >/dev/null &&
      make -j"$jobs" sqlite3.c >/dev/null && cp sqlite3.c sqlite3.h sqlite3ext.h ..)
  fi
  local objects=$prefix.build/sqlite
  mkdir -p "$objects" "$prefix/include" "$prefix/lib"
  "$triplet-gcc-posix" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -c "$tree/sqlite3.c" -o "$objects/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  "$triplet-ar" rcs "$prefix/lib/libsqlite3.a" "$objects/sqlite3.o"
  cp "$tree/sqlite3.h" "$tree/sqlite3ext.h" "$prefix/include/"
}

# Minimal: only the functions of libsodium's high-level interface, which is all the
# program calls (password hashing, generic hashing, constant-time compare); the rest of
# the library would double the Windows build's time.
build_libsodium() {  # tree triplet prefix
  local tree=$1 triplet=$2 prefix=$3 objects=$3.build/libsodium
  # The Debian source is the upstream repository, without a generated configure.
  [ -x "$tree/configure" ] || (cd "$tree" && autoreconf -fi >&2)
  rm -rf "$objects" && mkdir -p "$objects"
  (cd "$objects" && "$tree/configure" --host="$triplet" --prefix="$prefix" --disable-shared \
    --enable-static --enable-minimal --disable-dependency-tracking CC="$triplet-gcc-posix" >/dev/null &&
    make -j"$jobs" >/dev/null && make install >/dev/null)
}

for dev in "${dev_packages[@]}"; do
  read -r name version tree < <(fetch_source "$dev")
  for target in win32:i686-w64-mingw32 win64:x86_64-w64-mingw32; do
    edition=${target%%:*} triplet=${target#*:}
    prefix=$deps/$edition
    stamp=$prefix/.built-$name-$version
    [ -f "$stamp" ] && continue
    echo "building $name $version for $edition"
    mkdir -p "$prefix"
    case $name in
      expat) build_expat "$tree" "$triplet" "$prefix" ;;
      sqlite3) build_sqlite "$tree" "$triplet" "$prefix" ;;
      libsodium) build_libsodium "$tree" "$triplet" "$prefix" ;;
      # Header-only: the status view's HTTP and JSON.
      cpp-httplib) mkdir -p "$prefix/include" && cp "$tree/httplib.h" "$prefix/include/" ;;
      nlohmann-json3)
        mkdir -p "$prefix/include/nlohmann"
        cp "$tree/single_include/nlohmann/json.hpp" "$prefix/include/nlohmann/" ;;
      *) echo "no Windows build for $name" >&2; exit 1 ;;
    esac
    rm -f "$prefix/.built-$name-"*
    touch "$stamp"
  done
done

# ---- The Windows edition ---------------------------------------------------------------

for target in win32:i686 win64:x86_64; do
  IFS=: read -r edition arch <<<"$target"
  cmake -S . -B "$out/$edition" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DKORVEL_WINDOWS_DEPS="$deps/$edition" -DKORVEL_WINDOWS_TESTS=ON \
    "${launcher[@]}" ${WINDOWS_CMAKE_ARGS:-} >/dev/null
  cmake --build "$out/$edition" -j"$jobs"
done
