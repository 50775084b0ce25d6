# Runs the program as a user starts it from a shell and checks how it ends:
#   cmake -DPROGRAM=... "-DARGS=a;b" -DEXIT=N|running [-DSTDOUT=regex] [-DSTDERR=regex]
#         [-DNO_DISPLAY=1] [-DFIFO=path] -P run_program.cmake
# EXIT "running" means the program must still be running (its window open) after 5 seconds; it
# is then stopped. NO_DISPLAY starts it with no display named in the environment. FIFO makes a
# named pipe at that path first, with no writer.
foreach(var PROGRAM EXIT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_program: ${var} is not set")
  endif()
endforeach()

set(env)
if(NO_DISPLAY)
  set(env ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
endif()
if(DEFINED FIFO)
  file(REMOVE ${FIFO})
  get_filename_component(dir ${FIFO} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND mkfifo ${FIFO} RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "run_program: cannot make the FIFO ${FIFO}")
  endif()
endif()

set(timeout 60)
if(EXIT STREQUAL "running")
  set(timeout 5)
endif()
execute_process(COMMAND ${env} ${PROGRAM} ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${timeout})
if(DEFINED FIFO)
  file(REMOVE ${FIFO})
endif()
message(STATUS "exit: ${result}\nstdout:\n${out}\nstderr:\n${err}")

if(EXIT STREQUAL "running")
  if(NOT result MATCHES "timeout")
    message(FATAL_ERROR "run_program: the program ended (${result}) instead of showing its window")
  endif()
elseif(NOT result STREQUAL EXIT)
  message(FATAL_ERROR "run_program: exit status ${result}, expected ${EXIT}")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "run_program: the output does not match '${STDOUT}'")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "run_program: the error output does not match '${STDERR}'")
endif()
