# Sourced by the scripts beside it: start_virtual_display <work folder> [Xvfb options]
# starts Xvfb on a free display with a fixed 1024 x 768 screen, sets xvfb_pid
# and exports DISPLAY. The caller kills xvfb_pid when it is done.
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
        Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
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
