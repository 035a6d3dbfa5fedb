# Sourced by the scripts that need a desktop at a display scale.
#
# start_desktop_scale <work folder> <scale> starts xsettingsd on $DISPLAY with
# Gdk/WindowScalingFactor set to the scale, as GNOME sets it, sets xsettings_pid
# (the caller kills it) and waits until the settings are served. The framework
# reads the window scale from there, but only for screens it finds through
# RandR, which it looks at only when the root window has a work area: a window
# manager sets one, so it is set here as one would.
start_desktop_scale()
{
    local work="$1" scale="$2"
    printf 'Gdk/WindowScalingFactor %s\n' "$scale" >"$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
    xsettings_pid=$!

    # The settings are served once xsettingsd owns the screen's selection.
    for _ in $(seq 1 100); do
        if grep -q "Took ownership of selection" "$work/xsettingsd.log" 2>/dev/null; then
            # Set while xsettingsd holds the server open: a server that resets
            # when its last client leaves forgets the root window's properties.
            local size
            size="$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w ", " h }')"
            xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $size"
            return 0
        fi
        kill -0 "$xsettings_pid" 2>/dev/null || { cat "$work/xsettingsd.log"; return 1; }
        sleep 0.05
    done
    cat "$work/xsettingsd.log"
    echo "xsettingsd never served its settings"
    return 1
}
