# The short multi-thread stress run under ThreadSanitizer. It builds a tree of
# its own, so it is registered only for CI (CI set at configure time) and only
# in the plain build; elsewhere run scripts/tsan_stress.sh by hand. Its name
# puts it with the other heavy thread tests that CI runs apart.
if(DEFINED ENV{CI} AND NOT ZEMBA_SANITIZE AND NOT ZEMBA_CHECKS)
  add_test(NAME ThreadStressTsan
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tsan_stress.sh ${CMAKE_BINARY_DIR}/tsan)
  set_tests_properties(ThreadStressTsan PROPERTIES TIMEOUT 1800)
endif()
