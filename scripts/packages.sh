# The Debian packages the project needs, sourced by scripts/run-main, scripts/run-tests and
# scripts/package and scripts/setup-i386.
# base_packages: configuring and building the linux preset (plug-in, zda-dump, tests).
# test_packages: everything the test command runs on top (Windows builds, wine, robustness,
# the format check, the packages and the completion test, the JSON Schemas, the JUnit schema
# (xmllint), the sharding recipe, the node tests of the page's script).
# i386_packages: the 32-bit builds' tests, once the i386 architecture is added (scripts/setup-i386):
# 32-bit wine for the win32 build, the i686 cross compiler and test libraries for linux-i686.
# qemu_packages: from the backports suite, only where the kernel runs no i386 programs itself.
base_packages=(cmake make g++ libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev libstb-dev
  libssl-dev)
test_packages=(
  "${base_packages[@]}" python3 libbenchmark-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  icoutils
  wine64 xvfb xauth imagemagick locales fonts-ipafont-gothic
  clang libclang-rt-14-dev llvm-14 valgrind clang-format
  chromium chromium-driver python3-selenium
  lintian scdoc zip unzip dpkg-dev fakeroot file bash-completion zsh fish
  python3-jsonschema libxml2-utils parallel jq nodejs python3-pil
)
i386_packages=(wine32:i386 g++-i686-linux-gnu libgtest-dev:i386 libgmock-dev:i386 libssl-dev:i386)
qemu_packages=(qemu-user)

# Prints the packages of the list given as arguments that are not installed.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      echo "$package"
  done
}

# package_packages: what scripts/package needs to write every release file: the build's packages,
# scdoc for the man page, dpkg-dev and file for the .deb's dependencies, the MinGW toolchains for
# the zips.
package_packages=(
  "${base_packages[@]}" scdoc dpkg-dev file zip unzip
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
)

# Installs those of the packages given as arguments that are missing, when run as root on a system
# with apt-get; otherwise names them. Messages go to stderr, so that stdout keeps the caller's
# output.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] && command -v apt-get >/dev/null || return 0
  if [ "$(id -u)" = 0 ]; then
    echo "== installing: ${missing[*]}" >&2
    apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2
  else
    echo "== not root: cannot install ${missing[*]}" >&2
  fi
}
