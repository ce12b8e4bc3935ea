# Concurrent commands through the headless host against the lab's Dovecot.
# Run it beside a throw-away keyring:
#   tests/lab/with-keyring.sh build/bench/core_bench
if(TARGET tolvard_core_lab)
  tolvard_benchmark(core_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp
    LIBS tolvard_core_lab)
endif()
