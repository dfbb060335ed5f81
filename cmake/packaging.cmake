# `cpack -G DEB` in a build folder: a Debian package of what `cmake --install`
# installs (the tools in bin/, their manual pages in share/man/man1/, there
# compressed, and chunkmovie.h with its pkg-config and CMake files), with a
# copyright file and a changelog.
# Its dependencies are what the programs link, found by dpkg-shlibdeps. The
# window backend loads SDL2 only when a window opens, so SDL2 is recommended,
# not required: without it the tools play in the terminal or unseen.
set(CPACK_PACKAGE_NAME chunkmovie)
set(CPACK_PACKAGE_VENDOR "chunkmovie developers")
# The team, not a person, at the team's list.
set(CPACK_PACKAGE_CONTACT "chunkmovie developers <chunkmovie-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools to make, play, pack and split chunk movies (CMV)")
# The long description goes into the package line by line, as broken here:
# Debian wants its lines no longer than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Chunk movies are small animations whose frames are grids of chunks, each a\n"
  "brightness level from 0 to 15. frameforge builds a movie from PCX pictures,\n"
  "chunkplay plays it in a window or in the terminal, deltapress packs it into\n"
  "delta-coded PMV files and framesplit writes its frames as PCX pictures.\n"
  "chunkmovie.h, one file of C99, reads CMV and PMV files and draws frames\n"
  "as chunkplay does, for players of other programs (pkg-config chunkmovie).")
if(TARGET chunkmovie)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
    "\nchunkmovie makes a movie of any picture or video, tells what a file holds,\n"
    "writes a movie as a GIF, an animated PNG or a video, and turns PMV files\n"
    "back into a movie.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
# chunkmovie loads FFmpeg's libraries when it first decodes or encodes a
# picture, unseen by dpkg-shlibdeps, and needs them for that: required.
if(TARGET chunkmovie)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CHUNKMOVIE_FFMPEG_PACKAGES}")
endif()
# Compressed manual pages, a copyright file and a changelog, in the package only.
set(CPACK_CHUNKMOVIE_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/finish_package.cmake)
include(CPack)
