# Sourced by the chroot scripts: a minimal Debian 12 made by debootstrap, the kernel's file systems
# mounted in it while it is used and unmounted on exit, and a memory group for what runs inside.
# Needs root. Nothing of this machine's own packages or files goes in beyond what each script copies.

chroot_fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || chroot_fail "run as root: debootstrap and chroot need it."

chroot_mounts=()

# chroot_make FOLDER [PACKAGE...]: a minimal Debian 12 (debootstrap's minbase) with those packages
# added, from the mirror this machine's own apt uses.
chroot_make() {
  local folder=$1
  shift
  if ! command -v debootstrap >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
      chroot_fail "debootstrap could not be installed."
  fi
  local mirror
  mirror=$(grep -rhoE '^(deb|URIs:) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d 2>/dev/null |
    grep -oE 'https?://[^ ]+' | head -1)
  mirror=${mirror:-http://deb.debian.org/debian}
  local include=""
  [ $# -gt 0 ] && include="--include=$(IFS=,; echo "$*")"
  echo "making a minimal Debian 12 in $folder from $mirror${include:+ ($include)}"
  debootstrap --variant=minbase $include bookworm "$folder" "$mirror" >"$folder.debootstrap.log" 2>&1 ||
    chroot_fail "debootstrap failed; its log is $folder.debootstrap.log."
  # The point releases' and security updates, as an installed Debian 12 has them.
  cat >"$folder/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian*}/debian-security bookworm-security main
EOF
  cp /etc/resolv.conf "$folder/etc/resolv.conf" 2>/dev/null || true
}

# chroot_mount FOLDER: /proc, /sys, /dev, /dev/pts and /dev/shm inside, unmounted on exit. The
# folder itself is no mount point, as in Debian's package builders: the kernel then lists no mount of
# the chroot's root in its mount table.
chroot_mount() {
  local folder=$1 point
  for point in proc sys dev dev/pts dev/shm; do
    mkdir -p "$folder/$point"
    case $point in
      proc) mount -t proc proc "$folder/proc" ;;
      sys) mount -t sysfs sysfs "$folder/sys" ;;
      dev) mount --bind /dev "$folder/dev" ;;
      dev/pts) mount -t devpts -o newinstance,ptmxmode=0666 devpts "$folder/dev/pts" ;;
      dev/shm) mount -t tmpfs -o mode=1777 tmpfs "$folder/dev/shm" ;;
    esac || chroot_fail "could not mount $point in $folder."
    chroot_mounts=("$folder/$point" "${chroot_mounts[@]}")
  done
}

# chroot_clear FOLDER: a chroot left by an earlier run goes, its mounts first, never crossing into one.
chroot_clear() {
  local folder=$1 point
  [ -e "$folder" ] || return 0
  for point in $(awk -v f="$folder" 'index($2, f "/") == 1 { print $2 }' /proc/mounts | sort -r); do
    umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || chroot_fail "could not unmount $point."
  done
  rm -rf --one-file-system "$folder" || chroot_fail "could not remove the old $folder."
}

chroot_unmount() {
  local point
  for point in "${chroot_mounts[@]}"; do
    umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null
  done
  chroot_mounts=()
}

# chroot_memory_group NAME BYTES: moves this shell into a memory group of that limit (cgroup v2 or
# v1), so everything started from here on, the chroot's commands among them, shares it.
chroot_memory_group() {
  local name=$1 bytes=$2 group
  if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
    group=/sys/fs/cgroup/$name
    mkdir -p "$group" && echo "$bytes" >"$group/memory.max" && echo $$ >"$group/cgroup.procs"
  elif [ -d /sys/fs/cgroup/memory ]; then
    group=/sys/fs/cgroup/memory/$name
    mkdir -p "$group" && echo "$bytes" >"$group/memory.limit_in_bytes" && echo $$ >"$group/tasks"
  else
    false
  fi || { echo "no memory group could be made: running without a memory limit" >&2; return 0; }
  echo "inside a memory group of $((bytes / 1024 / 1024 / 1024)) GiB ($group)"
}
