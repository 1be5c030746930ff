# Which library files the per-file compile check (tests/sources) compiles on its own, and with which
# header first: the one rule the header check (tests/headers) also reads, so that a header the
# source check already compiles alone is not compiled a second time there.

# quillane_compiled_alone(LIB OUT): the .cpp and .c files of LIB that the source check compiles
# alone. None in a build without batches, which compiles every file alone anyway, nor in the
# sanitizer build, which has no use for the check. A file kept out of the batches (flags of its own
# keep it out too) is compiled alone by the build itself; one that another file includes is not
# compiled at all.
function(quillane_compiled_alone lib out)
  set(alone_files)
  if(NOT QUILLANE_SANITIZE AND QUILLANE_UNITY)
    get_target_property(sources ${lib} SOURCES)
    foreach(source ${sources})
      get_filename_component(extension ${source} LAST_EXT)
      if(NOT extension MATCHES "^\\.(cpp|c)$")
        continue()
      endif()
      set(batched TRUE)
      foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_FLAGS COMPILE_DEFINITIONS
                       INCLUDE_DIRECTORIES)
        get_source_file_property(value ${source} TARGET_DIRECTORY ${lib} ${property})
        if(value)
          set(batched FALSE)
        endif()
      endforeach()
      if(batched)
        list(APPEND alone_files ${source})
      endif()
    endforeach()
  endif()
  set(${out} ${alone_files} PARENT_SCOPE)
endfunction()

# quillane_own_header(SOURCE OUT): the header beside SOURCE with its name (Foo.h for Foo.cpp), or
# nothing. The source check reads it first, on its own, and a second time: what the header check
# would have found in it, a missing include or a missing guard, fails there.
function(quillane_own_header source out)
  get_filename_component(dir ${source} DIRECTORY)
  get_filename_component(stem ${source} NAME_WLE)
  if(EXISTS ${dir}/${stem}.h)
    set(${out} ${dir}/${stem}.h PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
