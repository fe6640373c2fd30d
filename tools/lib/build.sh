# Shared by the commands in tools/: sourced, not run. Configures and builds the project
# into a folder of the work tree, with warnings as errors.

velto_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
velto_jobs=$(nproc)

# velto_build DIR CMAKE-ARGS... [-- TARGET...]: configures DIR (relative to the work
# tree) with the CMake arguments, then builds the targets, or everything without any.
velto_build() {
    local dir=$velto_root/$1 args=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    for target in "$@"; do targets+=(--target "$target"); done
    cmake -S "$velto_root" -B "$dir" -DVELTO_WERROR=ON "${args[@]}" >/dev/null || return 1
    cmake --build "$dir" -j "$velto_jobs" "${targets[@]}"
}

# The release build: tools/test tests it, tools/play plays it.
velto_release_dir=build
velto_release_args=(-DCMAKE_BUILD_TYPE=Release)
