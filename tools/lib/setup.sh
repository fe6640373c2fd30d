# Shared by the commands in tools/: sourced, not run. Installs the Debian packages the
# project needs and starts an X server for programs that need a display.

velto_packages=(cmake make g++ clang libclang-rt-14-dev pkg-config libgtest-dev libgmock-dev
                libbenchmark-dev libglfw3-dev libglew-dev libgl-dev libx11-dev libxtst-dev
                libxfixes-dev xvfb xauth x11-utils xdotool imagemagick)

# ensure_packages: installs whatever of velto_packages is missing (as root), or prints the
# command that would (as anybody else) and fails.
ensure_packages() {
    local missing=() p
    for p in "${velto_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages; install them with:"
        echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
        return 1
    fi
    apt-get update || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# ensure_display [WIDTHxHEIGHT]: when DISPLAY is unset, starts an Xvfb with a screen of
# that size (1280x1024 unless given) on a display number that the server itself picks as
# free, exports DISPLAY and sets velto_xvfb_pid; stop_display ends it. With DISPLAY set
# it does nothing.
velto_xvfb_pid=""
ensure_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local screen=${1:-1280x1024} fifo number
    fifo=$(mktemp -u /tmp/velto-xvfb.XXXXXX)
    mkfifo "$fifo" || return 1
    # -noreset: a server that resets whenever its last client leaves drops the connections
    # that arrive meanwhile, and every display test is a short-lived, often only, client.
    # The kernel ends the server when this shell goes, even by SIGKILL, which runs no trap.
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset \
        3>"$fifo" >/dev/null 2>&1 &
    velto_xvfb_pid=$!
    # Xvfb writes its display number to the descriptor once it accepts connections.
    read -r -t 20 number <"$fifo"
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "Xvfb did not start"
        stop_display
        return 1
    fi
    export DISPLAY=":$number"
}

stop_display() {
    [ -n "$velto_xvfb_pid" ] && kill "$velto_xvfb_pid" 2>/dev/null
    velto_xvfb_pid=""
}
