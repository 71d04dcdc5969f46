# Runs the program once and checks its exit status and, optionally, its output.
#   PROGRAM, ARGS (list), EXPECT_EXIT, EXPECT_OUTPUT (regular expression over stdout + stderr)
#   WORKDIR_WITH_DEFAULT: a folder made afresh with eModuleSave/default, passed as --workdir
#   SCREENSHOT: the screenshot hook's file; it must exist afterwards

set(args ${ARGS})
if(WORKDIR_WITH_DEFAULT)
  file(REMOVE_RECURSE "${WORKDIR_WITH_DEFAULT}")
  file(MAKE_DIRECTORY "${WORKDIR_WITH_DEFAULT}/eModuleSave/default")
  list(APPEND args --workdir "${WORKDIR_WITH_DEFAULT}")
endif()
if(SCREENSHOT)
  set(ENV{TESSALY_SCREENSHOT} "${SCREENSHOT}")
  set(ENV{TESSALY_SCREENSHOT_QUIT} 1)
endif()

execute_process(COMMAND "${PROGRAM}" ${args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)

string(STRIP "${out}" out)
string(STRIP "${err}" err)
if(NOT status STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_EXIT}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}'\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(SCREENSHOT AND NOT EXISTS "${SCREENSHOT}")
  message(FATAL_ERROR "no screenshot at ${SCREENSHOT}\nstderr:\n${err}")
endif()
if(WORKDIR_WITH_DEFAULT AND NOT IS_DIRECTORY "${WORKDIR_WITH_DEFAULT}/eModuleSave/a_online")
  message(FATAL_ERROR "start-up did not create eModuleSave/a_online")
endif()
