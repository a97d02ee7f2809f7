# The check harness of test.sh and test-installer.sh (sourced after wine-session.sh, whose work
# folder holds wine.log): `check NAME FUNCTION` runs one check and prints PASS, FAIL or SKIP
# (status 77) with its time or reason; the counts add up for the summary.
passed=0
failed=0
skipped=0
current=
reason=

check() { # NAME FUNCTION
    current=$1
    reason=
    local t0 status
    t0=$(date +%s)
    "$2"
    status=$?
    local took=$(($(date +%s) - t0))
    case $status in
        0) passed=$((passed + 1)); echo "PASS $1 (${took} s)" ;;
        77) skipped=$((skipped + 1)); echo "SKIP $1: $reason" ;;
        *) failed=$((failed + 1)); echo "FAIL $1 (${took} s): $reason"
           [ -f "$work/wine.log" ] && tail -n 15 "$work/wine.log" | sed 's/^/    wine: /' ;;
    esac
}
fail() { reason=$*; return 1; }
expect_eq() { # WHAT ACTUAL EXPECTED
    [ "$2" = "$3" ] && return 0
    reason="$1: got '$2', expected '$3'"
    return 1
}
