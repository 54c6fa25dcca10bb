# Runs the sample game on damaged scripts of its own and where it cannot
# write its data: each time it must say what is wrong, end with a failure
# code and leave no crash dump. A script under <data>/scripts/ replaces the
# game's built-in one.
cmake_policy(SET CMP0007 NEW)  # the empty script is a field of its own
get_filename_component(game_dir "${GAME}" DIRECTORY)
set(work "${WORK}/sample_game_damaged")
file(REMOVE_RECURSE "${work}")
file(GLOB dumps_before "${game_dir}/*.dmp")

set(button "ui.Button(gui.Image(gui.Rect(0, 0, 64, 32), 'button.dds'), gui.Image('o.dds'), gui.Image('p.dds'), gui.Rect(520, 20, 100, 40))")
set(cases
  "empty|scripts/hud.lua||Error while reading `scripts/hud.lua': the script's result is nothing, not a table"
  "no-menu|scripts/hud.lua|return { tooltip = 'tip', button = ${button}, menuEntries = 5 }|Error while reading `scripts/hud.lua': field `menu' is nil, not a ui.SelectionScrollWindowParams"
  "entries-number|scripts/hud.lua|return { tooltip = 'tip', button = ${button}, menu = ui.SelectionScrollWindowParams(), menuEntries = 1e8 }|Error while reading `scripts/hud.lua': field `menuEntries' is a number, not a table"
  "many-entries|scripts/hud.lua|local many = {} for i = 1, 65 do many[i] = 'Farm' end return { tooltip = 'tip', button = ${button}, menu = ui.SelectionScrollWindowParams(), menuEntries = many }|Error while reading `scripts/hud.lua': field `menuEntries' has more than 64 captions"
  "no-entries|scripts/hud.lua|return { tooltip = 'tip', button = ${button}, menu = ui.SelectionScrollWindowParams(), menuEntries = {} }|Error while reading `scripts/hud.lua': field `menuEntries' has no captions"
  "entry-table|scripts/hud.lua|return { tooltip = 'tip', button = ${button}, menu = ui.SelectionScrollWindowParams(), menuEntries = { 'Farm', {} } }|Error while reading `scripts/hud.lua': entry 2 of field `menuEntries' is a table, not a text"
  "cut-short|scripts/hud.lua|return { tooltip = |Error while parsing `scripts/hud.lua'"
  "loading-number|scripts/loading.lua|return 5|Error while reading `scripts/loading.lua': the script's result is a number, not an AnimatedScreenParams"
  "terrain-table|scripts/world/terrain.lua|return { patches = 4 }|Error while reading `scripts/world/terrain.lua': the script's result is a table, not a TerrainParams"
  "read-only-scratch|||the game has no scratch directory to write its data to: ")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 script)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  set(data "${work}/${name}")
  file(MAKE_DIRECTORY "${data}")
  file(COPY "${DATA}/english.lng" DESTINATION "${data}")
  if(script)
    file(WRITE "${data}/${script}" "${text}")
  endif()
  if(name STREQUAL "read-only-scratch")
    # A temporary directory nobody may create anything in, root included.
    set(ENV{TMPDIR} "/proc")
  else()
    unset(ENV{TMPDIR})
  endif()
  execute_process(COMMAND "${GAME}" "${data}" 30 WORKING_DIRECTORY "${data}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 50)
  set(out "${out}${err}")
  if(rc EQUAL 0 OR NOT rc MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${name}: sample_game ended with \"${rc}\", not a failure code:\n${out}")
  endif()
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: sample_game did not say \"${expected}\":\n${out}")
  endif()
  if(script)
    string(FIND "${out}" "the game could not start (0x80004005 E_FAIL: An undetermined error occurred.)" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: sample_game did not say why it could not start:\n${out}")
    endif()
  endif()
endforeach()

file(GLOB dumps_after "${game_dir}/*.dmp")
if(NOT dumps_after STREQUAL dumps_before)
  message(FATAL_ERROR "sample_game left a crash dump: ${dumps_after}")
endif()
file(REMOVE_RECURSE "${work}")
