#!/bin/sh
# Stands in for the privileged helper: records its arguments and standard input beside itself
# and behaves as the file "behaviour" there says (an exit code, "crash" or "slow"). Without one it
# exits 1, which in the ask-password modes means delivered.
dir=$(dirname "$0")
input=$(cat)
printf '%s\n' "$*" >> "$dir/calls"
printf '%s\n' "$input" >> "$dir/inputs"
behaviour=$(cat "$dir/behaviour" 2>/dev/null || echo 1)
case $behaviour in
    crash) kill -SEGV $$ ;;
    slow) sleep 1; exit 1 ;;
    *) echo "fake helper failing with $behaviour" >&2; exit "$behaviour" ;;
esac
