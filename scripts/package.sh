#!/bin/sh
# Builds the Debian package of vantrel: a Release build without the tests in
# build-release/, then CPack's DEB generator into out/. The last line printed
# is the path of the .deb.
#
# Needs cmake, a C++20 compiler, gzip and dpkg-shlibdeps (Debian's dpkg-dev),
# which works out the package's library dependencies.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
out="$root/out"

if ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
  echo "package.sh: dpkg-shlibdeps is missing; install the dpkg-dev package" >&2
  exit 1
fi

# Debian's own build flags, with all its hardening (read-only relocations
# bound at start, fortified string and memory functions, stack protector).
# Release's -O3 comes after their -O2 and wins; the -g is stripped with the
# symbols. -ffile-prefix-map is made from the current directory.
cd "$root"
flags() {
  DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF \
  -DVANTREL_DEBIAN_PACKAGE=ON \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >&2
cmake --build "$build" -j "${VANTREL_JOBS:-$(nproc)}" >&2

mkdir -p "$out"
# An older package of the same version would be listed too; make a fresh one.
rm -f "$out"/vantrel_*.deb
(cd "$build" && cpack -G DEB -B "$out") >&2
rm -rf "$out/_CPack_Packages"

set -- "$out"/vantrel_*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "package.sh: cpack made no single .deb in $out" >&2
  exit 1
fi
echo "$1"
