# Run by cpack on the staged tree of a package before it makes the package
# (CPACK_PRE_BUILD_SCRIPTS). A Debian package wants its manual pages
# compressed, by `gzip -9n` so that the same pages give the same bytes, and a
# copyright file and a changelog in usr/share/doc/<package>/. `cmake
# --install` leaves the pages as they are.

function(compress file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endfunction()

function(finish_debian_package root)
  file(GLOB pages "${root}/share/man/man*/*.[1-9]")
  foreach(page IN LISTS pages)
    compress("${page}")
  endforeach()

  set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
  file(COPY "${CPACK_CHUNKMOVIE_COPYRIGHT}" DESTINATION "${doc}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # The package is its own source, so its changelog is one entry for this
  # version, dated when the package is made (at SOURCE_DATE_EPOCH where that is set).
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${doc}/changelog"
       "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * Version ${CPACK_PACKAGE_VERSION}.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
  file(CHMOD "${doc}/changelog" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  compress("${doc}/changelog")
endfunction()

# cpack reads this file to its end: a return() would not stop it.
if(CPACK_GENERATOR STREQUAL "DEB")
  finish_debian_package("${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
