# Builds the Debian package as the README's section "The Debian package" says, with its own
# commands run in OUTPUT_DIR (where build/ holds this build tree's CPack set-up), and checks what
# their comments promise: the package where and about as large as they say, lintian with no error
# and no warning (also with --fail-on error,warning). Then what the package ships: the MIME type of
# tape files, the copyright file, and a manual page, AppStream description and changelog that
# tell of Undo, Redo, Copy and Paste. Last, a second packing gives the same bytes, every time
# stamp in the package at SOURCE_DATE_EPOCH. Run by CTest:
#   cmake -DCPACK_CONFIG=... -DOUTPUT_DIR=... -DLINTIAN=... -DSOURCE_DIR=... -P check-package.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var CPACK_CONFIG OUTPUT_DIR LINTIAN SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-package: ${var} is not set")
  endif()
endforeach()

# The README's commands: the first sh block of its section.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "## The Debian package\n" at)
if(at LESS 0)
  message(FATAL_ERROR "check-package: the README has no section \"The Debian package\"")
endif()
string(SUBSTRING "${readme}" ${at} -1 section)
if(NOT section MATCHES "```sh\n([^`]*)```")
  message(FATAL_ERROR "check-package: the README's section \"The Debian package\" has no sh block")
endif()
string(REGEX REPLACE "\n$" "" block "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" lines "${block}")

file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR}/build)
file(COPY ${CPACK_CONFIG} DESTINATION ${OUTPUT_DIR}/build)
set(package "")
set(ran_lintian FALSE)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^#]*[^# ]) +# (.*)$")
    message(FATAL_ERROR "check-package: the README's line \"${line}\" has no comment saying what it does")
  endif()
  set(command "${CMAKE_MATCH_1}")
  set(promise "${CMAKE_MATCH_2}")
  message(STATUS "check-package: $ ${command}")
  execute_process(COMMAND sh -c "${command}" WORKING_DIRECTORY ${OUTPUT_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "check-package: \"${command}\" failed:\n${output}")
  endif()
  if(command MATCHES "^cpack ")
    # "build/NAME.deb, about N KB"
    if(NOT promise MATCHES "^([^ ,]+\\.deb), about ([0-9]+) KB$")
      message(FATAL_ERROR "check-package: the comment \"${promise}\" names no package and size")
    endif()
    set(package ${OUTPUT_DIR}/${CMAKE_MATCH_1})
    set(about ${CMAKE_MATCH_2})
    if(NOT EXISTS ${package})
      file(GLOB_RECURSE made RELATIVE ${OUTPUT_DIR} ${OUTPUT_DIR}/*.deb)
      message(FATAL_ERROR "check-package: \"${command}\" made no ${CMAKE_MATCH_1} but: ${made}\n${output}")
    endif()
    file(SIZE ${package} size)
    math(EXPR kb "(${size} + 500) / 1000")
    math(EXPR low "${about} * 3 / 4")
    math(EXPR high "${about} * 5 / 4")
    # A program built with the sanitizers is several times the one that ships: its package
    # is checked in everything but its size.
    if(SANITIZED)
      message(STATUS "check-package: the sanitizers' build: ${kb} KB, not held to the README's ${about} KB")
    elseif(kb LESS low OR kb GREATER high)
      message(FATAL_ERROR "check-package: the package is ${kb} KB, not about ${about} KB")
    endif()
    message(STATUS "check-package: ${package}: ${size} bytes (README: about ${about} KB)")
  elseif(command MATCHES "^lintian ")
    if(NOT promise STREQUAL "no error, no warning")
      message(FATAL_ERROR "check-package: the comment \"${promise}\" is not \"no error, no warning\"")
    endif()
    if(output MATCHES "(^|\n)[EW]: ")
      message(FATAL_ERROR "check-package: lintian reports errors or warnings:\n${output}")
    endif()
    set(ran_lintian TRUE)
  endif()
endforeach()
if(package STREQUAL "" OR NOT ran_lintian)
  message(FATAL_ERROR "check-package: the README's block neither builds the package nor runs lintian")
endif()

execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info ${package}
  RESULT_VARIABLE lintian_result)
if(NOT lintian_result EQUAL 0)
  message(FATAL_ERROR "check-package: lintian reports errors or warnings (above)")
endif()

# What the package ships.
set(root ${OUTPUT_DIR}/contents)
execute_process(COMMAND dpkg-deb -x ${package} ${root} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check-package: dpkg-deb cannot unpack ${package}")
endif()
foreach(path usr/bin/vornel usr/share/applications/vornel.desktop usr/share/mime/packages/vornel.xml
    usr/share/doc/vornel/copyright usr/share/man/man1/vornel.1.gz usr/share/doc/vornel/changelog.gz
    usr/share/metainfo/io.github.vornel.Vornel.metainfo.xml)
  if(NOT EXISTS ${root}/${path})
    message(FATAL_ERROR "check-package: the package has no /${path}")
  endif()
endforeach()
foreach(text man1/vornel.1.gz changelog.gz metainfo)
  if(text STREQUAL "metainfo")
    file(READ ${root}/usr/share/metainfo/io.github.vornel.Vornel.metainfo.xml words)
  else()
    file(GLOB_RECURSE gz ${root}/usr/share/*/${text})
    execute_process(COMMAND gzip -dc ${gz} OUTPUT_VARIABLE words)
  endif()
  foreach(command Undo Redo Copy Paste)
    if(NOT words MATCHES "${command}")
      message(FATAL_ERROR "check-package: the shipped ${text} does not tell of ${command}")
    endif()
  endforeach()
endforeach()

# The same build tree packed again gives the same bytes, with every time stamp (the members of
# the package and the files in them) at SOURCE_DATE_EPOCH.
execute_process(COMMAND ${SOURCE_DIR}/scripts/source-date-epoch
  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND cpack --config ${CPACK_CONFIG} -B ${OUTPUT_DIR}/again
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
get_filename_component(name ${package} NAME)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUTPUT_DIR}/again/${name})
  message(FATAL_ERROR "check-package: the second packing failed:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${package} ${OUTPUT_DIR}/again/${name}
  RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "check-package: a second packing of the same build gives other bytes")
endif()
# stamped(FORMAT COMMAND): every line that COMMAND lists holds SOURCE_DATE_EPOCH in date's FORMAT.
function(stamped format command)
  execute_process(COMMAND date -u -d @${epoch} "${format}" OUTPUT_VARIABLE when
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND sh -c "${command}" OUTPUT_VARIABLE listing)
  string(REPLACE "\n" ";" listing "${listing}")
  foreach(line IN LISTS listing)
    if(NOT line STREQUAL "" AND NOT line MATCHES " ${when} ")
      message(FATAL_ERROR "check-package: not stamped ${when} (SOURCE_DATE_EPOCH): ${line}")
    endif()
  endforeach()
  set(when ${when} PARENT_SCOPE)
endfunction()
stamped("+%b %e %H:%M %Y" "TZ=UTC ar tv '${package}'")
stamped("+%Y-%m-%d %H:%M:%S" "for part in --fsys-tarfile --ctrl-tarfile; do dpkg-deb $part '${package}' | tar -tv --numeric-owner --full-time --utc; done")
message(STATUS "check-package: packed twice the same, every file stamped ${when}")
