#!/usr/bin/env bash
# Checks the Debian package that build-deb.sh wrote into the output folder.
#
# Usage: check-package.sh unpacked  <build folder> <output folder> <VellotapPluginHost>
#        check-package.sh installed <build folder> <output folder>
#
# unpacked: the package's name, its file list against the built artefacts, its
#   dependencies against the binaries (every library they link or open by name
#   belongs to a package it names; no build-only package), and an install
#   unpacked into a scratch root: lv2ls finds the LV2 there, the test host loads
#   both plug-ins from there and hears their echoes, the Standalone starts on a
#   virtual display, the desktop entry and icon are sound.
# installed: a real dpkg install, lv2ls and the Standalone from the system
#   folders, then a purge that must leave nothing behind. It changes the
#   machine, so it runs only as root on a throwaway CI machine (CI=true);
#   elsewhere it exits 77 (skipped).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mode="$1" build="$(cd "$2" && pwd)" out="$3"

# shellcheck source=/dev/null
source "$build/package/artefacts.env"
architecture="$(dpkg --print-architecture)"
deb="$out/${package_name}_${version}_${architecture}.deb"
[ -f "$deb" ] || { echo "no package at $deb"; ls -la "$out" 2>&1 || true; exit 1; }

work="$(mktemp -d)"
cleanup_actions=()
cleanup()
{
    for action in "${cleanup_actions[@]}"; do
        eval "$action" || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail()
{
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The package's files (not folders), without the leading "./".
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort > "$work/files"

field()
{
    dpkg-deb -f "$deb" "$1"
}

# Package names of a dependency field, alternatives and versions dropped.
names_in()
{
    tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | grep . | sort -u
}

owner_of_soname()
{
    dpkg-query -S "*/$1" 2>/dev/null | grep -v '^diversion' | cut -d: -f1 | tr ',' '\n' \
        | sed 's/[[:space:]]//g' | grep . | sort -u
}

check_unpacked()
{
    local plugin_host="$1"

    # The file list: the built bundles under the system plug-in folders, the
    # Standalone on the PATH, the desktop entry, the icon and the copyright.
    {
        echo "usr/bin/$package_name"
        echo "usr/share/applications/$package_name.desktop"
        echo "usr/share/icons/hicolor/256x256/apps/$package_name.png"
        echo "usr/share/doc/$package_name/copyright"
        (cd "$(dirname "$vst3")" && find "$(basename "$vst3")" -type f | sed 's|^|usr/lib/vst3/|')
        (cd "$(dirname "$lv2")" && find "$(basename "$lv2")" -type f | sed 's|^|usr/lib/lv2/|')
    } | sort > "$work/expected-files"
    if diff -u "$work/expected-files" "$work/files" > "$work/files.diff"; then
        echo "file list: $(wc -l < "$work/files") files, as expected"
    else
        cat "$work/files.diff"
        fail "the file list differs from the built artefacts (- expected, + in the package)"
    fi
    if dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$'; then
        fail "some files are not owned by root"
    fi

    [ "$(field Package)" = "$package_name" ] || fail "Package is $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version is $(field Version), the build's is $version"
    [ "$(field Architecture)" = "$architecture" ] || fail "Architecture is $(field Architecture)"

    local root="$work/root"
    dpkg-deb -x "$deb" "$root"

    local depends recommends
    depends="$(field Depends | names_in)"
    recommends="$(field Recommends | names_in)"
    echo "Depends: $(field Depends)"
    echo "Recommends: $(field Recommends)"

    # Every library a binary links belongs to a package in Depends; every
    # library name a binary holds is linked, or listed in runtime-libraries.txt
    # with a package in the field it names.
    local binary soname owners listed
    : > "$work/needed"
    while IFS= read -r -d '' binary; do
        [ "$(head -c 4 "$binary" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
        readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >> "$work/needed"
        strings -a "$binary" | grep -E '^lib[A-Za-z0-9_+-]+\.so(\.[0-9]+)*$' >> "$work/named" || true
    done < <(find "$root/usr" -type f -print0)
    sort -u -o "$work/needed" "$work/needed"
    sort -u -o "$work/named" "$work/named"

    while read -r soname; do
        owners="$(owner_of_soname "$soname")"
        [ -n "$owners" ] || { fail "no installed package holds $soname"; continue; }
        grep -qxF -f <(echo "$owners") <(echo "$depends") \
            || fail "$soname (linked; from $(echo $owners)) has no package in Depends"
    done < "$work/needed"

    while read -r soname; do
        grep -qxF "$soname" "$work/needed" && continue
        listed="$(awk -v name="$soname" '$1 == name { $1 = ""; print }' "$here/runtime-libraries.txt")"
        if [ -z "$listed" ]; then
            fail "$soname is named in a binary but neither linked nor in runtime-libraries.txt"
            continue
        fi
        read -r field_name alternatives <<< "$listed"
        [ "$field_name" = fallback ] && continue
        local in_field
        in_field="$(field "$field_name")"
        echo "$in_field" | grep -qF "$alternatives" || fail "$soname: $field_name does not hold \"$alternatives\""
        owners="$(owner_of_soname "$soname")"
        if [ -n "$owners" ]; then
            grep -qxF -f <(echo "$owners") <(echo "$alternatives" | names_in) \
                || fail "$soname comes from $(echo $owners) here, which \"$alternatives\" does not name"
        else
            fail "no installed package holds $soname, named in runtime-libraries.txt"
        fi
    done < "$work/named"
    echo "libraries: $(wc -l < "$work/needed") linked, $(grep -cvxF -f "$work/needed" "$work/named" || true) opened by name; each accounted for"

    # No build-only package, and every package in Depends exists here.
    local package
    for package in $depends $recommends; do
        case "$package" in
            *-dev | *-dbg | *-dbgsym) fail "$package is a build-only package" ;;
        esac
        # The build's own list holds runtime libraries the tests need too.
        if grep -qxF "$package" "$here/../debian-packages.txt" \
            && ! dpkg -L "$package" 2>/dev/null | grep -qE '/lib[^/]*\.so\.[0-9]'; then
            fail "$package is a build or test tool, not a library the binaries use"
        fi
    done
    for package in $depends; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || fail "$package (Depends) is not a package installed here"
    done

    # The unpacked install.
    if LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -qxF "$lv2_uri"; then
        echo "lv2ls finds $lv2_uri under the unpacked /usr/lib/lv2"
    else
        fail "lv2ls does not find $lv2_uri under the unpacked /usr/lib/lv2"
    fi

    mkdir -p "$work/host-home"
    if HOME="$work/host-home" "$plugin_host" --vst3 "$root/usr/lib/vst3/$(basename "$vst3")" \
        --lv2 "$root/usr/lib/lv2/$(basename "$lv2")" \
        --gtest_filter='*/HostedPlugin.EchoesLandOnTheNoteGridAtTheHostTempo/*' > "$work/host.log" 2>&1 \
        && grep -q '\[  PASSED  \] 2 tests' "$work/host.log"; then
        echo "the test host loads the unpacked VST3 and LV2 and hears their echoes on the note grid"
    else
        tail -n 30 "$work/host.log"
        fail "the test host could not run the unpacked plug-ins"
    fi

    if "$here/../check-standalone.sh" "$root/usr/bin/$package_name" > "$work/standalone.log" 2>&1; then
        echo "the unpacked /usr/bin/$package_name starts and shows its window"
    else
        cat "$work/standalone.log"
        fail "the unpacked Standalone did not start"
    fi

    local desktop="$root/usr/share/applications/$package_name.desktop"
    grep -qx "Exec=$package_name" "$desktop" || fail "the desktop entry does not start $package_name"
    grep -qx "Icon=$package_name" "$desktop" || fail "the desktop entry does not name the icon"
    if command -v desktop-file-validate > /dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
    fi
    python3 - "$root/usr/share/icons/hicolor/256x256/apps/$package_name.png" << 'PY' || fail "the icon is not a 256 x 256 PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR"
assert struct.unpack(">II", data[16:24]) == (256, 256)
PY
}

check_installed()
{
    if [ "${CI:-}" != true ] || [ "$(id -u)" -ne 0 ]; then
        echo "a real install and purge changes this machine: it runs only as root on a CI machine (CI=true): skipped"
        exit 77
    fi
    if dpkg-query -W -f='${Status}' "$package_name" 2>/dev/null | grep -q installed; then
        echo "$package_name is installed on this machine already: not touching it: skipped"
        exit 77
    fi

    cleanup_actions+=("dpkg --purge $package_name > /dev/null 2>&1")
    # dpkg -i, not apt: nothing may be fetched, so every dependency must be here.
    dpkg -i "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i failed"; return; }

    [ "$(command -v "$package_name")" = "/usr/bin/$package_name" ] || fail "$package_name is not on the PATH"
    if env -u LV2_PATH lv2ls | grep -qxF "$lv2_uri"; then
        echo "installed: lv2ls finds $lv2_uri in the system folders"
    else
        fail "lv2ls does not find the installed plug-in"
    fi
    if "$here/../check-standalone.sh" "/usr/bin/$package_name" > "$work/standalone.log" 2>&1; then
        echo "installed: /usr/bin/$package_name starts and shows its window"
    else
        cat "$work/standalone.log"
        fail "the installed Standalone did not start"
    fi

    dpkg --purge "$package_name" > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
    dpkg-query -W "$package_name" > /dev/null 2>&1 && fail "dpkg still knows $package_name after the purge"
    local left=0 path
    while read -r path; do
        [ -e "/$path" ] && { echo "left behind: /$path"; left=$((left + 1)); }
    done < "$work/files"
    for path in "usr/lib/vst3/$(basename "$vst3")" "usr/lib/lv2/$(basename "$lv2")" "usr/share/doc/$package_name"; do
        [ -e "/$path" ] && { echo "left behind: /$path"; left=$((left + 1)); }
    done
    [ "$left" -eq 0 ] && echo "purged: nothing of the package is left" || fail "the purge left $left paths behind"
    env -u LV2_PATH lv2ls | grep -qxF "$lv2_uri" && fail "lv2ls still finds the plug-in after the purge"
    return 0
}

case "$mode" in
    unpacked) check_unpacked "$4" ;;
    installed) check_installed ;;
    *) echo "unknown mode $mode"; exit 2 ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
