# Read by CTest, not by the build: the unit tests run several to a process. A process of the
# game's programs spends a tenth of a second loading its shared libraries, an instrumented one
# most of a second on its start and on the leak check at its end: more than most unit tests take.
# Roads and window tests keep a process each.
include_guard(GLOBAL)

# At most this many tests share a process, in the program's order, a batch taking up where the one
# before it ended, across suites: most suites hold one to three tests, and a batch of one suite
# each would start twice as many processes. A batch stays well inside one test's budget and
# ceiling, and a failure still names a handful of tests.
set(QUILLANE_TESTS_PER_BATCH 12)
# Batches written by an older rule than this file's are written again.
set(QUILLANE_TEST_BATCHES_RULE "${CMAKE_CURRENT_LIST_FILE}")

# quillane_add_test_batches(TARGET PROGRAM WATCHDOG FILTER DIR ENVIRONMENT LIST ALONE [PROPERTIES...]):
# the tests of PROGRAM that FILTER (GoogleTest's) selects, registered in batches, each with
# ENVIRONMENT and the PROPERTIES given, a suite of the list ALONE in batches of its own; LIST names
# the variable that gets the batches' names. The program is listed again only when it (or this
# file) is newer than the batches written from its last listing with that filter.
function(quillane_add_test_batches target program watchdog filter dir environment list alone)
  if(NOT EXISTS "${program}")
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)  # CTest reports it as not run
    return()
  endif()
  # Named after the filter and the suites kept alone too: either changed without a rebuild (a road
  # marked for this build) is listed anew.
  string(MD5 key "${filter}|${alone}")
  set(batches "${dir}/${target}_${key}_batches.cmake")
  if(NOT EXISTS "${batches}" OR "${program}" IS_NEWER_THAN "${batches}"
     OR "${QUILLANE_TEST_BATCHES_RULE}" IS_NEWER_THAN "${batches}")
    execute_process(COMMAND "${watchdog}" "${program}" --gtest_list_tests "--gtest_filter=${filter}"
                    WORKING_DIRECTORY "${dir}" OUTPUT_VARIABLE listing RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
      # The listing's failure shows as a failed test with the program's own words.
      add_test(${target}_NOT_LISTED "${watchdog}" "${program}" --gtest_list_tests)
      return()
    endif()
    # A parameter's description follows "  # " and may hold any character: dropped first.
    string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
        set(suite ${CMAKE_MATCH_1})
        if(NOT suite MATCHES "^DISABLED_")
          list(APPEND suites ${suite})
          set(tests_${suite})
        endif()
      elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$")
        # (Each MATCHES sets the match variables again: the name is kept first.)
        set(test ${CMAKE_MATCH_1})
        if(suite AND NOT suite MATCHES "^DISABLED_" AND NOT test MATCHES "^DISABLED_")
          list(APPEND tests_${suite} ${suite}.${test})
        endif()
      endif()
    endforeach()
    # Each test's batch in order; a suite records the batches it spans, which name its part. A batch
    # counted full (filled at QUILLANE_TESTS_PER_BATCH) is left for a new one at the next test: a
    # suite kept alone fills the one in hand before its first test (unless it is still empty) and
    # its own after its last.
    set(batch 0)
    set(filled 0)
    set(batch_0_suites)
    set(batch_0_tests)
    foreach(suite IN LISTS suites)
      set(spans_${suite})
      set(last -1)
      list(FIND alone ${suite} own)
      if(NOT own EQUAL -1 AND filled GREATER 0)
        set(filled ${QUILLANE_TESTS_PER_BATCH})
      endif()
      foreach(test IN LISTS tests_${suite})
        if(filled EQUAL QUILLANE_TESTS_PER_BATCH)
          math(EXPR batch "${batch} + 1")
          set(filled 0)
          set(batch_${batch}_suites)
          set(batch_${batch}_tests)
        endif()
        math(EXPR filled "${filled} + 1")
        list(APPEND batch_${batch}_tests ${test})
        if(NOT last EQUAL batch)
          set(last ${batch})
          list(APPEND spans_${suite} ${batch})
          list(APPEND batch_${batch}_suites ${suite})
        endif()
      endforeach()
      if(NOT own EQUAL -1)
        set(filled ${QUILLANE_TESTS_PER_BATCH})
      endif()
    endforeach()
    # A batch is named after its suites, "Suite.*" for one it holds whole, "Suite.* (2 of 4)" for
    # the second of four parts of one it shares with other batches, joined by " + ".
    set(content "set(names)\n")
    if(filled GREATER 0)
      foreach(index RANGE ${batch})
        set(pieces)
        foreach(suite IN LISTS batch_${index}_suites)
          list(LENGTH spans_${suite} parts)
          if(parts EQUAL 1)
            list(APPEND pieces "${suite}.*")
          else()
            list(FIND spans_${suite} ${index} part)
            math(EXPR part "${part} + 1")
            list(APPEND pieces "${suite}.* (${part} of ${parts})")
          endif()
        endforeach()
        list(JOIN pieces " + " name)
        list(JOIN batch_${index}_tests ":" filter)
        string(APPEND content
          "add_test([==[${name}]==] \"${watchdog}\" \"${program}\" [==[--gtest_filter=${filter}]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${dir}\")\n"
          "list(APPEND names [==[${name}]==])\n")
      endforeach()
    endif()
    file(WRITE "${batches}" "${content}")
  endif()
  include("${batches}")
  foreach(name IN LISTS names)
    # The watchdog names a batch in its report as CTest does.
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${environment};QUILLANE_TEST_NAME=${name}" ${ARGN})
  endforeach()
  set(${list} ${names} PARENT_SCOPE)
endfunction()
