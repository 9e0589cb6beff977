# Shared by the install checks; sourced, not run.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The width and height in a PNG's header, as "W H".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'; }
