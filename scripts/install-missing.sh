#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Vantrel
# need, but only those that are missing.  As root it uses apt-get directly;
# otherwise it uses sudo when there is one, and else says what to install.
# With --tests it also installs what only the tests need: chromium, the
# browser the site's end-to-end test opens.
set -euo pipefail

# strace stops runs at chosen system calls in the fault tests; clang and
# its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets.
# dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) builds the Debian package and
# lintian checks it.  clang-format-14 checks the sources' format, and
# clang-tidy (Debian 12's, version 14) their readability checks.
# libdtl-dev (header-only) makes the dry run's diffs; nettle-dev (SHA-256),
# nlohmann-json3-dev and pkg-config build the board report, and
# nlohmann-json3-dev writes the --json document too.  libarchive-dev reads
# the descriptions in new files' archives (--add-new); the tests make
# their archives with zip, p7zip-full (7z), tar and arj.  python3 runs the
# power-cut tool of tests/powercut/.
packages=(g++ cmake make libgtest-dev zip unzip arj strace clang libclang-rt-14-dev
          dpkg-dev lintian clang-format-14 clang-tidy libdtl-dev nettle-dev nlohmann-json3-dev
          pkg-config libarchive-dev p7zip-full)
if [ "${1:-}" = "--tests" ]; then
  packages+=(chromium)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done
# Tools that may have come some other way than a Debian package.
for tool in c++ cmake make python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    case "$tool" in
      c++) p=g++ ;;
      *) p=$tool ;;
    esac
    [[ " ${missing[*]:-} " == *" $p "* ]] || missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
else
  echo "Please install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
