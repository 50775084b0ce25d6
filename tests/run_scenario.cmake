# Runs one scenario script through vornel-replay (with MODE, "--window" for the real window,
# when set) in a fresh, empty work folder (the script's
# paths are relative to it, so a script makes the files it reads) and compares its
# standard output (through EMULATOR when set, as Wine runs a Windows build), followed by a line
# "exit N", with the expected file.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(SCENARIO_DIR ${SCRIPT} DIRECTORY)
execute_process(
  COMMAND ${EMULATOR} ${REPLAY} ${MODE} ${SCRIPT}
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc)
string(APPEND out "exit ${rc}\n")
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  file(WRITE ${WORKDIR}/actual.out "${out}")
  execute_process(COMMAND diff -u ${EXPECTED} ${WORKDIR}/actual.out OUTPUT_VARIABLE d)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${d}\nstderr:\n${err}")
endif()
