#!/bin/sh
# TALVORN's terminal wrapper: runs one command in the foreground with its input, output and exit status
# untouched, and reports its start and end to TALVORN through the private report folder, so the Task
# Monitor can track it. It never records the command's text or output.
#
#   /bin/sh talvorn-task.sh --kind build|terminal [--name 'Task name'] -- command [arguments...]
#
# Reports appear whole: each is written under a fresh temporary name and renamed into place. The end
# report waits (up to 5 s) for TALVORN's answer to the start report, so a command shorter than one of
# TALVORN's polls is tracked too. Interrupt, terminate and hang-up reach the command as usual; the
# wrapper reports the outcome and then ends itself by the same signal.

warn() { printf 'talvorn-task: %s\n' "$*" >&2; }

kind=
name=
while [ $# -gt 0 ]; do
  case $1 in
    --kind) [ $# -ge 2 ] || { warn "--kind needs build or terminal."; exit 2; }; kind=$2; shift 2 ;;
    --name) [ $# -ge 2 ] || { warn "--name needs a task name."; exit 2; }; name=$2; shift 2 ;;
    --) shift; break ;;
    *) warn "unknown option $1. Paste the prefix copied from TALVORN before your command."; exit 2 ;;
  esac
done
case $kind in
  build) default_title=Build ;;
  terminal) default_title='Terminal command' ;;
  *) warn "--kind must be build or terminal."; exit 2 ;;
esac
[ $# -gt 0 ] || { warn "no command follows the final --."; exit 2; }

dir=${TALVORN_TASK_REPORTS:-${XDG_DATA_HOME:-$HOME/.local/share}/TALVORN/TaskReports}
uuid_upper='[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F]-[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]'

# The folder must be this user's own directory with nothing for group or others, never a link.
if [ -L "$dir" ] || [ ! -d "$dir" ]; then
  warn "TALVORN is not accepting terminal reports. The command runs untracked."; exec "$@"
fi
owner_mode=$(stat -c '%u %a' -- "$dir" 2>/dev/null) || owner_mode=
case $owner_mode in
  "$(id -u) "*00) ;;
  *) warn "the report folder is not private. The command runs untracked."; exec "$@" ;;
esac
if [ -L "$dir/session" ] || [ ! -f "$dir/session" ]; then
  warn "TALVORN is not accepting terminal reports. The command runs untracked."; exec "$@"
fi
{ IFS= read -r session; IFS= read -r folders; } < "$dir/session" 2>/dev/null || session=
eval "case \$session in $uuid_upper) ;; *) session= ;; esac"
if [ -z "$session" ]; then
  warn "TALVORN's session file could not be read. The command runs untracked."; exec "$@"
fi

# A title must stand as given: no surrounding spaces, no control characters, at most 120 characters.
title=$default_title
if [ -n "$name" ]; then
  chars=$(printf '%s' "$name" | LC_ALL=C.UTF-8 wc -m)
  bytes=$(printf '%s' "$name" | LC_ALL=C wc -c)
  case $name in
    [[:space:]]*|*[[:space:]]|*[[:cntrl:]]*) warn "the task name was not usable; using \"$default_title\"." ;;
    *) if [ "$chars" -le 120 ] && [ "$bytes" -le 480 ]; then title=$name
       else warn "the task name is longer than 120 characters; using \"$default_title\"."; fi ;;
  esac
fi

folder_line=
if [ "$folders" = 1 ]; then
  case $PWD in
    /*[[:cntrl:]]*|*[[:space:]]) ;;
    /*) [ "$(printf '%s' "$PWD" | LC_ALL=C wc -c)" -le 4096 ] && folder_line=$(printf '%s' "$PWD" | base64 -w 0) ;;
  esac
fi

new_uuid() { tr a-f A-F < /proc/sys/kernel/random/uuid; }
invocation=$(new_uuid)
report=$dir/$invocation.report
ack=$dir/$invocation.ack
title_line=$(printf '%s' "$title" | base64 -w 0)
umask 077

# state exit-code signal
send() {
  tmp=$dir/$(new_uuid).tmp
  ( set -C; printf '1\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n' "$session" "$invocation" "$kind" "$title_line" \
      "$1" "$2" "$3" "$folder_line" > "$tmp" ) 2>/dev/null && mv -f "$tmp" "$report" 2>/dev/null
}

got=
trap 'got=HUP' HUP
trap 'got=INT' INT
trap 'got=TERM' TERM

send running -1 0 || { warn "the report folder could not be written. The command runs untracked."; trap - HUP INT TERM; exec "$@"; }

"$@"
rc=$?

signal=0
if [ "$rc" -gt 128 ]; then
  case $((rc - 128)) in 1|2|15) signal=$((rc - 128)) ;; esac
fi

tries=0
while [ ! -f "$ack" ] && [ "$tries" -lt 50 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
ack_session= ack_task= ack_message=
if [ -f "$ack" ] && [ ! -L "$ack" ]; then
  { IFS= read -r ack_session; IFS= read -r ack_task; IFS= read -r ack_message; } < "$ack"
fi
if [ "$ack_session" != "$session" ]; then
  rm -f "$report"
  warn "TALVORN did not answer; the command was not tracked."
elif [ "$ack_task" = rejected ]; then
  [ -n "$ack_message" ] && warn "$ack_message"
else
  [ -n "$ack_message" ] && warn "$ack_message"
  send exit "$rc" "$signal" || warn "the command's result could not be reported to TALVORN."
fi

trap - HUP INT TERM
if [ -n "$got" ]; then
  kill -s "$got" $$
fi
exit "$rc"
