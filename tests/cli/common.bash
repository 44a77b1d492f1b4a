# Shared start of the command-line tests: the program under test, a scratch
# folder removed on exit, and check NAME EXPRESSION which records a failure.
set -u
cli="$1"
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
