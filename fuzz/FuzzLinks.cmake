# cmake -DBIN=folder -DPROGRAM=name -DNAMES=a,b,... -P FuzzLinks.cmake: makes BIN/fuzz_NAME a
# relative link to PROGRAM for each name, and removes every other fuzz_* there (the link or the
# program of a target since removed), which scripts/test.sh would otherwise run.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" names "${NAMES}")
file(GLOB present RELATIVE ${BIN} ${BIN}/fuzz_*)
foreach(entry ${present})
  string(REGEX REPLACE "^fuzz_" "" name ${entry})
  if(NOT name IN_LIST names)
    file(REMOVE ${BIN}/${entry})
  endif()
endforeach()
foreach(name ${names})
  set(link ${BIN}/fuzz_${name})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} target)
    if("${target}" STREQUAL "${PROGRAM}")
      continue()
    endif()
  endif()
  # A program of the build before the targets shared one, or a link elsewhere.
  file(REMOVE ${link})
  file(CREATE_LINK ${PROGRAM} ${link} SYMBOLIC)
endforeach()
