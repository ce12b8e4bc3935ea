tolvard_benchmark(store_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp
  LIBS tolvard_store tolvard_lab)
target_include_directories(store_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/store)
