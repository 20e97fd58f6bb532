# Sourced by the build scripts from the top of the tree. Sets the array `launcher` to the
# CMake options that compile through ccache where it is installed (empty otherwise), and
# `korvel_cache`, the folder for what outlives a clone (the Windows dependencies, each kept
# under its version). ccache keeps its objects outside the tree too (~/.cache/ccache), and
# with the tree's own folder as its base, paths inside it count as relative, so a new clone
# on the same machine reuses them.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD
fi
korvel_cache=${KORVEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel}
