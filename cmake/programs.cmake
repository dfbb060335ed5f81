# The five programs: `programs` builds them all without the tests
# (`cmake --workflow --preset build`), and `cmake --install` installs each one
# this build made, with its manual page. A build may have made only some: the
# demo builds just what it plays, and chunkmovie needs FFmpeg's libraries.
# Those not made are left out with a note, not an error.
set(programs frameforge chunkplay deltapress framesplit chunkmovie)

add_custom_target(programs)
foreach(program IN LISTS programs)
  if(NOT TARGET ${program})
    install(CODE "message(STATUS \"Left out: ${program}, which this build cannot make (see the configure notes)\")")
    continue()
  endif()
  add_dependencies(programs ${program})
  install(TARGETS ${program} OPTIONAL)
  install(CODE "
    if(EXISTS \"$<TARGET_FILE:${program}>\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
           FILES \"${PROJECT_SOURCE_DIR}/man/${program}.1\")
    else()
      message(STATUS \"Left out: ${program}, not built yet (cmake --workflow --preset build builds every program)\")
    endif()")
endforeach()
