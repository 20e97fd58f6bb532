# Sourced by the build scripts: sets the array `launcher` to the CMake options that compile
# through ccache where it is installed (empty otherwise). ccache keeps its objects outside
# the tree (~/.cache/ccache), so a new clone on the same machine reuses them.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
