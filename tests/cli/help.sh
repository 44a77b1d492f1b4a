#!/usr/bin/env bash
# velmoran-cli --help / COMMAND --help: every command has its help, and each
# command's help is the same whichever side of the command --help stands.
source "$(dirname "$0")/common.bash"

out="$("$cli" --help 2>"$dir/err")"; rc=$?
check "--help exits 0" '[ $rc -eq 0 ]'
check "every command has a help entry and every entry a command" '[ ! -s "$dir/err" ] || { cat "$dir/err"; false; }'
check "--help names the exit codes" 'grep -q "^Exit status:" <<<"$out"'
check "--help says where the application folder is" 'grep -q "XDG_DATA_HOME" <<<"$out"'

commands=$(sed -n '/^Commands:/,/^$/p' <<<"$out" | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
check "the command list is not empty" '[ -n "$commands" ]'
for c in $commands; do
    text="$("$cli" "$c" --help)"; rc=$?
    check "$c --help exits 0" '[ $rc -eq 0 ]'
    check "$c --help starts with its usage" 'grep -q "^usage: velmoran-cli $c" <<<"$text"'
    check "--help $c prints the same" '[ "$("$cli" --help "$c")" = "$text" ]'
done

"$cli" no-such-command --help >/dev/null 2>&1; rc=$?
check "help for an unknown command is bad usage" '[ $rc -eq 2 ]'
"$cli" check 2>"$dir/err" >/dev/null; rc=$?
check "bad usage points to the help" '[ $rc -eq 2 ] && grep -q "COMMAND --help" "$dir/err"'
exit $fail
