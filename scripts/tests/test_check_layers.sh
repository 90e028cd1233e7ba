#!/usr/bin/env bash
# The layer check passes on a clean tree and fails, naming file and line, on each kind of planted back edge.
set -u
check="$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/core/ui" "$tree/objects" "$tree/vision"
printf 'core\nobjects\nvision:\n' > "$tree/layers.txt"
printf '#include "core/a.h"\n' > "$tree/objects/b.cpp"
printf '#include "core/a.h"\n' > "$tree/core/ui/w.cpp"
printf '#include <vector>\n' > "$tree/vision/v.cpp"
cat > "$tree/clean.dot" <<'DOT'
digraph "t" {
    "node0" [ label = "core", shape = octagon ];
    "node1" [ label = "objects", shape = octagon ];
    "node1" -> "node0"  // objects -> core
    "node1" -> "node1"  // objects -> objects
}
DOT
failures=0
expect() {  # expect DESCRIPTION WANTED-RC OUTPUT-PATTERN
  out=$("$check" --root "$tree" --graph "$tree/$graph" 2>&1); rc=$?
  if [ "$rc" -ne "$2" ] || ! printf '%s\n' "$out" | grep -qE "$3"; then
    echo "FAILED: $1 (rc $rc)"; printf '%s\n' "$out"; failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

graph=clean.dot
expect "a clean tree passes" 0 '^$'

printf '#include "core/a.h"\n#include "objects/b.h"\n' > "$tree/core/a.cpp"
expect "an include of a higher folder" 1 '^core/a.cpp:2: core includes objects/b.h'
rm "$tree/core/a.cpp"

printf '\n#include "core/a.h"\n' > "$tree/vision/x.cpp"
expect "the library apart includes the program" 1 '^vision/x.cpp:2: vision includes core/a.h'
rm "$tree/vision/x.cpp"

mkdir -p "$tree/core/cam" "$tree/core/other"
printf 'core\nobjects\nvision:\ncore/cam: vision\n' > "$tree/layers.txt"
printf '#include "vision/v.h"\n' > "$tree/core/cam/c.cpp"
expect "a subfolder uses the library its own line names" 0 '^$'
printf '#include "core/a.h"\n#include "vision/v.h"\n' > "$tree/core/other/d.cpp"
expect "a sibling subfolder may not use it" 1 '^core/other/d.cpp:2: core includes vision/v.h'
printf '#include "core/cam/c.h"\n' > "$tree/vision/y.cpp"
expect "the library apart still may not use the subfolder" 1 '^vision/y.cpp:1: vision includes core/cam/c.h'
rm -r "$tree/core/cam" "$tree/core/other" "$tree/vision/y.cpp"
printf 'core\nobjects\nvision:\n' > "$tree/layers.txt"

printf '#include "core/ui/w.h"\n' > "$tree/objects/c.cpp"
expect "logic includes a widget header" 1 '^objects/c.cpp:1: logic includes the widget header core/ui/w.h'
rm "$tree/objects/c.cpp"

printf '#include "../core/a.h"\n' > "$tree/objects/r.cpp"
expect "a relative include that climbs into another folder" 1 '^objects/r.cpp:1: relative include \.\./core/a.h climbs out of objects into core'
rm "$tree/objects/r.cpp"
mkdir -p "$tree/objects/sub"
printf '#include "../b.h"\n' > "$tree/objects/sub/s.cpp"
expect "a relative include within its own folder" 0 '^$'
rm -r "$tree/objects/sub"

printf '#include <core/a.h>\n' > "$tree/objects/q.cpp"
expect "an angle-bracket include of a project folder" 1 '^objects/q.cpp:1: angle-bracket include of the project folder core: <core/a.h>'
rm "$tree/objects/q.cpp"

mkdir -p "$tree/stray" "$tree/notes"
printf 'int x;\n' > "$tree/stray/x.cpp"
printf 'text\n' > "$tree/notes/readme.txt"
expect "a folder with sources that the layer file does not list" 1 '^stray: a folder with sources that layers.txt does not list'
rm -r "$tree/stray" "$tree/notes"

printf 'set_target_properties(a PROPERTIES\n  LINK_INTERFACE_MULTIPLICITY 3)\n' > "$tree/core/CMakeLists.txt"
expect "LINK_INTERFACE_MULTIPLICITY" 1 '^./core/CMakeLists.txt:2: LINK_INTERFACE_MULTIPLICITY'
rm "$tree/core/CMakeLists.txt"

sed 's|^}$|    "node0" -> "node1"  // core -> objects\n}|' "$tree/clean.dot" > "$tree/cycle.dot"
graph=cycle.dot
expect "a cycle of targets" 1 'cycle: (core -> objects -> core|objects -> core -> objects)'

[ "$failures" -eq 0 ]
