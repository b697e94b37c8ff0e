#!/usr/bin/env bash
# The Windows release as a player gets it: the zip made by CPack from the MinGW cross build,
# unpacked into a folder whose path has letters outside any single code page, and run from there
# under Wine on the X display named by DISPLAY.
# - It holds what a player needs (the programs, Qt, the MinGW runtime, Tesseract with its English
#   data, the licences), stripped, with no path of the machine that built it, and licence notices
#   only for what it ships.
# - Its map reader reads a rendered map name through the Tesseract it ships (nothing else is
#   installed in the Wine prefix).
# - The program shows its window, says which Tesseract it uses, writes its log, lock and
#   configuration into that folder, and closes cleanly on WM_CLOSE (what Windows sends when the
#   player closes it; taskkill without /f sends the same).
# Usage: windows_zip_test.sh <MinGW build folder> <cpack> <run_in_wine.sh>
source "$(dirname "${BASH_SOURCE[0]}")/../package/package_test.sh"
build=$1
cpack=$2
wine=$3
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
windows_path() { echo "Z:${1//\//\\}"; } # Wine shows the Linux root as drive Z:

zip=$(make_package "$build" "$cpack" ZIP 'ExpTracker-*-windows-x64.zip')
name=$(basename "$zip" .zip)
folder="$work/Spieler Ünïcødé 経験"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$zip")
dir="$folder/$name"
expect_files "$dir" exp_tracker.exe make_templates.exe exp_ocr.exe exp_report.exe hud_sim.exe \
    Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll exp_table.json map_names.json \
    tesseract/tesseract.exe tesseract/tessdata/eng.traineddata README-Windows.txt \
    licenses/qt/LGPL-3.0-only.txt licenses/qt/GPL-3.0-only.txt licenses/qt/SOURCE.txt \
    licenses/qt/3rdparty/freetype/LICENSE.txt licenses/qt/3rdparty/zlib/LICENSE licenses/libspng.txt \
    licenses/zlib.txt licenses/spdlog.txt licenses/fmt.txt licenses/nlohmann-json.txt \
    licenses/tesseract/tesseract.txt licenses/tesseract/leptonica.txt licenses/tesseract/libpng.txt \
    licenses/tesseract/tesseract-ocr-eng.txt licenses/tesseract/SOURCE.txt
[[ ! -e "$dir/Qt6Test.dll" ]] || fail "the zip carries Qt Test, which only the tests use"
for part in android gradle wasm xcb VulkanMemoryAllocator libjpeg; do
    [[ ! -e "$dir/licenses/qt/3rdparty/$part" ]] || fail "licenses/qt/3rdparty/$part is for a part of Qt that is not shipped"
done
grep -q "qt6-base 6\.4\.[0-9]*+dfsg-[0-9]" "$dir/README-Windows.txt" || fail "README-Windows.txt does not name the Qt source"

# Lean: no program or DLL keeps debug sections or a symbol table.
while IFS= read -r -d '' binary; do
    ! x86_64-w64-mingw32-objdump -h "$binary" | grep -q ' \.debug_' || fail "${binary#"$dir/"} has debug sections"
    x86_64-w64-mingw32-nm "$binary" 2>&1 | grep -q "no symbols" || fail "${binary#"$dir/"} has a symbol table"
done < <(find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

# Honest: no file names the source, the build folder, the cache of the Windows libraries or the
# home folder, as UTF-8 or as UTF-16 (Windows' wide strings).
cache=${XDG_CACHE_HOME:-$HOME/.cache}/exp_tracker
python3 - "$dir" "$source_dir" "$build" "$cache" "$HOME/" <<'SCAN' || fail "build paths in the zip"
import pathlib, sys
root, needles = pathlib.Path(sys.argv[1]), sys.argv[2:]
patterns = [(n, n.encode(e)) for n in needles for e in ("utf-8", "utf-16-le")]
found = False
for file in sorted(p for p in root.rglob("*") if p.is_file()):
    data = file.read_bytes()
    for needle, pattern in patterns:
        if pattern in data:
            print(f"{file.relative_to(root)} holds {needle}", file=sys.stderr)
            found = True
sys.exit(1 if found else 0)
SCAN

# The map reader under Windows, through the shipped Tesseract: a name drawn as the minimap shows it
# (light text on the dark ground, as tests/map_reader/render_text.cpp draws it). The environment
# names other Tesseract data, as an older installer may leave it: the shipped copy reads its own.
label="$folder/Łódź map.png"
convert -size 200x20 xc:'#1c2431' -font DejaVu-Sans -pointsize 12 -fill '#f1ecd8' -gravity center \
    -annotate +0+0 "Frostvein Cavern III" -type TrueColor "PNG24:$label"
read=$(cd "$dir" && TESSDATA_PREFIX='C:\Program Files\Tesseract-OCR\old' "$wine" ./exp_ocr.exe read-map "$(windows_path "$label")" 2>"$work/read-map.txt" | tr -d '\r') ||
    { cat "$work/read-map.txt" >&2; fail "exp_ocr.exe read-map failed"; }
[[ "$read" == '{"name": "Frostvein Cavern III", "matched": true}' ]] ||
    { cat "$work/read-map.txt" >&2; fail "read-map gave $read"; }

(cd "$dir" && exec "$wine" ./exp_tracker.exe >"$work/stderr.txt" 2>&1) &
app_pid=$!
WINDOW_TIMEOUT=1200 expect_started "$dir"
grep -qF "[INFO] Using tesseract at: $(windows_path "$dir")\\tesseract\\tesseract.exe" "$dir/exp_tracker.log" ||
    fail "the log does not name the shipped Tesseract: $(grep -a "esseract" "$dir/exp_tracker.log")"

(cd "$dir" && "$wine" taskkill /im exp_tracker.exe >/dev/null 2>&1) || true
expect_closed "$dir" "WM_CLOSE"
if grep -n "\[ERROR\]" "$dir/exp_tracker.log"; then fail "errors in the log"; fi
echo "The zip's programs read a map name and start and close from $dir"
