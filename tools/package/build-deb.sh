#!/usr/bin/env bash
# Writes <package>_<version>_<architecture>.deb into the output folder from a
# configured and built tree: the VST3 and LV2 bundles, the Standalone as
# /usr/bin/<package>, the desktop entry, the icon (drawn by the editor-pictures
# tool) and the copyright file. Depends is what dpkg-shlibdeps finds in the
# binaries plus the libraries they open by name (runtime-libraries.txt).
#
# Usage: build-deb.sh <build folder> <output folder>
# The last line printed is the package's path. tools/package.sh builds the tree
# first; the tests call this on the tree they run in.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
files="$build/package"

[ -f "$files/artefacts.env" ] || { echo "no $files/artefacts.env: configure $build first"; exit 1; }
# shellcheck source=/dev/null
source "$files/artefacts.env"
for artefact in "$standalone" "$vst3" "$lv2" "$pictures"; do
    [ -e "$artefact" ] || { echo "missing $artefact: build $build first"; exit 1; }
done

architecture="$(dpkg --print-architecture)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"

icons="$root/usr/share/icons/hicolor/256x256/apps"
install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/lib/vst3" "$root/usr/lib/lv2" \
    "$root/usr/share/applications" "$icons" "$root/usr/share/doc/$package_name"
cp "$standalone" "$root/usr/bin/$package_name"
cp -R "$vst3" "$root/usr/lib/vst3/"
cp -R "$lv2" "$root/usr/lib/lv2/"
cp "$files/$package_name.desktop" "$root/usr/share/applications/"
cp "$files/copyright" "$root/usr/share/doc/$package_name/copyright"

# The tool opens an editor, whose announcement fetch looks its host up: drawn
# with no network but loopback wherever that can be had.
"$here/../loopback-only.sh" "$pictures" --out "$work/pictures" --icon "$icons/$package_name.png" > "$work/pictures.log" 2>&1 \
    || { cat "$work/pictures.log"; echo "the icon could not be drawn"; exit 1; }

is_elf()
{
    [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]
}

# Plain modes whatever the build tree had, and no debugging symbols.
find "$root/usr" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/$package_name"
binaries=()
while IFS= read -r -d '' file; do
    if is_elf "$file"; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
        binaries+=("$file")
    fi
done < <(find "$root/usr" -type f -print0)

# dpkg-shlibdeps wants a source package's control file to read.
mkdir -p "$work/source/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package_name" "$package_name" > "$work/source/debian/control"
shlibs="$(cd "$work/source" && dpkg-shlibdeps -O "${binaries[@]}" 2> "$work/shlibdeps.log")" \
    || { cat "$work/shlibdeps.log"; echo "dpkg-shlibdeps failed"; exit 1; }
depends="${shlibs#shlibs:Depends=}"

recommends=""
while read -r soname field package; do
    case "$field" in
        Depends) depends="$depends, $package" ;;
        Recommends) recommends="${recommends:+$recommends, }$package" ;;
    esac
done < <(grep -v '^#' "$here/runtime-libraries.txt" | grep .)

installed_size="$(du -sk --exclude=DEBIAN "$root" | cut -f1)"
sed -e "s/%ARCHITECTURE%/$architecture/" -e "s/%INSTALLED_SIZE%/$installed_size/" \
    -e "s/%DEPENDS%/$depends/" -e "s/%RECOMMENDS%/$recommends/" "$files/control" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$out/${package_name}_${version}_${architecture}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "$deb"
