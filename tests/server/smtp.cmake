# SMTP client tests.
tolvard_test(smtp_reply_test LABEL smtp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smtp_reply_test.cpp
  LIBS tolvard_server)

# The reply parser under libFuzzer. The project compiles with g++, so the
# fuzzer is built by clang directly from the parser's one source file.
find_program(CLANGXX clang++)
if(CLANGXX)
  set(fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/smtp_reply_fuzzer)
  set(fuzz_src ${CMAKE_CURRENT_LIST_DIR}/smtp_reply_fuzz.cpp ${PROJECT_SOURCE_DIR}/src/server/smtp/smtp_reply.cpp)
  add_custom_command(OUTPUT ${fuzz_bin}
    COMMAND ${CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${PROJECT_SOURCE_DIR}/src/server ${fuzz_src} -o ${fuzz_bin}
    DEPENDS ${fuzz_src} ${PROJECT_SOURCE_DIR}/src/server/smtp/smtp_reply.hpp
    COMMENT "Building the SMTP reply fuzzer")
  add_custom_target(smtp_reply_fuzzer_build ALL DEPENDS ${fuzz_bin})
  set(fuzz_seeds)
  file(GLOB seed_files ${CMAKE_CURRENT_LIST_DIR}/smtp_reply_seeds/*)
  list(JOIN seed_files "," fuzz_seeds)
  add_test(NAME smtp_reply_fuzz
    COMMAND ${fuzz_bin} -runs=150000 -max_len=4096 -seed_inputs=${fuzz_seeds})
  set_tests_properties(smtp_reply_fuzz PROPERTIES LABELS smtp TIMEOUT 300)
endif()

tolvard_test(smtp_client_test LABEL smtp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smtp_client_test.cpp
  LIBS tolvard_server tolvard_lab)

tolvard_test(smtp_script_test LABEL smtp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smtp_script_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scripted_smtp_server.cpp
  LIBS tolvard_server tolvard_lab)

tolvard_test(smtp_send_test LABEL smtp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smtp_send_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scripted_smtp_server.cpp
  LIBS tolvard_server tolvard_lab)
