#!/usr/bin/env bash
# Compiles every file that only a Windows build compiles, with mingw-w64
# against this machine's Qt and QCoro headers, so that Windows code cannot
# rot unseen. Syntax only: there is no Qt for Windows here to link against.
#
# Usage: check_windows_compile.sh CXX SRC_DIR INCLUDE_DIRS
#   CXX           the mingw-w64 C++ compiler, or "skip:REASON"
#   INCLUDE_DIRS  Qt's and QCoro's header folders, separated by ";"
set -uo pipefail
cxx=$1 src=$2
if [[ $cxx == skip:* ]]; then
  echo "skipped: ${cxx#skip:}"
  exit 77
fi
if [[ $cxx == missing:* ]]; then
  echo "${cxx#missing:}" >&2
  exit 1
fi

flags=(-std=c++20 -fcoroutines -fsyntax-only -Wall -Wextra -Werror
  # What a Windows build of Qt hands its users; _WIN32 (and so Q_OS_WIN)
  # comes from the compiler itself.
  -DUNICODE -D_UNICODE -DQT_CORE_LIB -DQT_NETWORK_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
  -I "$src")
IFS=';' read -ra dirs <<<"$3"
declare -A seen
for dir in "${dirs[@]}"; do
  # /usr/include comes last, below; Qt's linux-g++ mkspec describes Linux.
  case $dir in "" | /usr/include | */mkspecs/*) continue ;; esac
  [[ -n ${seen[$dir]:-} ]] && continue
  seen[$dir]=1
  # As system headers: Linux's Qt headers draw dllimport warnings from mingw.
  flags+=(-isystem "$dir")
done
# pugixml, nlohmann-json and zlib live in /usr/include; searched after
# mingw's own C library so that Linux's never stands in for it.
flags+=(-idirafter /usr/include)

cd "$src" || exit 1
shopt -s nullglob
mapfile -t files < <(
  {
    printf '%s\n' platform/*_win.cpp platform/win32/*.cpp
    grep -rlE '^\s*#\s*(if|ifdef|ifndef|elif)\b.*(Q_OS_WIN|_WIN32)' --include='*.cpp' --include='*.h' .
  } | sed 's|^\./||' | sort -u
)

# Two at a time: each file parses much of Qt, which is most of the time.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for index in "${!files[@]}"; do
  file=${files[$index]}
  # A header is checked as an included file: as a main file g++ warns about
  # its #pragma once.
  if [[ $file == *.h ]]; then
    input=(-include "$file" /dev/null)
  else
    input=("$file")
  fi
  while (($(jobs -rp | wc -l) >= 2)); do wait -n; done
  ("$cxx" "${flags[@]}" -x c++ "${input[@]}" >"$logs/$index" 2>&1 || touch "$logs/$index.failed") &
done
wait

failed=()
for index in "${!files[@]}"; do
  cat "$logs/$index"
  if [ -e "$logs/$index.failed" ]; then
    failed+=("${files[$index]}")
  else
    echo "compiles for Windows: ${files[$index]}"
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "does not compile for Windows: ${failed[*]}" >&2
  exit 1
fi
