#!/bin/bash
# Stands in for the program under tools/run-demo: records its folder and arguments, and what
# the service answers for the demo account.
set -u
out="$HOME/seen"
printf '%s\n' "$PWD" "$@" >"$out.args"
root="${2#http://}"
hostport="${root%/}"
password="$(cat "$XDG_DATA_HOME/trevanda-standin/demo-password")"
exec 3<>"/dev/tcp/${hostport%:*}/${hostport#*:}"
printf 'GET /velmora/zanpo/velList.php?Login=demo&Senha=%s HTTP/1.0\r\n\r\n' "$password" >&3
cat <&3 >"$out.reply"
