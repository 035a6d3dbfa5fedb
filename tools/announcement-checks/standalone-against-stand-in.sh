# Sourced by the Standalone announcement checks: the part they share.
#
# run_standalone_against_stand_in <check script> <Standalone> <server base URL> <stand-in server> <work folder>
# runs "<check script> --drive <Standalone> <work folder>" through
# run-with-stand-in.sh, with the server answering as <work folder>/behaviour.json
# says and recording into <work folder>/record.jsonl, and the stand-in desktop
# opener first on PATH recording into <work folder>/opened.txt. It prints what
# the server and the opener received, exits 77 when the check was skipped and
# with the drive's status when it failed; the caller then reads the records.
run_standalone_against_stand_in()
{
    local script="$1" standalone="$2" url="$3" server="$4" work="$5"
    local here status=0
    here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    : > "$work/record.jsonl"

    PATH="$here/../stand-in:$PATH" VELLOTAP_OPENED_LOG="$work/opened.txt" \
        "$here/run-with-stand-in.sh" "$url" "$server" "$work/behaviour.json" "$work/record.jsonl" \
        "$script" --drive "$standalone" "$work" || status=$?
    [ "$status" -eq 77 ] && exit 77

    echo "requests the server received:"
    cat "$work/record.jsonl"
    echo "addresses given to the opener:"
    cat "$work/opened.txt" 2>/dev/null || true
    [ "$status" -eq 0 ] || exit "$status"
}
