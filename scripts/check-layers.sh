#!/usr/bin/env bash
# Fails, naming file and line, on a back edge between the program's libraries:
#  - an #include of a folder that the layer file (layers.txt) does not place below the including folder (a line
#    "folder/sub: a b" lets that subfolder use a and b besides what its folder may use);
#  - a widget header (<folder>/ui/) included from logic outside a ui/ folder (app/ and bench/ may);
#  - a relative include ("../...") that climbs out of the including file's folder into another one;
#  - an angle-bracket include of a project folder (<core/...>: project headers are included with quotes);
#  - a top-level folder with sources (.h, .cpp, .hpp, .c) that layers.txt does not list;
#  - LINK_INTERFACE_MULTIPLICITY in a CMake file;
#  - a cycle in the CMake target graph (from `cmake --graphviz`).
# Usage: check-layers.sh [--root DIR] [--graph FILE.dot]
# Without --graph it reads build/test/targets.dot when present, else configures into a temporary folder.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
graph=""
while [ $# -gt 0 ]; do
  case "$1" in
    --root) root=$(cd "$2" && pwd); shift 2 ;;
    --graph) graph="$2"; shift 2 ;;
    *) echo "usage: check-layers.sh [--root DIR] [--graph FILE.dot]" >&2; exit 2 ;;
  esac
done
cd "$root" || exit 2
[ -f layers.txt ] || { echo "layers.txt: missing" >&2; exit 2; }
fail=0

# One pass over every include of every folder named in the layer file.
while IFS= read -r finding; do
  echo "$finding"
  fail=1
done < <(grep -rnoE '^[ \t]*#[ \t]*include[ \t]*"[^"]+"' --include='*.h' --include='*.cpp' --include='*.hpp' \
           $(awk '/^[ \t]*(#|$)/ { next } { sub(/[:\/].*/, ""); if (!seen[$1]++) print $1 }' layers.txt | while read -r d; do [ -d "$d" ] && echo "$d"; done) \
         | sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)"$/\1:\2:\3/' \
         | awk -F: '
  FNR == NR {
    if ($0 ~ /^[ \t]*(#|$)/) next
    if (index($0, ":")) { name = $1; gsub(/[ \t]/, "", name); n = split($2, use, /[ \t]+/)
                          if (index(name, "/")) { for (i = 1; i <= n; ++i) if (use[i] != "") extra[name, use[i]] = 1; next }
                          known[name] = 1; ok[name, name] = 1
                          for (i = 1; i <= n; ++i) if (use[i] != "") ok[name, use[i]] = 1; next }
    split($0, w, /[ \t]+/); name = w[1]; known[name] = 1; ok[name, name] = 1
    for (b in below) ok[name, b] = 1
    below[name] = 1
    next
  }
  {
    file = $1; line = $2; inc = $3
    split(file, fp, "/"); from = fp[1]; sub_ = fp[1] "/" fp[2]; split(inc, ip, "/"); to = ip[1]
    if ((to in known) && !((from, to) in ok) && !((sub_, to) in extra)) print file ":" line ": " from " includes " inc " from a layer it may not use"
    if (from != "app" && from != "bench" && file !~ /\/(ui|tests)\// && inc ~ /\/ui\//) print file ":" line ": logic includes the widget header " inc
  }' layers.txt -)

# The folders the layer file names, and the relative and angle-bracket includes of their sources.
folders=$(awk '/^[ \t]*(#|$)/ { next } { sub(/[: \t\/].*/, ""); if (!seen[$1]++) print $1 }' layers.txt)
existing=$(for d in $folders; do [ -d "$d" ] && echo "$d"; done)
while IFS= read -r finding; do
  echo "$finding"
  fail=1
done < <(grep -rnoE '^[ \t]*#[ \t]*include[ \t]*[<"][^>"]+[>"]' --include='*.h' --include='*.cpp' --include='*.hpp' \
           --include='*.c' $existing /dev/null \
         | sed -E 's/^([^:]+):([0-9]+):[^<"]*([<"])([^>"]+)[>"]$/\1:\2:\3:\4/' \
         | awk -F: -v folders="$folders" '
  BEGIN { n = split(folders, f, /[ \n]+/); for (i = 1; i <= n; ++i) if (f[i] != "") known[f[i]] = 1 }
  {
    file = $1; line = $2; quote = $3; inc = $4
    split(file, fp, "/"); from = fp[1]; split(inc, ip, "/")
    if (quote == "<" && (ip[1] in known) && ip[2] != "")
      print file ":" line ": angle-bracket include of the project folder " ip[1] ": <" inc ">"
    if (quote == "\"" && inc ~ /(^|\/)\.\.\//) {
      # Resolve the path against the including file'"'"'s folder.
      k = split(file, parts, "/") - 1; m = split(inc, step, "/")
      for (i = 1; i <= m; ++i) {
        if (step[i] == "..") { if (k > 0) --k; else { k = -1; break } }
        else if (step[i] != ".") parts[++k] = step[i]
      }
      to = k > 0 ? parts[1] : ""
      if (to != from) print file ":" line ": relative include " inc " climbs out of " from (to == "" ? "" : " into " to)
    }
  }')

# Every top-level folder with sources has its line in the layer file (build output and scripts aside).
for d in */; do
  d=${d%/}
  case "$d" in build|build-*|scripts) continue ;; esac
  printf '%s\n' $folders | grep -qx "$d" && continue
  if [ -n "$(find "$d" \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.c' \) -print -quit)" ]; then
    echo "$d: a folder with sources that layers.txt does not list"
    fail=1
  fi
done

while IFS=: read -r file line _; do
  echo "$file:$line: LINK_INTERFACE_MULTIPLICITY holds a library cycle together"
  fail=1
done < <(grep -rn --include=CMakeLists.txt --include='*.cmake' LINK_INTERFACE_MULTIPLICITY . 2>/dev/null | grep -v '^./build')

if [ -z "$graph" ] && [ -f build/test/targets.dot ]; then
  graph=build/test/targets.dot
fi
if [ -z "$graph" ]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  if cmake -S . -B "$tmp" -G Ninja -DDORVI_BUILD_BENCH=ON --graphviz="$tmp/targets.dot" >/dev/null 2>&1; then
    graph="$tmp/targets.dot"
  else
    echo "cmake could not configure the project: the target graph was not checked" >&2
    fail=1
  fi
fi
if [ -n "$graph" ]; then
  # Depth-first search over the edges "nodeA" -> "nodeB"; an edge back into the current path is a cycle.
  cycle=$(awk '
    /label = / { if (match($0, /"node[0-9]+"/)) { id = substr($0, RSTART, RLENGTH); l = $0; sub(/.*label = "/, "", l); sub(/".*/, "", l); name[id] = l } }
    / -> / { if (match($0, /"node[0-9]+" -> "node[0-9]+"/)) { e = substr($0, RSTART, RLENGTH); split(e, p, " -> "); out[p[1]] = out[p[1]] " " p[2] } }
    function visit(n,    k, list, i, m, j) {
      state[n] = 1; pos[n] = depth + 0; stack[depth++] = n
      k = split(out[n], list, " ")
      for (i = 1; i <= k; ++i) {
        m = list[i]; if (m == n) continue
        if (state[m] == 1) {
          for (j = pos[m]; j < depth; ++j) path = path name[stack[j]] " -> "
          path = path name[m]; found = 1; return
        }
        if (!state[m]) { visit(m); if (found) return }
      }
      state[n] = 2; --depth
    }
    END { for (n in name) if (!found && !state[n]) visit(n); if (found) print path }
  ' "$graph")
  if [ -n "$cycle" ]; then
    echo "$graph: the CMake targets form a cycle: $cycle"
    fail=1
  fi
fi
exit $fail
