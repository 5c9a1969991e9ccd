# The short multi-thread stress run under ThreadSanitizer. It builds a tree of
# its own, so it is registered only for CI (CI set at configure time) and only
# in the plain build; elsewhere run scripts/tsan_stress.sh by hand.
if(DEFINED ENV{CI} AND NOT ZEMBA_SANITIZE AND NOT ZEMBA_CHECKS)
  add_test(NAME threads_tsan_stress
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tsan_stress.sh ${CMAKE_BINARY_DIR}/tsan)
  set_tests_properties(threads_tsan_stress PROPERTIES TIMEOUT 1800)
endif()
