#!/bin/sh
# Compiler launcher of the CPU row units: removes the vectorisation report named on
# the command line first, since the compiler appends to it.
for a in "$@"; do
  case "$a" in -fopt-info-vec-all=*) rm -f "${a#*=}" ;; esac
done
exec "$@"
