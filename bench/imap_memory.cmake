# Peak memory of fetch_folder_blocking: one 100 MiB message from the lab's
# Dovecot, and scripted servers that never end a FETCH.
tolvard_benchmark(imap_memory_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imap_memory_bench.cpp
  LIBS tolvard_server tolvard_lab)
