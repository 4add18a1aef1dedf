#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
# With --fuzz it installs instead the optional ones the fuzzing needs (tools/fuzz.sh), with --ci
# the ones only continuous integration needs.
set -euo pipefail
packages=(qt6-base-dev libqscintilla2-qt6-dev libusb-1.0-0-dev libgtest-dev libgmock-dev
          libbenchmark-dev cmake ninja-build pkg-config g++ xvfb xauth clang-format-14 dbus-daemon
          desktop-file-utils appstream shared-mime-info libssl-dev)
# Only for tools/fuzz.sh (the fuzz preset): clang and its libFuzzer and sanitizer runtimes.
fuzz_packages=(clang-14 libclang-rt-14-dev)
# Only for .ci/run: the load that keeps both cores busy during the suite's second pass.
ci_packages=(stress-ng)
case "${1:-}" in
  --fuzz) packages=("${fuzz_packages[@]}") ;;
  --ci) packages=("${ci_packages[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
