# Shared helpers for the project's targets: one library per folder, tests with CTest labels,
# and libFuzzer targets.

set(TARNWELL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)

if(TARNWELL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TARNWELL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(tarnwell_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TARNWELL_WARNINGS}>)
  if(TARNWELL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tarnwell_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
function(tarnwell_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  tarnwell_warnings(${name})
endfunction()

# tarnwell_test(<name> LABEL unit|integration|e2e SOURCES ... [DEPS ...] [ENV ...])
# Builds a GoogleTest binary and registers it as one CTest test carrying the label.
function(tarnwell_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  tarnwell_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
                       ENVIRONMENT "TARNWELL_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARNWELL_BINARY_DIR=${PROJECT_BINARY_DIR};${ARG_ENV}")
endfunction()

# tarnwell_fuzz(<name> SOURCES ... DEPS ... [CORPUS dir] [ARGS libFuzzer flags...])
# A libFuzzer target, built only with TARNWELL_FUZZ; CTest runs it briefly under the label "fuzz".
function(tarnwell_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS;ARGS" ${ARGN})
  if(NOT TARNWELL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # libFuzzer writes new inputs into its first corpus folder: keep that one in the build tree and
  # read the checked-in seeds, when there are any, from the second.
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  file(MAKE_DIRECTORY ${work_corpus})
  set(corpus_args ${work_corpus})
  if(ARG_CORPUS)
    list(APPEND corpus_args ${ARG_CORPUS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=20 -rss_limit_mb=2048 ${ARG_ARGS}
                                    ${corpus_args})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

# tarnwell_embed_text(<out_var> <symbol> <input file>)
# Turns a file into a C++ source defining `extern const std::string_view <symbol>`.
function(tarnwell_embed_text out_var symbol input)
  set(output ${PROJECT_BINARY_DIR}/generated/embedded/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/embed_file.py --text ${symbol} ${input} ${output}
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/scripts/embed_file.py
    COMMENT "Embedding ${input}")
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
