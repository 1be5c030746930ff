# Run with cmake -P: the unit tests' batching (cmake/TestBatches.cmake) over a made-up program's
# listing. Every test listed runs in exactly one batch, none holds more than the rule's count, and
# a suite kept alone shares its batches with no other suite.
# -DROOT=<project> -DDIR=<scratch folder>
include(${ROOT}/cmake/TestBatches.cmake)

# What the batching registers, kept instead of registered: add_test and set_tests_properties are
# CTest's, not the script mode's.
function(add_test name)
  set_property(GLOBAL APPEND PROPERTY made_up_filters "${ARGV3}")
endfunction()
function(set_tests_properties)
endfunction()

# A listing as GoogleTest prints it: suites of 1, 3, 14, 2 and 5 tests, a parameterised suite whose
# tests carry their parameter after "  # ", and a disabled test.
set(listing "Small.\n  One\nThree.\n  A\n  B\n  C\n")
string(APPEND listing "Alone.\n")
foreach(i RANGE 1 14)
  string(APPEND listing "  T${i}\n")
endforeach()
string(APPEND listing "Two.\n  X\n  DISABLED_Y\n  Z\nWith/Param.\n")
foreach(i RANGE 0 4)
  string(APPEND listing "  Runs/${i}  # GetParam() = ${i}\n")
endforeach()
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${DIR}/listing.txt "${listing}")
file(WRITE ${DIR}/program "cat '${DIR}/listing.txt'\n")
quillane_add_test_batches(made_up ${DIR}/program /bin/sh "*" ${DIR} "A=1" names "Alone;Nowhere")

set(expected Small.One Three.A Three.B Three.C)
foreach(i RANGE 1 14)
  list(APPEND expected Alone.T${i})
endforeach()
list(APPEND expected Two.X Two.Z)
foreach(i RANGE 0 4)
  list(APPEND expected With/Param.Runs/${i})
endforeach()

get_property(filters GLOBAL PROPERTY made_up_filters)
set(seen)
foreach(filter IN LISTS filters)
  string(REGEX REPLACE "^--gtest_filter=" "" filter "${filter}")
  string(REPLACE ":" ";" tests "${filter}")
  list(LENGTH tests count)
  if(count GREATER QUILLANE_TESTS_PER_BATCH)
    message(FATAL_ERROR "a batch holds ${count} tests: ${filter}")
  endif()
  if(filter MATCHES "Alone\\." AND NOT filter MATCHES "^Alone\\.[^:]+(:Alone\\.[^:]+)*$")
    message(FATAL_ERROR "a batch shares the suite kept alone: ${filter}")
  endif()
  list(APPEND seen ${tests})
endforeach()
if(NOT seen STREQUAL expected)
  message(FATAL_ERROR "the batches run\n  ${seen}\nnot each listed test once, in order:\n  ${expected}")
endif()
# Twelve to a batch, across suites, but for the one kept alone.
set(expected "Small.* + Three.*;Alone.* (1 of 2);Alone.* (2 of 2);Two.* + With/Param.*")
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "the batches are named\n  ${names}\nnot\n  ${expected}")
endif()
