# Runs the layer check over a planted tree and passes only when the check fails and lists exactly
# the expected offences: none missed, none invented on the tree's clean files and lines.
#   cmake -DCHECK=cmake/CheckLayers.cmake -DSOURCE_DIR=<tree> -DEXPECTED=<file> -P ExpectOffences.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${SOURCE_DIR} -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with planted offences:\n${output}")
endif()

# One offence a line: "path:line: ..."; the check's closing error is not one.
string(REGEX MATCHALL "[^\n]+:[0-9]+: [^\n]+ may not include [^\n]+" listed "${output}")
file(STRINGS "${EXPECTED}" expected)

set(missed ${expected})
list(REMOVE_ITEM missed ${listed})
set(invented ${listed})
list(REMOVE_ITEM invented ${expected})
if(missed OR invented)
  list(JOIN missed "\n  " missed)
  list(JOIN invented "\n  " invented)
  message(FATAL_ERROR "missed:\n  ${missed}\ninvented:\n  ${invented}\nfull output:\n${output}")
endif()
list(LENGTH listed count)
message(STATUS "layer check failed as it should, naming the ${count} planted offences")
