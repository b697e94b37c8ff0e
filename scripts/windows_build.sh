#!/usr/bin/env bash
# Sourced by the scripts that build a third-party library or program for Windows once per machine
# (build_qt_windows.sh, build_spng_windows.sh, build_tesseract_windows.sh): what their builds
# share, and their cache.
#
# mingw, windows_cross_options: CMake options of a cross build for 64-bit Windows with Debian's
# MinGW-w64 (posix threads), which looks for libraries, headers and packages in MinGW's folder
# only; windows_zlib: Debian's static MinGW zlib (libz-mingw-w64-dev).
#
# Each result lives in ${XDG_CACHE_HOME:-~/.cache}/exp_tracker/<name>-<hash of its version and options>; a stamp
# written last marks it complete, a lock lets one build run at a time per machine, and a second
# run waits for the first and then uses its result.
#
#   windows_build_setup NAME LABEL KEY...   sets prefix, work and source_path_flags for NAME;
#                                           LABEL names it in messages ("Qt 6.4.2"), KEY... is
#                                           what the result depends on (version, options)
#   windows_build_print_prefix "$@"         with --print-prefix: prints the prefix and exits
#                                           (fails when it is not built)
#   windows_build_lock                      waits for a build that is running; exits printing
#                                           the prefix when the result is already there
#   windows_build_done                      records KEY..., writes the stamp, removes the work
#                                           folder and prints the prefix as the last line

mingw=x86_64-w64-mingw32
windows_cross_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=x86_64
    -DCMAKE_C_COMPILER=$mingw-gcc-posix
    -DCMAKE_CXX_COMPILER=$mingw-g++-posix
    -DCMAKE_RC_COMPILER=$mingw-windres
    -DCMAKE_FIND_ROOT_PATH=/usr/$mingw
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
)
windows_zlib=$(realpath "$($mingw-gcc-posix -print-file-name=libz.a)")

windows_build_setup() {
    local name=$1
    windows_build_label=$2
    shift 2
    windows_build_key=("$@" "$windows_build_source_path_rule")
    local hash
    hash=$(printf '%s\n' "${windows_build_key[@]}" | sha256sum | cut -c1-12)
    windows_build_cache=${XDG_CACHE_HOME:-$HOME/.cache}/exp_tracker
    prefix=$windows_build_cache/$name-$hash
    work=$windows_build_cache/work-$name-$hash
    windows_build_stamp=$prefix/.complete
    # The compilers write source paths into the binaries (__FILE__ in assertions and messages);
    # written relative to the work folder, no path of the build machine ships.
    source_path_flags=(
        "-DCMAKE_C_FLAGS=-ffile-prefix-map=$work/="
        "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$work/="
    )
}
# Part of every key, so that a change of the rule above builds everything again.
windows_build_source_path_rule="sources relative to the work folder (-ffile-prefix-map)"

windows_build_print_prefix() {
    [[ "${1:-}" == "--print-prefix" ]] || return 0
    [[ -f "$windows_build_stamp" ]] || { echo "$windows_build_label for Windows is not built yet: run $0" >&2; exit 1; }
    echo "$prefix"
    exit 0
}

windows_build_lock() {
    mkdir -p "$windows_build_cache"
    exec 9>"$prefix.lock"
    if ! flock -n 9; then
        echo "Another run is building $windows_build_label for Windows; waiting for it."
        flock 9
    fi
    if [[ -f "$windows_build_stamp" ]]; then
        echo "$windows_build_label for Windows is already built."
        echo "$prefix"
        exit 0
    fi
}

windows_build_done() {
    printf '%s\n' "${windows_build_key[@]}" >"$prefix/build-options.txt"
    touch "$windows_build_stamp"
    rm -rf "$work"
    echo "$windows_build_label for Windows is built."
    echo "$prefix"
}
