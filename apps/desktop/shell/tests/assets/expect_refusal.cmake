# Runs COMMAND (a list) and passes only when it ends with a non-zero exit status and says on
# standard error what matches EXPECTED: the way a build tool refuses its input.
#   cmake -DCOMMAND="program;arg;..." -DEXPECTED=regex -P expect_refusal.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status ERROR_VARIABLE said)
# A program that could not run or ended by a signal has a text here instead of a number.
if(NOT status MATCHES "^[0-9]+$" OR status EQUAL 0)
  message(FATAL_ERROR "expected a non-zero exit status, got `${status}`; it said: ${said}")
endif()
if(NOT said MATCHES "${EXPECTED}")
  message(FATAL_ERROR "expected a refusal matching `${EXPECTED}`, got: ${said}")
endif()
