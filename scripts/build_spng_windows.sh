#!/usr/bin/env bash
# Builds libspng for 64-bit Windows (MinGW-w64) once per machine, from Debian's source package of
# the same version as the host's libspng, as a static library over Debian's MinGW zlib
# (libz-mingw-w64-dev), with a CMake package file (spng::spng_static) for the cross build.
# The result goes to ${XDG_CACHE_HOME:-~/.cache}/exp_tracker/spng-<version>-mingw-<options hash>
# (scripts/windows_build.sh). The last line printed is the prefix; --print-prefix only
# prints it (and fails if it is not built).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/debian_source.sh"
source "$here/windows_build.sh"

version=$(dpkg-query -W -f='${source:Version}' libspng-dev)  # e.g. 0.7.3-3
upstream=${version%%-*}
options=(
    "${windows_cross_options[@]}"
    # Its CMake file names the shared target in the static part too, so both are built.
    -DSPNG_SHARED=ON
    -DSPNG_STATIC=ON
    -DBUILD_EXAMPLES=OFF
    -DZLIB_LIBRARY=$windows_zlib
    -DZLIB_INCLUDE_DIR=/usr/$mingw/include
)
windows_build_setup spng-$upstream-mingw "libspng $upstream" "$version" "${options[@]}"
windows_build_print_prefix "$@"
windows_build_lock

echo "Building libspng $upstream for Windows (once per machine)."
rm -rf "$work" "$prefix"
mkdir -p "$work"
src=$(debian_source libspng "$version" "$work/src")
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" "${source_path_flags[@]}" >/dev/null
cmake --build "$work/build"
cmake --install "$work/build" >/dev/null
mkdir -p "$prefix/lib/cmake/SPNG" "$prefix/share/licenses"
cp "$src/LICENSE" "$prefix/share/licenses/libspng.txt"
# zlib is Debian's MinGW one, linked statically so that no zlib DLL is needed.
cat >"$prefix/lib/cmake/SPNG/SPNGConfig.cmake" <<CONFIG
# libspng cross-built for Windows: a static library over MinGW's static zlib.
get_filename_component(_spng_prefix "\${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET spng::spng_static)
    add_library(spng::spng_static STATIC IMPORTED)
    set_target_properties(spng::spng_static PROPERTIES
        IMPORTED_LOCATION "\${_spng_prefix}/lib/libspng_static.a"
        INTERFACE_INCLUDE_DIRECTORIES "\${_spng_prefix}/include"
        INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
        INTERFACE_LINK_LIBRARIES "$windows_zlib")
endif()
set(SPNG_FOUND TRUE)
CONFIG
windows_build_done
