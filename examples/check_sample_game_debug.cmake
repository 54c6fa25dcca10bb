# Runs the sample game with --debug: the input it gets is echoed on "debug"
# (keys, typed characters, the mouse), the interface's on "gui", and the
# character's footsteps and the device's steps are shown. It runs at
# 800x600, so the player's pointing at the HUD laid out on 640x480 must
# follow the client area's size to reach the menu and the button.
execute_process(COMMAND ${GAME} --debug ${DATA} 40 800x600
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 280)
set(out "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample_game --debug exited with ${rc}:\n${out}")
endif()
foreach(expected
    "debug> device objects restored for 800x600 windowed"
    "debug> key 87 down"
    "debug> typed 'w'"
    "debug> mouse at "
    "debug> left button down"
    "debug> wheel at"
    "debug> marker event: footstep at frame 30"
    "gui> Button.OnMouseEnter"
    "hud: menu entry 2 chosen"
    "hud: button clicked"
    "sample game done")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sample_game --debug did not say \"${expected}\":\n${out}")
  endif()
endforeach()
string(REGEX MATCH "frame [0-9]+ saved as ([^\n]*)/frames/frame_000\\.png" saved "${out}")
if(CMAKE_MATCH_1)
  file(REMOVE_RECURSE "${CMAKE_MATCH_1}")
endif()
