# Conversion speed on the generated corpus with large attachments (against
# GMime's bare parse) and on one large message.
tolvard_benchmark(mime_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mime_bench.cpp LIBS tolvard_mail)
target_compile_definitions(mime_bench PRIVATE
  MIME_CORPUS_GENERATOR="${PROJECT_SOURCE_DIR}/tests/mail/corpus/generate_corpus.py"
  MIME_CORPUS_DIR="${CMAKE_CURRENT_BINARY_DIR}/mime_corpus_large")
