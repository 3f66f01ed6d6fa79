#!/bin/sh
# Smoke run of the real desktop program on a virtual X server: it starts
# with open= on a scratch repository, its window maps with the project in
# its caption, and it ends cleanly (exit status 0) when asked to, as a
# session's end asks it.
# Usage: smoke.sh PELTO PELTO-CLI
set -eu
PELTO="$1"
CLI="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/repo" "$WORK/settings"
printf 'hello\n' >"$WORK/repo/a.txt"
export PELTO_SETTINGS_DIR="$WORK/settings" HOME="$WORK" XDG_RUNTIME_DIR="$WORK"
unset QT_QPA_PLATFORM
# Under AddressSanitizer: Debian 12's libxkbcommon-x11 hands strndup names
# that are not NUL-terminated within the bound, which the sanitizer's
# strndup reports although nothing past the bound is used.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0"
# And D-Bus, which Qt talks to on a real display, keeps a buffer to the end.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0"
"$CLI" -C "$WORK/repo" add -A >/dev/null
"$CLI" -C "$WORK/repo" commit -m "first" >/dev/null
printf 'hello again\n' >"$WORK/repo/a.txt"

cat >"$WORK/session.sh" <<SESSION
#!/bin/sh
"$PELTO" "open=$WORK/repo" >"$WORK/out.log" 2>&1 &
pid=\$!
caption="Pelto - [$WORK/repo]"
mapped=""
i=0
while [ \$i -lt 200 ]; do
    if xwininfo -name "\$caption" 2>/dev/null | grep -q "Map State: IsViewable"; then
        mapped=yes
        break
    fi
    sleep 0.1
    i=\$((i + 1))
done
kill -TERM \$pid
status=0
wait \$pid || status=\$?
if [ -z "\$mapped" ]; then
    echo "smoke: no window captioned '\$caption' was mapped" >&2
    xwininfo -root -tree >&2 || true
    exit 1
fi
if [ \$status -ne 0 ]; then
    echo "smoke: pelto ended with status \$status" >&2
    exit 1
fi
echo "smoke: window mapped and closed cleanly"
SESSION
chmod +x "$WORK/session.sh"
status=0
xvfb-run -a -s "-screen 0 1280x800x24" "$WORK/session.sh" || status=$?
cat "$WORK/out.log" >&2
exit $status
