#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (MinGW-w64) once per machine, from Debian's qtbase source of the
# same version as the host Qt, whose moc, rcc and uic the cross build uses. Only what the programs
# use: Core, Gui, Widgets, Test, the "windows" platform plugin and the style plugins, as DLLs
# (shared Qt keeps the LGPL simple: a player can swap the DLLs) with Qt's bundled zlib, libpng,
# freetype, harfbuzz and pcre2.
# The result goes to ${XDG_CACHE_HOME:-~/.cache}/exp_tracker/qt-<version>-mingw-<options hash>
# (scripts/windows_build.sh); a folder without its stamp is built again from scratch.
# The last line printed is the prefix. --print-prefix only prints it (and fails if not built).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/debian_source.sh"
source "$here/windows_build.sh"

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}
upstream=${upstream%%-*}
options=(
    "${windows_cross_options[@]}"
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_direct2d=OFF
    # Debian's tarball leaves out src/3rdparty/wintab, which tablet events need.
    -DFEATURE_tabletevent=OFF
    # 6.4.2's Windows plugin guards its software-OpenGL check with dynamicgl only.
    -DFEATURE_dynamicgl=OFF
    # Qt Gui builds its DirectWrite font database only with direct2d, but the Windows plugin asks
    # for it whenever directwrite3 is on; without this the plugin does not link.
    -DFEATURE_directwrite3=OFF
)
windows_build_setup qt-$upstream-mingw "Qt $upstream" "$version" "${options[@]}"
windows_build_print_prefix "$@"
windows_build_lock

echo "Building Qt $upstream for Windows (once per machine; about 13 minutes on 2 cores)."
echo "Work folder: $work"
rm -rf "$prefix"
# A build cut short (a closed session, a reboot) goes on where it stopped: the work folder is
# keyed by the same options, and ninja redoes whatever was not finished.
if [[ -f "$work/build/build.ninja" ]] && src=$(ls -d "$work"/src/qt6-base-*/ 2>/dev/null | head -n1) && [[ -n "$src" ]]; then
    echo "Going on with the build in $work."
    src=${src%/}
else
    rm -rf "$work"
    mkdir -p "$work"
    src=$(debian_source qt6-base "$version" "$work/src")
fi

jobs=${EXPT_QT_JOBS:-$(nproc)}
# Configuring again is cheap and makes a resumed build take the current options.
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" "${source_path_flags[@]}"
cmake --build "$work/build" -j"$jobs"
cmake --install "$work/build"
# The licence texts the release ships beside Qt's DLLs: the LGPL under which it uses Qt, the GPL
# that the LGPL builds on, Debian's summary of the whole source, and the notices of the bundled
# libraries that went into this build: those whose files the compiler read (ninja's record of
# every object's inputs) or that went in as resources (the generated .qrc files).
licenses=$prefix/share/licenses/qt
mkdir -p "$licenses/3rdparty"
cp "$src/LICENSES/LGPL-3.0-only.txt" "$src/LICENSES/GPL-3.0-only.txt" "$src/debian/copyright" "$licenses/"
used=$({ ninja -C "$work/build" -t deps; find "$work/build" -name '*.qrc' -exec cat {} +; } |
    grep -oE '3rdparty/[A-Za-z0-9._-]+' | sort -u | sed 's|^3rdparty/||')
for name in $used; do
    [[ -d "$src/src/3rdparty/$name" ]] || continue
    (cd "$src/src/3rdparty" && find "$name" -mindepth 1 -maxdepth 1 -type f \
        \( -iname '*licen[cs]e*' -o -iname 'copying*' \) -exec cp --parents {} "$licenses/3rdparty/" \;)
done
cat >"$licenses/SOURCE.txt" <<SOURCE
Qt $upstream (Qt6*.dll and the DLLs in platforms, styles and imageformats) is built from
Debian's source package qt6-base $version by scripts/build_qt_windows.sh in EXP Tracker's
source code, with the options listed there.
SOURCE
windows_build_done
