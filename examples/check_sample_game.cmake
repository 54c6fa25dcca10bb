# Runs the sample game and checks what it says it did: its backend, the
# frames it saved (removed here after the check), its world and HUD
# built from scripts (the terrain's from a volume), a skinned character
# posed by its clip, input received but not echoed, the HUD's captioned
# button, tooltip and scrolled build menu, a lost device reset, the
# settings dialog cancelled and then a device chosen in it, fullscreen and
# back, a wide window with the camera's proportions and a narrow one held
# at the window's least size, captions sized for every view, frame
# statistics over every size and device, and its last line. The saved
# frames are read back where the player pointed.
execute_process(COMMAND ${GAME} ${DATA} 60
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
set(out "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample_game exited with ${rc}:\n${out}")
endif()
foreach(expected
    "Executing `scripts/world/terrain.lua'"
    "terrain parameters read from volume scripts/world.vfs"
    "loading 0%"
    "loading 100%"
    "world: terrain of 4x4 patches, 16 billboards, 64 sparks, character of 2 bones in 1 segment(s), 2 skeleton nodes"
    "frame 1 drew 70 calls"
    "rendering through "
    "frames per second at 640x480 through "
    "draw calls per frame: "
    "the player presses F2 and cancels"
    "the player presses F2\n"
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
    "now windowed"
    "the player makes the window 1000x400"
    "the player makes the window 300x600"
    "frames per second at 1000x480 through "
    "frames per second at 1024x768 through "
    "build menu entry chosen: 2"
    "farewell = Goodbye, café closes"
    "frames rendered: 60"
    "music streaming at the end: yes"
    "device resets: 6")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sample_game did not say \"${expected}\":\n${out}")
  endif()
endforeach()
# Input is counted, not echoed: that is the debug channel's, shown with --debug.
string(REGEX MATCH "input events: ([0-9]+)" events "${out}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "sample_game received no input:\n${out}")
endif()
foreach(echo "mouse at " "typed '" "key " "left button " "wheel at " "marker event: " "debug> " "gui> ")
  string(FIND "${out}" "${echo}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "sample_game echoed \"${echo}\" without --debug:\n${out}")
  endif()
endforeach()
# Every view the game had, each new device's too, and the captions sized
# for it: the same size gets the same captions whatever came before it, and
# the window keeps to its least size of 640x480.
string(REGEX MATCHALL "view [0-9]+x[0-9]+[^\n]*" views "${out}")
set(expected_views
    "view 640x480, camera aspect 1.33, captions 16 px high"
    "view 1024x768, camera aspect 1.33, captions 22 px high"
    "view 1000x480, camera aspect 2.08, captions 16 px high"
    "view 640x600, camera aspect 1.07, captions 16 px high")
foreach(view IN LISTS views)
  list(FIND expected_views "${view}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sample_game had an unexpected \"${view}\":\n${out}")
  endif()
endforeach()
foreach(view IN LISTS expected_views)
  list(FIND views "${view}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sample_game did not say \"${view}\":\n${out}")
  endif()
endforeach()
# 640x480 at the start, for the new device and back from full screen.
list(FILTER views INCLUDE REGEX "^view 640x480,")
list(LENGTH views count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "sample_game told the view 640x480 ${count} times, not 3:\n${out}")
endif()
# A click on the menu's left arrow on its first page paged nothing.
string(FIND "${out}" "hud: menu scrolled to entry 0" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "sample_game reported a page step on the menu's first page:\n${out}")
endif()
# The cancelled dialog changed nothing and says nothing about the device.
string(REGEX MATCHALL "device now " changed "${out}")
list(LENGTH changed count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "sample_game said \"device now\" ${count} times for one change:\n${out}")
endif()
# Counted over both devices the game ran on: every callback and tooltip it
# reported, and a draw of the character for each frame but those lost to
# the device's changes.
string(REGEX MATCHALL "hud: [^\n]*" reported "${out}")
list(LENGTH reported reported)
string(REGEX MATCH "interface callbacks fired: ([0-9]+)" fired "${out}")
if(NOT CMAKE_MATCH_1 EQUAL reported)
  message(FATAL_ERROR "sample_game reported ${reported} callbacks but counted \"${fired}\":\n${out}")
endif()
string(REGEX MATCH "frames rendered: ([0-9]+)" rendered "${out}")
set(rendered ${CMAKE_MATCH_1})
string(REGEX MATCH "device resets: ([0-9]+)" resets "${out}")
set(resets ${CMAKE_MATCH_1})
string(REGEX MATCH "skinned character draws: ([0-9]+)" drawn "${out}")
math(EXPR least "${rendered} - ${resets}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 LESS least)
  message(FATAL_ERROR "the skinned character was drawn in fewer than ${least} frames:\n${out}")
endif()
# Every size's frames are timed but the first two and each one after a change.
string(REGEX MATCH "frames per second across all sizes: [0-9.]+ \\(([0-9]+) frames" timed "${out}")
math(EXPR least "${rendered} - 2 - ${resets}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 LESS least)
  message(FATAL_ERROR "sample_game timed fewer than ${least} frames over all sizes:\n${out}")
endif()

# Four frames saved as pictures, each where the game says.
string(REGEX MATCHALL "frame [0-9]+ saved as [^\n]*\\.png" saved "${out}")
list(LENGTH saved count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "sample_game did not say it saved four frames:\n${out}")
endif()
set(frames_saved)
foreach(line IN LISTS saved)
  string(REGEX REPLACE "^frame [0-9]+ saved as " "" path "${line}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "sample_game said it saved ${path}, which is not there")
  endif()
  list(APPEND frames_saved "${path}")
  get_filename_component(frames "${path}" DIRECTORY)
endforeach()

# What the saved frames show, read back with ImageMagick: the build menu's
# right arrow in its look under the pointer (the arrow texture's
# 240,224,128) and a caption on the HUD's button in the second frame; in the
# third, after the new device, the chosen entry's frame (240,192,64) at its
# cell's corner and a caption on the menu's entry. A caption shows as more
# colours than the flat background. In the last, in the narrow window, the
# captions keep inside their cells: no pixel of their white between them.
find_program(CONVERT convert)
if(NOT CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)")
endif()
function(pixel_is picture x y expected what)
  execute_process(COMMAND ${CONVERT} ${picture} -format "%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]" info:
                  OUTPUT_VARIABLE rgb RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT rgb STREQUAL expected)
    message(FATAL_ERROR "${what}: pixel (${x}, ${y}) of ${picture} is \"${rgb}\", not ${expected}")
  endif()
endfunction()
function(has_text picture geometry what)
  execute_process(COMMAND ${CONVERT} ${picture} -crop ${geometry} +repage -format "%k" info:
                  OUTPUT_VARIABLE colours RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR colours LESS 4)
    message(FATAL_ERROR "${what}: ${geometry} of ${picture} has ${colours} colours, no caption")
  endif()
endfunction()
# geometry in the HUD's 640x480, stretched to the picture's size
function(has_no_caption picture x y w h what)
  execute_process(COMMAND ${CONVERT} ${picture} -format "%w %h" info: OUTPUT_VARIABLE size)
  string(REPLACE " " ";" size "${size}")
  list(GET size 0 pw)
  list(GET size 1 ph)
  math(EXPR x "${x} * ${pw} / 640")
  math(EXPR y "${y} * ${ph} / 480")
  math(EXPR w "${w} * ${pw} / 640")
  math(EXPR h "${h} * ${ph} / 480")
  execute_process(COMMAND ${CONVERT} ${picture} -crop ${w}x${h}+${x}+${y} +repage -separate
                          -evaluate-sequence min -format "%[fx:int(255*maxima)]" info:
                  OUTPUT_VARIABLE whitest RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR whitest GREATER 200)
    message(FATAL_ERROR "${what}: ${w}x${h}+${x}+${y} of ${picture} (${pw}x${ph}) holds caption white (${whitest})")
  endif()
endfunction()
list(GET frames_saved 1 hovered)
list(GET frames_saved 2 later)
list(GET frames_saved 3 last)
has_no_caption(${last} 121 412 8 36 "between the first and second cells of the build menu")
has_no_caption(${last} 201 412 8 36 "between the second and third cells of the build menu")
pixel_is(${hovered} 300 430 "240,224,128" "the arrow under the pointer")
pixel_is(${later} 131 411 "240,192,64" "the chosen entry's frame on the new device")
has_text(${hovered} 100x40+520+20 "the HUD's button")
has_text(${later} 70x40+50+410 "the build menu's first entry on the page")

get_filename_component(scratch "${frames}" DIRECTORY)
file(REMOVE_RECURSE "${scratch}")
string(STRIP "${out}" stripped)
string(REGEX MATCH "[^\n]*$" last "${stripped}")
if(NOT last MATCHES "sample game done")
  message(FATAL_ERROR "last line of sample_game is \"${last}\"")
endif()
