# Runs the sample game and checks what it says it did: input received, a lost
# device reset, a device chosen in the settings dialog, fullscreen and back,
# frame statistics, and its last line.
execute_process(COMMAND ${GAME} ${DATA} 60
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 50)
set(out "${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sample_game exited with ${rc}:\n${out}")
endif()
foreach(expected
    "device objects restored for 640x480 windowed"
    "typed 'w'"
    "left button down"
    "wheel at"
    "the player presses F2"
    "device now HAL (sw vp)"
    "the device will be lost"
    "now fullscreen"
    "device objects restored for 1024x768 fullscreen"
    "now windowed"
    "farewell = Goodbye, café closes"
    "frames rendered: 60"
    "device resets: 4"
    "final cleanup")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "sample_game did not say \"${expected}\":\n${out}")
  endif()
endforeach()
string(STRIP "${out}" stripped)
string(REGEX MATCH "[^\n]*$" last "${stripped}")
if(NOT last MATCHES "sample game done")
  message(FATAL_ERROR "last line of sample_game is \"${last}\"")
endif()
