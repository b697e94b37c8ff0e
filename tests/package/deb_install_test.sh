#!/usr/bin/env bash
# Makes the Debian package of the build folder, unpacks it into a temporary root (dpkg-deb -x,
# as dpkg would place the files), and starts the installed program there on the X display named
# by DISPLAY: its window shows, it writes its log and configuration beside itself, and a
# termination request closes it cleanly.
# Usage: deb_install_test.sh <build folder> <cpack>
source "$(dirname "${BASH_SOURCE[0]}")/package_test.sh"
build=$1
cpack=$2

deb=$(make_package "$build" "$cpack" DEB '*.deb')
info=$(dpkg-deb -I "$deb")
[[ "$info" == *"Depends:"*libqt6widgets6* ]] || fail "the package does not depend on Qt"

dpkg-deb -x "$deb" "$work/root"
dir=$work/root/opt/exp-tracker
expect_files "$dir" exp_tracker make_templates exp_ocr exp_report hud_sim exp_table.json map_names.json

"$dir/exp_tracker" >"$work/stderr.txt" 2>&1 &
app_pid=$!
expect_started "$dir"

kill -TERM "$app_pid"
expect_closed "$dir" "a termination request"
grep -q "Termination requested; closing." "$dir/exp_tracker.log" || fail "the close is not logged"
echo "The package installs and its program starts and closes from $dir"
