#!/usr/bin/env bash
# pss_tree PID: prints the proportional set size, in KiB, of PID and all of its
# descendants (WebKit's web and network processes are children of the host).
pss_tree() {
  local pid="$1" total=0 p
  local pids=("$pid")
  local i=0
  while [ $i -lt ${#pids[@]} ]; do
    for p in $(ps -o pid= --ppid "${pids[$i]}" 2>/dev/null); do pids+=("$p"); done
    i=$((i + 1))
  done
  for p in "${pids[@]}"; do
    local kb
    kb="$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)"
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

# median N...: the median of whole numbers
median() {
  printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print int((a[NR/2]+a[NR/2+1])/2)}'
}

# private_kb PID: the memory only PID holds (Private_Clean + Private_Dirty from
# smaps_rollup), in KiB: its heap and stacks, not the shared libraries or the
# page cache of files it reads.
private_kb() {
  awk '/^Private_(Clean|Dirty):/ {t += $2} END {print t + 0}' "/proc/$1/smaps_rollup" 2>/dev/null
}
