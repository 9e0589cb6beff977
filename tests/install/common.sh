# Shared by the install checks; sourced, not run.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The width and height in a PNG's header, as "W H".
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'; }

# A clone of <source> at <clone> as it would be were the working tree committed
# now, so that a test checks the tree being worked on rather than its last commit.
clone_working_tree() {
  local source=$1 clone=$2 path
  git clone -q "$source" "$clone"
  while IFS= read -r -d '' path; do
    if [[ -e "$source/$path" ]]; then
      mkdir -p "$clone/$(dirname "$path")"
      cp -p "$source/$path" "$clone/$path"
    else
      rm -f "$clone/$path"
    fi
  done < <(git -C "$source" diff -z --name-only HEAD; git -C "$source" ls-files -z --others --exclude-standard)
}
