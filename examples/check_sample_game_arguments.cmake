# Runs the sample game on command lines it must refuse: each time it names
# the argument it did not take and why, shows its usage, ends with code 2
# and has made nothing (no console line, no scratch directory). A refusal
# is at once; a run still going after ten seconds took the arguments.
set(scratch "${WORK}/sample_game_arguments")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")
set(ENV{TMPDIR} "${scratch}")
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

# The arguments after the data directory (a space between two), and what
# the game says of the one it did not take.
set(cases
  "abc|abc: neither a frame count nor a size"
  "12x|12x: neither a frame count nor a size"
  "640x|640x: neither a frame count nor a size"
  "-5|-5: neither a frame count nor a size"
  "+40|\\+40: neither a frame count nor a size"
  "640X480|640X480: neither a frame count nor a size"
  "640x480x2|640x480x2: neither a frame count nor a size"
  "99999999999|99999999999: more frames than the game counts"
  "0|0: fewer than 8 frames"
  "7|7: fewer than 8 frames"
  "32x480|32x480: a width or height outside 64 to 4096"
  "640x5000|640x5000: a width or height outside 64 to 4096"
  "300 400|400: a second frame count"
  "640x480 800x600|800x600: a second size"
  "300 640x480 abc|abc: neither a frame count nor a size"
  "640x480 300|300: the frame count comes before the size"
  "--size 640x480|--size: not an option of the game")

set(failures "")
# Whether the game refused the argument named, from what it printed and
# how it ended.
function(expect_refusal label expected)
  file(GLOB made "${scratch}/*")
  if(NOT rc STREQUAL "2" OR NOT out STREQUAL "" OR made
     OR NOT err MATCHES "^sample_game: ${expected}[^\n]*\nusage: sample_game \\[--debug\\] \\[data directory\\] \\[frames\\] \\[WIDTHxHEIGHT\\]\n")
    string(SUBSTRING "${out}" 0 200 out)
    set(failures "${failures}\n'${label}': exit ${rc}, made '${made}'\nstdout: ${out}\nstderr: ${err}" PARENT_SCOPE)
  endif()
  if(made)
    file(REMOVE_RECURSE ${made})
  endif()
endfunction()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 line)
  list(GET fields 1 expected)
  separate_arguments(arguments UNIX_COMMAND "${line}")
  execute_process(COMMAND ${GAME} ${DATA} ${arguments}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 10)
  expect_refusal("${line}" "${expected}")
endforeach()
# An empty data directory names none: the game would look for its files at
# the root of the file system. (A list drops empty arguments: each is written out.)
execute_process(COMMAND ${GAME} "" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 10)
expect_refusal("\"\"" "\"\": an empty data directory")
execute_process(COMMAND ${GAME} --debug "" 300 OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 10)
expect_refusal("--debug \"\" 300" "\"\": an empty data directory")
if(failures)
  message(FATAL_ERROR "sample_game took arguments it should refuse, or refused them wrongly:${failures}")
endif()

file(REMOVE_RECURSE "${scratch}")
