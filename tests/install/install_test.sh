#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what an operator gets: the tree, the
# installed program connecting to the simulated controller, the desktop entries, the file type and
# the software centre's description through their validators, and the Debian package.
# Usage: install_test.sh BUILD_DIR ROMBURNER_FIRMWARE_VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
firmware=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

echo "Installed tree:"
(cd "$prefix" && find . \( -type f -o -type l \) | sort)
for path in lib/kestrow/kestrow lib/kestrow/libdrovoApi.so lib/kestrow/drovogcodecompiler \
            "lib/kestrow/RomBurner/RomBurner Version $firmware" \
            share/applications/kestrow.desktop share/applications/romburner.desktop \
            share/mime/packages/kestrow-gcode.xml share/metainfo/org.kestrow.Kestrow.metainfo.xml \
            share/icons/hicolor/scalable/apps/kestrow.svg share/kestrow/sim-settings.example.ini \
            share/kestrow/ReleaseNotes.txt share/kestrow/Diagnostic.tap lib/udev/rules.d/70-romburner.rules; do
  [ -e "$prefix/$path" ] || fail "missing $path"
done
[ -x "$prefix/bin/kestrow" ] && [ -L "$prefix/bin/kestrow" ] || fail "bin/kestrow is no link to the program"
[ -x "$prefix/bin/romburner" ] && [ -L "$prefix/bin/romburner" ] || fail "bin/romburner is no link to the updater"
# Nothing of the build may leak into the installed tree: no test or benchmark programs.
if find "$prefix" -name 'test_*' -o -name 'bench_*' | grep -q .; then fail "tests or benchmarks installed"; fi

# The installed program, started through its link on the PATH, against the simulated controller.
home="$work/home"
mkdir -p "$home"
answer=$(env -u DROVO_SIM_CONFIG HOME="$home" QT_QPA_PLATFORM=offscreen KESTROW_INSTANCE_NAME="install-test-$$" \
         PATH="$prefix/bin:$PATH" kestrow --check-controller) || fail "the installed kestrow did not connect: $answer"
echo "$answer"
[[ "$answer" == "Connected to controller "* ]] || fail "unexpected answer: $answer"

desktop-file-validate "$prefix/share/applications/kestrow.desktop" "$prefix/share/applications/romburner.desktop"
grep -q '^MimeType=text/x-gcode;$' "$prefix/share/applications/kestrow.desktop" || fail "kestrow.desktop opens no G-code"
appstreamcli validate --no-net "$prefix/share/metainfo/org.kestrow.Kestrow.metainfo.xml"
# The MIME database compiler rejects a package file it cannot read; its output lists the globs.
update-mime-database "$prefix/share/mime"
for glob in tap nc gc gcode ngc dnc; do
  grep -q "^50:text/x-gcode:\*\.$glob$" "$prefix/share/mime/globs2" || fail "*.$glob is not a G-code file"
done

# The Debian package from the same build.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(find "$work/package" -maxdepth 1 -name '*.deb' | head -1)
[ -n "$deb" ] || fail "no package was made"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
for package in libqt6widgets6 libqt6network6 libqt6dbus6 libqscintilla2-qt6-15 libusb-1.0-0 qt6-qpa-plugins; do
  [[ "$depends" == *"$package"* ]] || fail "the package does not depend on $package"
done
dpkg-deb --contents "$deb" >"$work/contents"
for path in ./usr/lib/kestrow/kestrow ./usr/lib/kestrow/libdrovoApi.so ./usr/lib/kestrow/drovogcodecompiler \
            "./usr/lib/kestrow/RomBurner/RomBurner Version $firmware" ./usr/bin/kestrow ./usr/bin/romburner \
            ./usr/share/applications/kestrow.desktop ./usr/share/mime/packages/kestrow-gcode.xml \
            ./usr/lib/udev/rules.d/70-romburner.rules; do
  grep -qF " $path" "$work/contents" || fail "the package lacks $path"
done
echo "PASS"
