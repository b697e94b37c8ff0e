#!/usr/bin/env bash
# Sourced by the scripts that cross-build third-party libraries for Windows.
# debian_source PACKAGE VERSION DEST_DIR: unpacks Debian's source package PACKAGE (exact VERSION,
# or the newest one if VERSION is empty) into DEST_DIR/PACKAGE-*/ and prints that folder.
# apt runs on a private state folder, so the machine's own apt lists and caches stay untouched;
# its deb-src entries are the machine's configured Debian sources with the type changed, so no
# archive address is written down anywhere but in the temporary folder.

debian_source_write_entries() {
    local out=$1 f
    : >"$out/sources.list"
    mkdir -p "$out/sources.list.d"
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$out/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$f" ]] || continue
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$out/sources.list"
    done
}

debian_source() {
    local package=$1 version=$2 dest=$3
    local state
    state=$(mktemp -d)
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$dest"
    debian_source_write_entries "$state"
    local apt_opts=(
        -o "Dir::Etc::SourceList=$state/sources.list"
        -o "Dir::Etc::SourceParts=$state/sources.list.d"
        -o "Dir::State::Lists=$state/lists"
        -o "Dir::Cache=$state/cache"
        -o "Dir::State::status=/var/lib/dpkg/status"
        -o "APT::Sandbox::User=root"
        -o "Debug::NoLocking=1"
    )
    echo "Fetching the Debian source package $package ${version:-(newest)}" >&2
    apt-get "${apt_opts[@]}" -qq update >&2
    local spec=$package
    [[ -n "$version" ]] && spec="$package=$version"
    (cd "$dest" && apt-get "${apt_opts[@]}" -qq source "$spec" >&2)
    rm -rf "$state"
    local dir
    dir=$(find "$dest" -mindepth 1 -maxdepth 1 -type d -name "${package}-*" | head -n1)
    [[ -n "$dir" ]] || { echo "no unpacked source of $package in $dest" >&2; return 1; }
    echo "$dir"
}
