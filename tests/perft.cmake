# Perft runs of the move generator on fixtures with independently known counts.
set(_perft_data ${CMAKE_CURRENT_SOURCE_DIR}/data)
add_test(NAME perft_standard COMMAND perft ${_perft_data}/perft-standard.epd)
add_test(NAME perft_random COMMAND perft ${_perft_data}/perft-random.epd)
# Checking mode: every node's lists and check tests against making the move.
add_test(NAME perft_check_standard COMMAND perft --check --depth 3 ${_perft_data}/perft-standard.epd)
add_test(NAME perft_check_random COMMAND perft --check --depth 3 ${_perft_data}/perft-random.epd)
set_tests_properties(perft_standard perft_random perft_check_standard perft_check_random
                     PROPERTIES TIMEOUT 300)
