# Sourced by the scripts that need a display of their own.
#
# start_virtual_display <work folder> [Xvfb options] starts Xvfb on a free display, sets xvfb_pid and exports DISPLAY.
# The screen is 1024 x 768 unless VIRTUAL_DISPLAY_SCREEN (e.g. 1600x1200x24) asks for another size. The caller stops
# xvfb_pid when it is done (stop_processes).
#
# The number is kept well away from :0: a program with no DISPLAY set falls
# back to :0, and a headless test running beside these scripts must not find
# (and then lose) their server. A number that is taken makes Xvfb exit; a
# server that is ready writes its number to fd 3.
start_virtual_display()
{
    local work="$1"
    shift
    local number
    for number in $(seq 150 250); do
        rm -f "$work/display"
        Xvfb ":$number" -displayfd 3 -screen 0 "${VIRTUAL_DISPLAY_SCREEN:-1024x768x24}" -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
        xvfb_pid=$!
        for _ in $(seq 1 200); do
            [ -s "$work/display" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        if [ -s "$work/display" ]; then
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    cat "$work/xvfb.log"
    echo "no free display for Xvfb"
    return 1
}

# intern_window_manager_atoms: with no window manager, a framework window opened
# by a process that is not a framework application dies of BadAtom unless the
# window-manager atoms exist. Setting an atom-typed property interns its value,
# and the atom outlives the property on a server started with -noreset.
intern_window_manager_atoms()
{
    local atom
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE; do
        xprop -root -format _VELLOTAP_ATOM 32a -set _VELLOTAP_ATOM "$atom"
    done
    xprop -root -remove _VELLOTAP_ATOM
}

# stop_processes <pid>...: stops each process started in the background and
# waits for it; empty ids (a step not reached) are passed over.
stop_processes()
{
    local pid
    for pid in "$@"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
}
