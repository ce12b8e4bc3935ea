tolvard_benchmark(model_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_bench.cpp LIBS tolvard_mail)
