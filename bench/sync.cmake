# An unchanged folder's sync against the lab's Dovecot, bytes counted
# through a loopback relay, beside a raw session that fetches only FLAGS.
tolvard_benchmark(sync_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync_bench.cpp
  LIBS tolvard_server tolvard_store tolvard_lab)
