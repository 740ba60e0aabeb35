# Helpers of the device tests: the shell runs as DEVICE_USER's session through
# quillet@DEVICE_USER.service (enabled on the machine under test, which boots into it).
set -eu

DEVICE_USER=${QUILLET_DEVICE_USER:-device}
DEVICE_UID=$(id -u "$DEVICE_USER")
RUNTIME=/run/user/$DEVICE_UID
ARTIFACTS=${AUTOPKGTEST_ARTIFACTS:-${AUTOPKGTEST_TMP:-/tmp}}
mkdir -p "$ARTIFACTS"

# fail MESSAGE: ends the test as failed, with the end of the journal in its artifacts.
fail() {
    echo "FAIL: $*" >&2
    journalctl -b --no-pager -n 400 >"$ARTIFACTS/journal-end.txt" 2>&1 || true
    exit 1
}

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND until it succeeds, at most SECONDS long.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(($(date +%s) + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$what: not within $seconds s"
        sleep 0.5
    done
    echo "ok: $what"
}

# as_user COMMAND...: runs COMMAND as the device user in its session's environment.
as_user() {
    as_user_in_groups "$(id -g "$DEVICE_USER")" "$@"
}

# as_privileged COMMAND...: as as_user, with the group the shell's privileged methods trust.
as_privileged() {
    as_user_in_groups "$(id -g "$DEVICE_USER"),$(getent group privileged | cut -d: -f3)" "$@"
}

as_user_in_groups() {
    local groups=$1
    shift
    setpriv --reuid="$DEVICE_UID" --regid="$(id -g "$DEVICE_USER")" --groups="$groups" \
        env -i PATH=/usr/bin:/bin HOME="$(getent passwd "$DEVICE_USER" | cut -d: -f6)" \
        USER="$DEVICE_USER" LANG=C.UTF-8 XDG_RUNTIME_DIR="$RUNTIME" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$RUNTIME/bus" "$@"
}

home_pid() {
    systemctl show -p MainPID --value "quillet@$DEVICE_USER.service"
}

session_has_name() {
    as_user gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# The compositor has drawn its first frame once its screenshot service answers with a picture.
wait_for_session() {
    wait_for 240 "quillet@$DEVICE_USER.service active" systemctl is-active "quillet@$DEVICE_USER.service"
    wait_for 120 "the compositor's socket" test -S "$RUNTIME/wayland-0"
    wait_for 120 "the home program on the session bus" session_has_name org.tavimobile.quillet
}

# host_request WORDS: asks the machine's host for an action and waits until it is done: "screen
# NAME" (a picture), "usb-plug", "usb-pull", "tap X Y" (in thousandths of the screen), "type WORD"
# (letters and digits, then Return). Where no host listens (another test runner), returns 1.
host_request() {
    local request=${QUILLET_DEVICE_REQUEST:-}
    [ -n "$request" ] || return 1
    mkdir -p "$(dirname "$request")"
    echo "$*" >"$request.new"
    mv "$request.new" "$request"
    local deadline=$(($(date +%s) + 60))
    while [ -e "$request" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the host did not answer a request $1"
        sleep 0.2
    done
}

screen_picture() {
    host_request screen "$1" || echo "no host for a screen picture $1"
}

system_has_name() {
    busctl --system status "$1" >/dev/null 2>&1
}

# start_standin NAME ARGUMENTS...: starts the device-standin NAME (device-lock, disk monitor) as
# root, its log in $ARTIFACTS/NAME.log, and waits until it owns its name. It ends with the test.
start_standin() {
    local kind=$1 name
    case $kind in
        devicelock) name=org.velmoraos.devicelock ;;
        diskmonitor) name=com.nokia.diskmonitor ;;
        *) fail "no stand-in $kind" ;;
    esac
    if ! cmp -s "$(dirname "$0")/device-standin.conf" /etc/dbus-1/system.d/quillet-device-standin.conf; then
        cp "$(dirname "$0")/device-standin.conf" /etc/dbus-1/system.d/quillet-device-standin.conf
        systemctl reload dbus
    fi
    /usr/bin/python3 "$(dirname "$0")/device-standin" "$@" >"$ARTIFACTS/$kind.log" 2>&1 &
    standin_pids="${standin_pids:-} $!"
    wait_for 30 "the $kind stand-in owns $name" system_has_name "$name"
}

stop_standins() {
    [ -z "${standin_pids:-}" ] || kill $standin_pids 2>/dev/null || true
}

# shell_picture NAME: a picture of the screen from the shell's screenshot service (it answers once
# the scene graph has drawn a frame, so what was asked to show is then drawn), then one from the
# display through the host.
shell_picture() {
    local home
    home=$(getent passwd "$DEVICE_USER" | cut -d: -f6)
    as_user mkdir -p "$home/Pictures"
    as_privileged gdbus call --session --dest org.tavimobile.quillet \
        --object-path /org/tavimobile/quillet/screenshot --method org.tavimobile.quillet.saveScreenshot \
        "$home/Pictures/$1.png" --timeout 120 >/dev/null || fail "saveScreenshot failed"
    cp "$home/Pictures/$1.png" "$ARTIFACTS/$1-from-the-shell.png"
    screen_picture "$1"
}

# screen_size: the display's mode, "WIDTH HEIGHT".
screen_size() {
    cat /sys/class/drm/card*-*/modes | head -n 1 | tr x ' '
}

# tap X Y: a tap at pixel X, Y of the display (the host taps in thousandths of the screen).
tap() {
    set -- "$1" "$2" $(screen_size)
    host_request tap $(($1 * 1000 / $3)) $(($2 * 1000 / $4))
}
