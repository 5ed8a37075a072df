#!/usr/bin/env bash
# Sets up the machine, makes the optimised build in build/release and runs the program on the
# sample book. With a display (DISPLAY set), the integrated environment opens the book in an X11
# window on its start topic; closing the window ends the program. Without one, Run mode serves
# the book, and once its port answers the script prints the addresses to open,
# http://127.0.0.1:PORT/ for a browser or curl and kiv://127.0.0.1:PORT/sample for remote books.
# Ctrl+C ends the program.
#
# The program runs in the build's folder samplebook, which holds the book made from sample/
# and a copy of its preferences: the port is written there, and the program writes its
# preferences back there when it ends, never into the sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
jobs=${TOLVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs" --target tolvane sample

book="$root/build/release/samplebook"

if [ -n "${DISPLAY:-}" ]; then
  cd "$book"
  exec ../tolvane sample Start
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')
python3 - "$book/sample.kpf" "$port" <<'EOF'
import sys
import xml.etree.ElementTree as tree
name, port = sys.argv[1], sys.argv[2]
document = tree.parse(name)
document.getroot().find("comm/listen/port").text = port
document.write(name, encoding="UTF-8", xml_declaration=True)
EOF

# The addresses, once the program answers on its port (it may still be starting up).
(
  for _ in $(seq 300); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      printf '\nThe sample book is served:\n  http://127.0.0.1:%s/\n  kiv://127.0.0.1:%s/sample\n' \
        "$port" "$port"
      printf 'Ctrl+C ends the program.\n\n'
      exit 0
    fi
    sleep 0.1
  done
  echo "run.sh: the program does not answer on port $port" >&2
) &

cd "$book"
exec ../tolvane sample Run=start
