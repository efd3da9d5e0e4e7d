# Sourced by the scripts that start many programs at once (the build's compilers, the suite's tests).
# available_mib: the memory in MB this machine, or the memory group these programs run in, has left.
available_mib() {
  local free group limit used stat
  free=$(awk '$1 == "MemAvailable:" { print int($2 / 1024) }' /proc/meminfo)
  # A memory group's limit (cgroup v2, or v1's hierarchical limit) less what its programs hold now.
  group=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup)
  while [ -n "$group" ]; do
    if [ -r "/sys/fs/cgroup$group/memory.max" ] && limit=$(cat "/sys/fs/cgroup$group/memory.max") &&
       [ "$limit" != max ]; then
      used=$(awk '$1 == "anon" { print $2 }' "/sys/fs/cgroup$group/memory.stat" 2>/dev/null)
      free=$(( (limit - ${used:-0}) / 1048576 < free ? (limit - ${used:-0}) / 1048576 : free ))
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
  echo $(( free > 0 ? free : 0 ))
}
