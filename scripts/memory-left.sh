# Sourced by the scripts that start many programs at once (the build's compilers, the suite's tests),
# and by configure, which sizes the link pools with it.
# available_mib: the memory in MB this machine, or the memory group these programs run in, has left.
available_mib() {
  local free group limit used left stat
  free=$(awk '$1 == "MemAvailable:" { print int($2 / 1024) }' /proc/meminfo)
  # A memory group's limit (cgroup v2, or v1's hierarchical limit) less what its programs hold now.
  group=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)
  while [ -n "$group" ]; do
    if [ -r "/sys/fs/cgroup$group/memory.max" ] && limit=$(cat "/sys/fs/cgroup$group/memory.max") &&
       [ "$limit" != max ]; then
      used=$(awk '$1 == "anon" { print $2 }' "/sys/fs/cgroup$group/memory.stat" 2>/dev/null)
      left=$(( (limit - ${used:-0}) / 1048576 ))
      [ "$left" -lt "$free" ] && free=$left
    fi
    [ "$group" = / ] && break
    group=$(dirname "$group")
  done
  group=$(awk -F: '$2 == "memory" { print $3 }' /proc/self/cgroup)
  for stat in "/sys/fs/cgroup/memory$group/memory.stat" /sys/fs/cgroup/memory/memory.stat; do
    [ -r "$stat" ] || continue
    limit=$(awk '$1 == "hierarchical_memory_limit" { printf "%.0f\n", $2 / 1048576 }' "$stat")
    used=$(awk '$1 == "total_rss" || $1 == "total_shmem" { sum += $2 } END { printf "%.0f\n", sum / 1048576 }' "$stat")
    [ -n "$limit" ] && [ $(( limit - used )) -lt "$free" ] && free=$(( limit - used ))
    break
  done
  # A memory group whose files this process cannot see (a chroot whose /sys has no cgroup file system
  # of its own, held to a limit from outside) still holds it to that limit, and the machine's memory
  # above says nothing of it: counted as the 8 GB this build is made to fit, the build and the suite
  # fit there instead of paging their own code for the rest of the run.
  [ "$(memory_group_unseen)" = yes ] && [ "$free" -gt 8192 ] && free=8192
  echo $(( free > 0 ? free : 0 ))
}

# memory_group_unseen: yes when this process is in a memory group other than the root one and no
# memory group file system is mounted here at all: neither that group's folder nor a container's own
# view of its group (mounted at the hierarchy's root) is in /sys/fs/cgroup; no otherwise.
memory_group_unseen() {
  local v1 v2
  v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup 2>/dev/null)
  v2=$(awk -F: '$1 == "0" && $2 == "" { print $3 }' /proc/self/cgroup 2>/dev/null)
  if [ -n "$v1" ]; then
    if [ "$v1" != / ] && [ ! -d "/sys/fs/cgroup/memory$v1" ] && [ ! -r /sys/fs/cgroup/memory/memory.stat ]; then
      echo yes
      return
    fi
  elif [ -n "$v2" ] && [ "$v2" != / ] && [ ! -d "/sys/fs/cgroup$v2" ] &&
       [ ! -r /sys/fs/cgroup/cgroup.controllers ]; then
    echo yes
    return
  fi
  echo no
}

# fitting WANTED EACH WHAT: WANTED, or as many programs of EACH MB as the memory left holds when that is
# fewer, and never less than one; a cut count is told on stderr, naming WHAT was cut.
fitting() {
  local wanted=$1 each=$2 what=$3 left fits
  left=$(available_mib)
  fits=$(( left / each ))
  [ "$fits" -lt 1 ] && fits=1
  if [ "$fits" -lt "$wanted" ]; then
    echo "$(basename "$0"): $fits $what at a time, not $wanted: the $left MB of memory left here hold no more" >&2
    echo "$fits"
  else
    echo "$wanted"
  fi
}
