# Installs the build tree with `cmake --install` into PREFIX and checks that the desktop learns
# of tape files from it: the MIME database made from the installed packages (as the system's
# trigger makes it) gives *.tap the type that the installed desktop entry names. Run by CTest:
#   cmake -DBUILD_DIR=... -DPREFIX=... -DUPDATE_MIME_DATABASE=... -P check-install.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR PREFIX UPDATE_MIME_DATABASE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-install: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check-install: cmake --install failed:\n${output}")
endif()

set(desktop ${PREFIX}/share/applications/vornel.desktop)
if(NOT EXISTS ${desktop} OR NOT EXISTS ${PREFIX}/share/mime/packages/vornel.xml)
  message(FATAL_ERROR "check-install: no desktop entry or no MIME package installed:\n${output}")
endif()
file(READ ${desktop} entry)
if(NOT entry MATCHES "\nMimeType=([^\n]+)")
  message(FATAL_ERROR "check-install: the desktop entry names no MIME type")
endif()
string(REGEX REPLACE ";$" "" types "${CMAKE_MATCH_1}")

# The database that update-mime-database makes from the installed packages; it refuses a package
# that does not parse.
execute_process(COMMAND ${UPDATE_MIME_DATABASE} -V ${PREFIX}/share/mime
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "[Ee]rror|[Ww]arning")
  message(FATAL_ERROR "check-install: update-mime-database:\n${output}")
endif()
file(STRINGS ${PREFIX}/share/mime/globs2 globs REGEX ":\\*\\.tap$")
if(NOT globs MATCHES ":application/x-vornel-tape:\\*\\.tap$")
  message(FATAL_ERROR "check-install: *.tap is not a Vornel tape in the MIME database: '${globs}'")
endif()
file(STRINGS ${PREFIX}/share/mime/types known_types)
foreach(type ${types})
  if(NOT type IN_LIST known_types)
    message(FATAL_ERROR "check-install: the desktop entry's MIME type ${type} is not installed")
  endif()
endforeach()
message(STATUS "check-install: *.tap is ${types}, opened with ${desktop}")
