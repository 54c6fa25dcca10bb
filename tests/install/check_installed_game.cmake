# Installs the build into WORK_DIR/prefix and builds and runs the game in
# GAME_SOURCE against it (see CMakeLists.txt beside this file).
set(prefix ${WORK_DIR}/prefix)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# A game's output ends in its verdict.
function(run_game what program)
  run("${what}" ${program} ${WORK_DIR})
  message(STATUS "${what}:\n${output}")
  if(NOT output MATCHES "installed game done")
    message(FATAL_ERROR "${what} did not finish")
  endif()
endfunction()

file(REMOVE_RECURSE ${prefix})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The headers a game includes, without the tests' control header, and every
# header they include from the engine or the platform layer installed too.
set(roots ${prefix}/${INCLUDEDIR}/core ${prefix}/${INCLUDEDIR}/core-platform)
foreach(header core/engine core/utils core/brelix core-platform/windows.h core-platform/platform/resources.h)
  if(NOT EXISTS ${prefix}/${INCLUDEDIR}/${header})
    message(FATAL_ERROR "not installed: ${INCLUDEDIR}/${header}")
  endif()
endforeach()
if(EXISTS ${prefix}/${INCLUDEDIR}/core-platform/platform/testing.h
   OR EXISTS ${prefix}/${INCLUDEDIR}/core-platform/platform/testing)
  message(FATAL_ERROR "the tests' control header is installed")
endif()
file(GLOB_RECURSE headers ${prefix}/${INCLUDEDIR}/*.h)
set(unresolved "")
foreach(header IN LISTS headers)
  file(STRINGS ${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  get_filename_component(dir ${header} DIRECTORY)
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[\"<]([^\">]+)[\">]" _ "${line}")
    set(path ${CMAKE_MATCH_1})
    if(line MATCHES "<" AND NOT path MATCHES "^(engine|utils|brelix|platform)/")
      continue()  # a system or library header
    endif()
    set(found FALSE)
    foreach(root ${dir} ${roots})
      if(EXISTS ${root}/${path})
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      list(APPEND unresolved "${header}: ${path}")
    endif()
  endforeach()
endforeach()
if(unresolved)
  list(JOIN unresolved "\n" unresolved)
  message(FATAL_ERROR "installed headers include headers that are not installed:\n${unresolved}")
endif()

# As a game developer builds it: find_package(core) through CMAKE_PREFIX_PATH.
set(game_build ${WORK_DIR}/game)
set(configure_args -S ${GAME_SOURCE} -B ${game_build} --fresh -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${COMPILE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
if(BUILD_TYPE)
  # The configuration's flags are in COMPILE_FLAGS already.
  string(TOUPPER ${BUILD_TYPE} config)
  list(APPEND configure_args -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_FLAGS_${config}=)
endif()
if(LAUNCHER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run("configuring the game" ${CMAKE_COMMAND} ${configure_args})
run("building the game" ${CMAKE_COMMAND} --build ${game_build})
run_game("the game built with find_package(core)" ${game_build}/installed_game)

# And with pkg-config's flags.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs core)
string(STRIP "${output}" pc_flags)
message(STATUS "pkg-config --cflags --libs core: ${pc_flags}")
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(compile_flags UNIX_COMMAND "${COMPILE_FLAGS}")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
run("building the game with pkg-config's flags"
    ${LAUNCHER} ${CXX} -std=c++17 ${compile_flags} ${GAME_SOURCE}/main.cpp -o ${WORK_DIR}/installed_game_pc
    ${pc_flags} ${link_flags} -Wl,-rpath,${prefix}/${LIBDIR})
run_game("the game built with pkg-config" ${WORK_DIR}/installed_game_pc)

# The installed launcher finds the library beside it: run on a copy of the
# example game directory without a display, its dialog is cancelled at once.
set(launcher_dir ${WORK_DIR}/launcher)
file(REMOVE_RECURSE ${launcher_dir})
file(COPY ${LAUNCHER_EXAMPLE}/ DESTINATION ${launcher_dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${prefix}/bin/Kantrel
                WORKING_DIRECTORY ${launcher_dir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed Kantrel failed (${rc}):\n${out}")
endif()
