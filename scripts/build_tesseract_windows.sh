#!/usr/bin/env bash
# Builds the Tesseract command-line engine for 64-bit Windows (MinGW-w64) once per machine, for
# the Windows release to ship beside the tracker: Debian's source packages tesseract and
# leptonlib (the versions the host's tesseract-ocr uses) and libpng1.6 (the newest), over
# Debian's MinGW zlib (libz-mingw-w64-dev). Only what reading a PNG needs: no training tools,
# no other image formats, no network or archive support, no OpenMP. Everything is linked
# statically into one tesseract.exe, stripped, that needs no DLL beside it.
# The result goes to ${XDG_CACHE_HOME:-~/.cache}/exp_tracker/tesseract-<version>-mingw-<hash>
# (scripts/windows_build.sh):
#   bin/tesseract.exe, tessdata/eng.traineddata (from the host's tesseract-ocr-eng),
#   licenses/ (Tesseract, Leptonica, libpng, the English data), sources.txt (what it is built from)
# The last line printed is the prefix; --print-prefix only prints it (and fails if not built).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/debian_source.sh"
source "$here/windows_build.sh"

tesseract_version=$(dpkg-query -W -f='${source:Version}' tesseract-ocr) # e.g. 5.3.0-2
leptonica_version=$(dpkg-query -W -f='${source:Version}' liblept5)      # e.g. 1.82.0-3
eng_version=$(dpkg-query -W -f='${Version}' tesseract-ocr-eng)
eng=$(dpkg -L tesseract-ocr-eng | grep '/eng\.traineddata$')
upstream=${tesseract_version%%-*}
cross=(
    -G Ninja
    "${windows_cross_options[@]}"
    -DBUILD_SHARED_LIBS=OFF
    -DZLIB_LIBRARY=$windows_zlib
    -DZLIB_INCLUDE_DIR=/usr/$mingw/include
    # The host's pkg-config would hand over Linux libraries.
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
)
png_options=(-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF)
leptonica_options=(
    -DSW_BUILD=OFF
    -DBUILD_PROG=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON
)
tesseract_options=(
    -DSW_BUILD=OFF
    -DBUILD_TRAINING_TOOLS=OFF
    -DBUILD_TESTS=OFF
    -DOPENMP_BUILD=OFF
    -DGRAPHICS_DISABLED=ON
    -DDISABLE_ARCHIVE=ON
    -DDISABLE_CURL=ON
    -DENABLE_LTO=OFF
    -DINSTALL_CONFIGS=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenCL=ON
    # It would tune one file for the build machine's processor, which a player's may lack; the
    # other fast paths are chosen when the program runs.
    -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF
)
windows_build_setup tesseract-$upstream-mingw "Tesseract $upstream" \
    "tesseract $tesseract_version" "leptonlib $leptonica_version" "libpng1.6 (newest)" \
    "tesseract-ocr-eng $eng_version" "${cross[@]}" "${png_options[@]}" "${leptonica_options[@]}" \
    "${tesseract_options[@]}" "static, stripped, UTF-8 code page"
windows_build_print_prefix "$@"
windows_build_lock

echo "Building Tesseract $upstream for Windows (once per machine; about 2 minutes on 2 cores)."
rm -rf "$work" "$prefix"
mkdir -p "$work/alias"
deps=$work/deps
jobs=${EXPT_TESSERACT_JOBS:-$(nproc)}
build() { # build NAME SOURCE OPTIONS...: configures, builds and installs into $deps
    local name=$1 src=$2
    shift 2
    cmake -S "$src" -B "$work/build-$name" --no-warn-unused-cli "${cross[@]}" "${source_path_flags[@]}" \
        "-DCMAKE_FIND_ROOT_PATH=/usr/$mingw;$deps" -DCMAKE_INSTALL_PREFIX="$deps" "$@" >/dev/null
    cmake --build "$work/build-$name" -j"$jobs"
    cmake --install "$work/build-$name" >/dev/null
}

png_src=$(debian_source libpng1.6 "" "$work/src")
leptonica_src=$(debian_source leptonlib "$leptonica_version" "$work/src")
tesseract_src=$(debian_source tesseract "$tesseract_version" "$work/src")
png_version=$(basename "$(ls "$work"/src/libpng1.6_*.dsc)" .dsc)
png_version=${png_version#libpng1.6_}

build libpng "$png_src" "${png_options[@]}"
build leptonica "$leptonica_src" "${leptonica_options[@]}"

# Tesseract links "Ws2_32", a name that only a case-insensitive file system finds as MinGW's
# libws2_32.a.
ln -s "/usr/$mingw/lib/libws2_32.a" "$work/alias/libWs2_32.a"
# Its manifest sets the process code page to UTF-8 (Windows 10 1903 and later, and Wine), so the
# image path and TESSDATA_PREFIX reach it whole even when the folder's name has letters outside
# the system's code page; and it declares long paths.
cat >"$work/tesseract.manifest" <<'MANIFEST'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
      <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
    </windowsSettings>
  </application>
</assembly>
MANIFEST
echo '1 24 "tesseract.manifest"' >"$work/tesseract.rc"
(cd "$work" && $mingw-windres tesseract.rc -O coff -o tesseract-manifest.o)
build tesseract "$tesseract_src" "${tesseract_options[@]}" -DLeptonica_DIR="$deps/lib/cmake/leptonica" \
    "-DCMAKE_EXE_LINKER_FLAGS=-static -s -L$work/alias $work/tesseract-manifest.o"

mkdir -p "$prefix/bin" "$prefix/tessdata" "$prefix/licenses"
cp "$deps/bin/tesseract.exe" "$prefix/bin/"
cp "$eng" "$prefix/tessdata/"
cp "$tesseract_src/LICENSE" "$prefix/licenses/tesseract.txt"
cp "$leptonica_src/leptonica-license.txt" "$prefix/licenses/leptonica.txt"
cp "$png_src/LICENSE" "$prefix/licenses/libpng.txt"
cp /usr/share/doc/tesseract-ocr-eng/copyright "$prefix/licenses/tesseract-ocr-eng.txt"
cat >"$prefix/sources.txt" <<SOURCES
tesseract.exe is built from Debian's source packages tesseract $tesseract_version,
leptonlib $leptonica_version and libpng1.6 $png_version, with Debian's MinGW-w64 zlib
(libz-mingw-w64-dev), by scripts/build_tesseract_windows.sh of EXP Tracker's source.
tessdata/eng.traineddata comes from Debian's tesseract-ocr-eng $eng_version.
SOURCES
windows_build_done
