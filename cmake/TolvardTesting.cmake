# tolvard_test(NAME LABEL <label> SOURCES ... LIBS ... [WRAPPER cmd...] [TIMEOUT s])
# One CTest test per test program, labelled with its subsystem so that
# `ctest -L <label>` runs one subsystem alone. A WRAPPER runs the program
# inside an environment (a private D-Bus session, Xvfb, ...).
function(tolvard_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;WRAPPER;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${T_WRAPPER} $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# tolvard_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program,
# built with the tree but not run by CTest.
function(tolvard_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
