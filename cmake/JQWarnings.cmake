# Every target of the tree, tests and benchmarks as much as production code,
# builds with warnings as errors, so a new warning fails the build where it
# is written instead of piling up: a warning in a test hides a fault in the
# test as readily as one in the code. Sanitizer and fuzz builds only run
# tests: instrumentation makes the compiler warn about code it has
# rewritten, and the fuzz build's clang knows other warnings than g++, so
# they keep warnings as warnings.
function(jq_warnings_as_errors)
  if(JQ_SANITIZE OR JQ_BUILD_FUZZ)
    return()
  endif()
  jq_compiled_targets(targets)
  foreach(t IN LISTS targets)
    target_compile_options(${t} PRIVATE -Werror)
  endforeach()
endfunction()
