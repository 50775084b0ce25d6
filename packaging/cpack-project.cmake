# Read by cpack before it packs: the package's time stamps (its members' and every file's in it)
# are SOURCE_DATE_EPOCH, by default the time of the last commit, so that two builds of the same
# commit give the same package.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND ${CPACK_VORNEL_SOURCE_DIR}/scripts/source-date-epoch
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "cpack: no time for the package's time stamps (scripts/source-date-epoch)")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
