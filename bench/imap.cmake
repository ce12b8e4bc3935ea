# fetch_folder_blocking of 100 messages of about 50 KB from the lab's
# Dovecot, against one raw FETCH of the same bytes on the same TLS stream.
tolvard_benchmark(imap_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imap_bench.cpp
  LIBS tolvard_server tolvard_lab)
