# Runs the sample game and checks what it says it did: its backend, the
# frames it saved (removed here after the check), its world and HUD
# built from scripts (the terrain's from a volume), a skinned character
# posed by its clip with a marker event, input received, the HUD's button,
# tooltip and scrolled build menu, a lost
# device reset, a device chosen in the settings dialog, fullscreen and back,
# frame statistics with draw calls, and its last line.
execute_process(COMMAND ${GAME} ${DATA} 60
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 50)
set(out "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample_game exited with ${rc}:\n${out}")
endif()
foreach(expected
    "device objects restored for 640x480 windowed"
    "Executing `scripts/world/terrain.lua'"
    "terrain parameters read from volume scripts/world.vfs"
    "loading 0%"
    "loading 100%"
    "world: terrain of 4x4 patches, 16 billboards, 64 sparks, character of 2 bones in 1 segment(s), 2 skeleton nodes"
    "marker event: footstep at frame 30"
    "frame 1 drew 57 calls"
    "rendering through "
    "frames per second at 640x480 through "
    "draw calls per frame: "
    "typed 'w'"
    "left button down"
    "wheel at"
    "the player presses F2"
    "device now HAL (sw vp)"
    "Executing `scripts/hud.lua'"
    "hud: mouse over the button"
    "hud: tooltip shown"
    "hud: button pressed"
    "hud: button clicked"
    "hud: menu scrolled to entry 1"
    "hud: menu entry 2 chosen"
    "interface callbacks fired: "
    "skinned character draws: "
    "the device will be lost"
    "now fullscreen"
    "device objects restored for 1024x768 fullscreen"
    "now windowed"
    "farewell = Goodbye, café closes"
    "frames rendered: 60"
    "music streaming at the end: yes"
    "device resets: 4"
    "final cleanup")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sample_game did not say \"${expected}\":\n${out}")
  endif()
endforeach()
# Three frames saved as pictures, each where the game says.
string(REGEX MATCHALL "frame [0-9]+ saved as [^\n]*\\.png" saved "${out}")
list(LENGTH saved count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "sample_game did not say it saved three frames:\n${out}")
endif()
foreach(line IN LISTS saved)
  string(REGEX REPLACE "^frame [0-9]+ saved as " "" path "${line}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "sample_game said it saved ${path}, which is not there")
  endif()
  get_filename_component(frames "${path}" DIRECTORY)
endforeach()
get_filename_component(scratch "${frames}" DIRECTORY)
file(REMOVE_RECURSE "${scratch}")
# The character is drawn, as the device counted it.
string(REGEX MATCH "skinned character draws: ([0-9]+)" drawn "${out}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "the skinned character was never drawn:\n${out}")
endif()
string(STRIP "${out}" stripped)
string(REGEX MATCH "[^\n]*$" last "${stripped}")
if(NOT last MATCHES "sample game done")
  message(FATAL_ERROR "last line of sample_game is \"${last}\"")
endif()
