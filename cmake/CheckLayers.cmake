# Checks that every folder of the tree includes only what its layer may see.
#   cmake -DSOURCE_DIR=<root of a tree> -P cmake/CheckLayers.cmake
# Reads the quoted includes ("folder/File.h") of every .h and .cpp under the folders below; an
# include whose first part is not a folder of the project (<Qt...>, "gtest/...", a local name) is
# not a layer edge. Lists every offence as "path:line: folder may not include header" and fails;
# prints one line when there is none. tests/, bench/ and fuzz/ are not checked.
cmake_minimum_required(VERSION 3.25)

# What each folder may include, lowest layer first. The system's layers are platform, core, net,
# feed, session, ui; app sits on everything, the simulator too, which it embeds for its demo mode.
# resources hold the program's icons and no code: nothing includes them, and a header or source
# put there may include nothing of ours. The simulator stands alone: it shares no code with the
# client.
set(may_include_platform  platform)
set(may_include_core      core platform)
set(may_include_net       net core platform)
set(may_include_feed      feed net core platform)
set(may_include_session   session feed net core platform)
set(may_include_ui        ui session feed net core platform)
set(may_include_resources "")
set(may_include_app       app ui session feed net core platform sim)
set(may_include_sim       sim)

# The main loop and the services behind the platform interface stay out of sight of everything
# outside platform/: the build picks a back-end by what it links. Inside platform/:
#   platform/*.h             other interface headers, no back-end interface (*Backend.h)
#   platform/*.cpp           the interface headers and the back-end interface headers
#   platform/*Backend.h      the same as the .cpp files: they are the back-end interface
#   platform/<back-end>/...  any platform/*.h and their own back-end's headers, no other back-end's
set(back_ends qt null posix)

set(checked_folders platform core net feed session ui resources app sim)
# Folders an include can name; anything else is not one of ours.
set(project_folders ${checked_folders} tests bench fuzz)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
list(JOIN back_ends "|" back_end_names)

# Sets ${who} to what is refused ("feed", "platform/qt", ...) when file may not include header,
# to nothing when it may.
function(refusal file header who)
  set(${who} "" PARENT_SCOPE)
  string(FIND "${header}" "/" slash)
  if(slash EQUAL -1)
    return()
  endif()
  string(SUBSTRING "${header}" 0 ${slash} to)
  if(NOT to IN_LIST project_folders)
    return()
  endif()
  string(REGEX MATCH "^[^/]+" from "${file}")

  if(from STREQUAL "platform")
    if(file MATCHES "^platform/(${back_end_names})/")
      set(back_end "${CMAKE_MATCH_1}")
      if(NOT header MATCHES "^platform/[^/]+$" AND NOT header MATCHES "^platform/${back_end}/")
        set(${who} "platform/${back_end}" PARENT_SCOPE)
      endif()
    elseif(NOT header MATCHES "^platform/[^/]+\\.h$")
      set(${who} "platform" PARENT_SCOPE)
    elseif(header MATCHES "Backend\\.h$" AND file MATCHES "\\.h$" AND NOT file MATCHES "Backend\\.h$")
      set(${who} "a platform interface header" PARENT_SCOPE)
    endif()
    return()
  endif()

  if(header MATCHES "^platform/(${back_end_names})/" OR header MATCHES "^platform/[^/]+Backend\\.h$")
    set(${who} "${from}" PARENT_SCOPE)
  elseif(NOT to IN_LIST may_include_${from})
    set(${who} "${from}" PARENT_SCOPE)
  endif()
endfunction()

set(files "")
foreach(folder IN LISTS checked_folders)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
                                                  "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()
list(SORT files)

# An include at the start of a line, after optional blanks; a leading newline lets the first line
# match the same way.
set(include_line "\n[ \t]*#[ \t]*include[ \t]*\"([^\"\n]*)\"")
set(offences 0)
foreach(file IN LISTS files)
  file(READ "${SOURCE_DIR}/${file}" rest)
  string(PREPEND rest "\n")
  set(line 0)
  while(1)
    string(REGEX MATCH "${include_line}" found "${rest}")
    if(NOT found)
      break()
    endif()
    set(header "${CMAKE_MATCH_1}")
    string(FIND "${rest}" "${found}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX REPLACE "[^\n]+" "" before "${before}")
    string(LENGTH "${before}" newlines)
    math(EXPR line "${line} + ${newlines} + 1")
    string(LENGTH "${found}" length)
    math(EXPR next "${at} + ${length}")
    string(SUBSTRING "${rest}" ${next} -1 rest)

    refusal("${file}" "${header}" who)
    if(who)
      message(NOTICE "${file}:${line}: ${who} may not include ${header}")
      math(EXPR offences "${offences} + 1")
    endif()
  endwhile()
endforeach()

list(LENGTH files checked)
if(offences GREATER 0)
  message(FATAL_ERROR "layers: ${offences} include(s) out of their layer in ${checked} files")
endif()
message(STATUS "layers: ${checked} files, every include within its layer")
