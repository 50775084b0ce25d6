# Builds the Debian package with CPack into OUTPUT_DIR and runs lintian on it; fails when the
# package cannot be built or lintian reports an error or a warning. Run by CTest:
#   cmake -DCPACK_CONFIG=... -DOUTPUT_DIR=... -DLINTIAN=... -P check-package.cmake
foreach(var CPACK_CONFIG OUTPUT_DIR LINTIAN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-package: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUTPUT_DIR})
execute_process(COMMAND cpack --config ${CPACK_CONFIG} -B ${OUTPUT_DIR}
  RESULT_VARIABLE cpack_result OUTPUT_VARIABLE cpack_output ERROR_VARIABLE cpack_output)
file(GLOB packages ${OUTPUT_DIR}/*.deb)
list(LENGTH packages count)
if(NOT cpack_result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "check-package: cpack did not build one package:\n${cpack_output}")
endif()

file(SIZE ${packages} size)
message(STATUS "check-package: ${packages} (${size} bytes)")
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info ${packages}
  RESULT_VARIABLE lintian_result)
if(NOT lintian_result EQUAL 0)
  message(FATAL_ERROR "check-package: lintian reports errors or warnings (above)")
endif()
