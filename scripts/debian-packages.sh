# shellcheck shell=bash
# Sourced by the set-up scripts (setup.sh, package.sh): installs what they need on Debian 12.

# install_missing_packages [APT-GET OPTION...] -- PACKAGE...: installs those of the packages that
# are not installed yet, with apt-get and the options given (as root); installs nothing, and
# needs no root, when every one is there already.
install_missing_packages() {
    local options=() missing=() package
    while (($# > 0)) && [[ $1 != -- ]]; do
        options+=("$1")
        shift
    done
    shift
    for package in "$@"; do
        if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
            missing+=("$package")
        fi
    done
    ((${#missing[@]} > 0)) || return 0
    ((EUID == 0)) || { echo "$(basename "$0"): run as root to install: ${missing[*]}" >&2; exit 1; }
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-upgrade "${options[@]}" "${missing[@]}"
}
