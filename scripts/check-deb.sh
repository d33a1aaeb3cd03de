#!/bin/sh
# Proves that the Debian package is clean and installs and runs on a clean
# Debian 12.
#
#   scripts/check-deb.sh [--lintian-only] [PACKAGE.deb]
#
# Without a package file the package is built first with scripts/package.sh.
# lintian must report no error and no warning on it; its informational and
# pedantic tags are shown too (each is overridden with its reason in
# packaging/lintian-overrides or explained in docs/PACKAGING.md).
# --lintian-only stops there: that is the quick step that scripts/test.sh
# runs, and it needs no root.
#
# Then a minimal bookworm is made once with debootstrap and kept in
# $CACHE_DIR (pristine; reused by later runs). Each run works on a fresh copy
# of it: the package is installed there with apt-get, then `vantrel
# --version` must print the version title and the man page and the sample
# configuration must be in place. Last, systemd and man-db are installed into
# the copy and its own `systemd-analyze verify` must accept the example
# service and timer without a word. The copy is removed afterwards.
#
# The Debian mirror is the one apt on this machine uses for bookworm, read
# from apt's own configuration when the script runs; set DEBIAN_MIRROR to
# use another. Must run as root (debootstrap and chroot). Not part of CI: the
# first run takes a few minutes.
set -eu

SUITE=bookworm
EXPECTED_VERSION="Vantrel Ver 1.14a"
CACHE_DIR=${CACHE_DIR:-/tmp/vantrel-check-deb/$SUITE}
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

root=$(cd "$(dirname "$0")/.." && pwd)
work=""

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

cleanup() {
  if [ -n "$work" ] && [ -d "$work" ]; then
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

lintian_only=false
if [ "${1:-}" = "--lintian-only" ]; then
  lintian_only=true
  shift
fi
case "${1:-}" in
  -*) fail "usage: check-deb.sh [--lintian-only] [PACKAGE.deb]" ;;
esac

$lintian_only || [ "$(id -u)" -eq 0 ] ||
  fail "must run as root (debootstrap and chroot); --lintian-only does not"

if [ "$#" -ge 1 ]; then
  deb=$1
else
  deb=$("$root/scripts/package.sh" | tail -n 1)
fi
[ -f "$deb" ] || fail "no package file: $deb"
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

if ! command -v lintian >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || fail "lintian is missing; install the lintian package"
  apt-get install -y lintian >&2 || fail "lintian cannot be installed"
fi
lintian_ok=true
report=$(lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1) ||
  lintian_ok=false
# Its note that it runs as root, as this check may, is left out.
printf '%s\n' "$report" |
  grep -v -e '^running with root privileges is not recommended!$' -e '^$' >&2 || true
$lintian_ok || fail "lintian reports errors or warnings on $(basename "$deb")"
echo "check-deb: lintian: no error or warning on $(basename "$deb")" >&2
if $lintian_only; then
  echo "check-deb: OK: lintian accepts $(basename "$deb")"
  exit 0
fi

if ! command -v debootstrap >/dev/null 2>&1; then
  apt-get install -y debootstrap >&2 || fail "debootstrap cannot be installed"
fi

# The repository that apt itself uses for $SUITE: apt lists its index
# targets with their repository, which covers both the one-line .list and
# the deb822 .sources forms.
apt_mirror() {
  # shellcheck disable=SC2016  # apt's own field names, not shell expansions
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk -v suite="$SUITE" '$2 == suite { print $1; exit }'
}

# A proxy set for apt is one that wget, which debootstrap uses, needs too.
if [ -z "${http_proxy:-}" ]; then
  http_proxy=""
  eval "$(apt-config shell http_proxy Acquire::http::Proxy)"
  if [ -n "$http_proxy" ]; then
    export http_proxy
  fi
fi

if [ ! -f "$CACHE_DIR/.complete" ]; then
  mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
  [ -n "$mirror" ] ||
    fail "apt has no source for $SUITE; set DEBIAN_MIRROR to a Debian mirror"
  keyring_option=""
  if [ -f "$KEYRING" ]; then
    keyring_option="--keyring=$KEYRING"
  fi
  echo "check-deb: making a minimal $SUITE in $CACHE_DIR" >&2
  rm -rf "$CACHE_DIR.partial"
  mkdir -p "$(dirname "$CACHE_DIR")"
  # shellcheck disable=SC2086  # the keyring option is one word or none
  debootstrap --variant=minbase $keyring_option "$SUITE" \
    "$CACHE_DIR.partial" "$mirror" >&2 ||
    fail "debootstrap failed (log: $CACHE_DIR.partial/debootstrap/debootstrap.log)"
  rm -rf "$CACHE_DIR"
  mv "$CACHE_DIR.partial" "$CACHE_DIR"
  touch "$CACHE_DIR/.complete"
fi

work=$(mktemp -d "$(dirname "$CACHE_DIR")/run.XXXXXX")
echo "check-deb: copying the clean system to $work" >&2
cp -a "$CACHE_DIR/." "$work/"
rm -f "$work/.complete"

release=$(cat "$work/etc/debian_version")
echo "check-deb: Debian $release in the chroot" >&2

cp "$deb" "$work/tmp/"
package_file=/tmp/$(basename "$deb")
# Dependencies come from what the clean system has; a dependency outside
# the base system would show up here as an install failure.
chroot "$work" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends -o Dpkg::Use-Pty=0 \
  "$package_file" >&2 ||
  fail "the package does not install"

version=$(chroot "$work" vantrel --version) || fail "vantrel --version failed"
[ "$version" = "$EXPECTED_VERSION" ] ||
  fail "vantrel --version printed '$version', not '$EXPECTED_VERSION'"
echo "check-deb: vantrel --version: $version" >&2

man_page=/usr/share/man/man1/vantrel.1.gz
chroot "$work" test -f "$man_page" || fail "no man page at $man_page"
chroot "$work" gzip -t "$man_page" || fail "the man page is not valid gzip"
if chroot "$work" sh -c 'command -v man' >/dev/null 2>&1; then
  chroot "$work" man -w vantrel >/dev/null || fail "man does not find vantrel"
fi
# The minimal system has no man; the host's renders the installed page.
if command -v man >/dev/null 2>&1; then
  man -l "$work$man_page" 2>/dev/null | grep -q vantrel ||
    fail "the installed man page does not render"
fi
echo "check-deb: man page: $man_page" >&2

sample=/usr/share/doc/vantrel/examples/vantrel.cfg
chroot "$work" test -f "$sample" || fail "no sample configuration at $sample"
echo "check-deb: sample configuration: $sample" >&2

# The minimal system has no systemd. It comes into this copy only now that
# the package's own dependencies have been met without it; man-db lets verify
# follow the units' Documentation= to the installed man page. A package list
# kept since the system was made may name versions the mirror no longer has:
# then it is read afresh.
install_in_copy() {
  chroot "$work" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends -o Dpkg::Use-Pty=0 "$@" >&2
}
install_in_copy systemd man-db ||
  { chroot "$work" apt-get update >&2 && install_in_copy systemd man-db; } ||
  fail "systemd and man-db cannot be installed for the units' check"
examples=/usr/share/doc/vantrel/examples
for file in vantrel.service vantrel.timer vantrel.default; do
  chroot "$work" test -f "$examples/$file" || fail "no example at $examples/$file"
done
# verify only warns about an unknown key or a bad value and exits 0: any
# word from it fails the check.
verified=$(chroot "$work" systemd-analyze verify \
  "$examples/vantrel.service" "$examples/vantrel.timer" 2>&1) ||
  fail "systemd-analyze verify rejects the example units: $verified"
[ -z "$verified" ] ||
  fail "systemd-analyze verify warns about the example units: $verified"
echo "check-deb: systemd-analyze verify accepts $examples/vantrel.service and vantrel.timer" >&2

chroot "$work" dpkg -s vantrel | sed -n 's/^Version: /check-deb: package version: /p' >&2
echo "check-deb: OK: $(basename "$deb") installs and runs on Debian $release"
