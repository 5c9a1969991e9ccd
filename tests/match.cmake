# A very short game pair between two single-thread engines, refereed by the match tool
# (the margin absorbs scheduling delays while the rest of the suite runs).
add_test(NAME match_short
         COMMAND match --e1 $<TARGET_FILE:zemba> --e2 $<TARGET_FILE:zemba> --n1 first --n2 second
                 --o1 OwnBook=false --o2 OwnBook=false --o1 "Max CPUs=1" --o2 "Max CPUs=1"
                 --games 2 --tc 1+0.02 --max-plies 160 --margin 50)
set_tests_properties(match_short PROPERTIES TIMEOUT 60)
