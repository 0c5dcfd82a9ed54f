#!/usr/bin/env bash
# Runs the whole check (.ci/run, or the command given) on a fresh machine: a
# minimal Debian 12 root made with debootstrap (minbase), holding a clone of
# this tree's HEAD and nothing installed but what minbase has, so that the
# README's commands install what they need themselves. Needs root (chroot,
# mounts). Not run by CI; it prints the time the command took.
#   bash scripts/fresh_root.sh [root folder, default /var/tmp/qvk_fresh_root] [command ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-/var/tmp/qvk_fresh_root}
shift || true
command=("$@")
[ "${#command[@]}" -gt 0 ] || command=(bash .ci/run)
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_root: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi
if [ ! -f "$root/etc/debian_version" ]; then
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
mounted=()
unmount_all() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap unmount_all EXIT
mount_at() {  # type-or-bind source target
  mkdir -p "$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$3"; else mount -t "$1" "$2" "$3"; fi
  mounted+=("$3")
}
mount_at proc proc "$root/proc"
mount_at sysfs sys "$root/sys"
mount_at bind /dev "$root/dev"
mount_at devpts devpts "$root/dev/pts"
mount_at tmpfs tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# debootstrap writes no hosts file; an installed machine has one that names
# localhost (the tests send to it by that name).
[ -f "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' > "$root/etc/hosts"
rm -rf "$root/work/quorvel"
mkdir -p "$root/work"
git clone -q "$here" "$root/work/quorvel"
start=$(date +%s)
status=0
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 CI="${CI:-true}" /bin/bash -c 'cd /work/quorvel && "$@"' fresh_root "${command[@]}" || status=$?
echo "fresh_root: '${command[*]}' ended with status $status after $(( $(date +%s) - start )) s"
exit "$status"
