# The bench signature: the total nodes of the 35 bench positions searched to a
# fixed depth on one thread with an emptied table. It moves only on purpose:
# a change that moves it records the new total here, and its commit message
# says why the search now visits other nodes. The earlier revision searches
# with other rules and has a signature of its own, not recorded here.
set(ZEMBA_SIGNATURE_DEPTH 8)
set(ZEMBA_SIGNATURE_NODES 3277954)
if(NOT ZEMBA_DELIVERABLE STREQUAL "linux32")
  add_test(NAME bench_signature
           COMMAND signature --depth ${ZEMBA_SIGNATURE_DEPTH} --expect ${ZEMBA_SIGNATURE_NODES})
  set_tests_properties(bench_signature PROPERTIES TIMEOUT 600)
endif()
