# The bench signature: the total nodes of the 35 bench positions searched to a
# fixed depth on one thread with an emptied table. It moves only on purpose:
# a change that moves it records the new total here, and its commit message
# says why the search now visits other nodes. The earlier revision (the
# linux32 program) searches with other rules and keys and has a signature of
# its own.
set(ZEMBA_SIGNATURE_DEPTH 8)
if(ZEMBA_DELIVERABLE STREQUAL "linux32")
  set(ZEMBA_SIGNATURE_NODES 3968009)
else()
  set(ZEMBA_SIGNATURE_NODES 3277954)
endif()
add_test(NAME bench_signature
         COMMAND signature --depth ${ZEMBA_SIGNATURE_DEPTH} --expect ${ZEMBA_SIGNATURE_NODES})
set_tests_properties(bench_signature PROPERTIES TIMEOUT 600)
