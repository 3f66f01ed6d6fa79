#!/bin/sh
# Installed as a Linux program: `cmake --install` puts the programs in
# PREFIX/bin and the file types in PREFIX/share/pelto, and nothing else
# beside the programs; an installed pelto-cli keeps its settings in the XDG
# folders and reads the file types from PREFIX/share/pelto; one run from
# the build folder keeps them beside itself. All in a scratch folder.
# Usage: install.sh BUILD_DIR
set -eu
BUILD="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "install.sh: $*" >&2
    exit 1
}
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

[ -f "$PREFIX/share/pelto/FileTypes.list" ] || fail "no share/pelto/FileTypes.list"
only_programs() {
    for f in "$PREFIX"/bin/*; do
        case "$(basename "$f")" in
            pelto | pelto-cli) ;;
            *) fail "$1 beside the programs: $f" ;;
        esac
    done
}
only_programs installed

# An installed program in a clean environment: the XDG folders of a scratch
# home.
mkdir -p "$WORK/home" "$WORK/repo"
CLI="$PREFIX/bin/pelto-cli"
run() {
    env -u PELTO_SETTINGS_DIR -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_DATA_HOME \
        HOME="$WORK/home" TZ=UTC "$@"
}
[ "$(run "$CLI" config --path)" = "$WORK/home/.config/pelto/Options.json" ] ||
    fail "installed config --path: $(run "$CLI" config --path)"
run "$CLI" config UserName "Ann Example"
[ -f "$WORK/home/.config/pelto/Options.json" ] || fail "the options were not written to ~/.config/pelto"
only_programs written

# The file types come from PREFIX/share/pelto: an extension listed there as
# binary makes a text file binary.
printf 'one\n' >"$WORK/repo/a.zzz"
run "$CLI" -C "$WORK/repo" add -A
run "$CLI" -C "$WORK/repo" commit -m base >/dev/null
printf 'two\n' >"$WORK/repo/a.zzz"
run "$CLI" -C "$WORK/repo" --no-pager diff | grep -q '^-one$' || fail "a.zzz is not text by default"
printf '[binary]\n.zzz\n' >>"$PREFIX/share/pelto/FileTypes.list"
run "$CLI" -C "$WORK/repo" --no-pager diff | grep -q '^Binary files a/a.zzz and b/a.zzz differ$' ||
    fail "share/pelto/FileTypes.list is not read"

# The build folder is portable: settings beside the program.
[ "$(run "$BUILD/pelto-cli" config --path)" = "$(cd "$BUILD" && pwd)/Options.json" ] ||
    fail "build folder config --path: $(run "$BUILD/pelto-cli" config --path)"
