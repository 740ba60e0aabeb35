# Helpers of the device tests: the shell runs as DEVICE_USER's session through
# quillet@DEVICE_USER.service (enabled on the machine under test, which boots into it).
set -eu

DEVICE_USER=${QUILLET_DEVICE_USER:-device}
DEVICE_UID=$(id -u "$DEVICE_USER")
RUNTIME=/run/user/$DEVICE_UID
ARTIFACTS=${AUTOPKGTEST_ARTIFACTS:-${AUTOPKGTEST_TMP:-/tmp}}
mkdir -p "$ARTIFACTS"

fail() {
    echo "FAIL: $*" >&2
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

# host_request WORDS: asks the machine's host for an action (a screen picture, a USB stick) and
# waits until it is done. Where no host listens (another test runner), returns 1.
host_request() {
    local request=${QUILLET_DEVICE_REQUEST:-}
    [ -n "$request" ] || return 1
    mkdir -p "$(dirname "$request")"
    echo "$*" >"$request.new"
    mv "$request.new" "$request"
    local deadline=$(($(date +%s) + 60))
    while [ -e "$request" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the host did not answer: $*"
        sleep 0.2
    done
}

screen_picture() {
    host_request screen "$1" || echo "no host for a screen picture $1"
}
