# The desktop client's start and memory: start -> cached inbox of 100
# messages painted, and the PSS of all its processes 15 s later. Run it in
# the throw-away desktop (Xvfb, private bus, keyring):
#   tests/shell/desktop-session.sh --keyring build/bench/shell_bench
if(TARGET tolvard_core_lab AND TARGET tolvard_shell_testkit)
  tolvard_benchmark(shell_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp
    LIBS tolvard_core_lab tolvard_shell_testkit)
endif()
