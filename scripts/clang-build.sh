# Sourced by test.sh and fuzz.sh: the sanitized builds (address,undefined with the fuzz
# targets, and thread) are clang's. A build folder configured earlier with another compiler
# starts afresh.
clang_build_dir() {
  local build="$1"
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  export CC=clang CXX=clang++
}
