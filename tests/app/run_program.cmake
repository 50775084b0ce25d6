# Runs the program as a user starts it from a shell and checks how it ends:
#   cmake -DPROGRAM=... "-DARGS=a|b" -DEXIT=N|running [-DSTDOUT=regex] [-DSTDERR=regex]
#         [-DNO_DISPLAY=1] -P run_program.cmake
# EXIT "running" means the program must still be running (its window open) after 5 seconds; it
# is then stopped. NO_DISPLAY starts it with no display named in the environment.
foreach(var PROGRAM EXIT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_program: ${var} is not set")
  endif()
endforeach()

set(env)
if(NO_DISPLAY)
  # env runs the program in its own place, so that a timeout stops the program itself.
  set(env env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
set(timeout 60)
if(EXIT STREQUAL "running")
  set(timeout 5)
endif()
execute_process(COMMAND ${env} ${PROGRAM} ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${timeout})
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
