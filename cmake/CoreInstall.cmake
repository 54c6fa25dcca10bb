# `cmake --install <build> [--prefix <dir>]` installs what a game builds
# against:
#   lib/                    libcore.so and the platform layer's archives
#                           (libplatform.a, which core links publicly; for
#                           dialog programs libplatform_mfc.a and
#                           libplatform_mfc_main.a)
#   bin/                    the launcher Kantrel
#   include/core/           the engine's headers (engine/, utils/, brelix/)
#   include/core-platform/  the platform layer's public headers, without the
#                           tests' control header
#   lib/cmake/core/         the CMake package: find_package(core), core::core
#   lib/pkgconfig/core.pc   the same for pkg-config
# Every path in the package is relative to where it lies, so the prefix can
# be chosen at install time.
include(CMakePackageConfigHelpers)

set(CORE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/core)
set(CORE_EXPORTED_TARGETS core platform platform_mfc platform_mfc_main)

install(TARGETS ${CORE_EXPORTED_TARGETS} EXPORT coreTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The launcher finds the library beside it, wherever the prefix is.
file(RELATIVE_PATH CORE_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(Kantrel PROPERTIES INSTALL_RPATH "\$ORIGIN/${CORE_BIN_TO_LIB}")
install(TARGETS Kantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/engine ${PROJECT_SOURCE_DIR}/src/utils ${PROJECT_SOURCE_DIR}/src/brelix
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/core
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/platform/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/core-platform
  PATTERN "testing" EXCLUDE
  PATTERN "testing.h" EXCLUDE)

install(EXPORT coreTargets NAMESPACE core:: DESTINATION ${CORE_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/coreConfig.cmake.in
  ${PROJECT_BINARY_DIR}/coreConfig.cmake
  INSTALL_DESTINATION ${CORE_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/coreConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/coreConfig.cmake ${PROJECT_BINARY_DIR}/coreConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/coreDependencies.cmake
  DESTINATION ${CORE_INSTALL_CMAKEDIR})

# What the exported targets hand on to a program that links them: their
# compile definitions, the imported targets and the plain libraries on their
# link lines (a static library's private ones included, as LINK_ONLY).
function(core_link_interface definitions_out imported_out libraries_out)
  set(pending ${CORE_EXPORTED_TARGETS})
  set(seen "")
  set(definitions "")
  set(imported "")
  set(libraries "")
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(defs ${target} INTERFACE_COMPILE_DEFINITIONS)
    if(defs)
      list(APPEND definitions ${defs})
    endif()
    get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^\\$<LINK_ONLY:([^$]*)>$")
        set(lib ${CMAKE_MATCH_1})
      endif()
      if(lib MATCHES "\\$<")
        message(FATAL_ERROR "${target} links '${lib}': cmake/CoreInstall.cmake cannot tell what it needs once installed")
      elseif(lib MATCHES "::")
        # An imported target; those of find modules and pkg-config are seen
        # only in the folder that found them, so the name tells.
        list(APPEND imported ${lib})
      elseif(TARGET ${lib})
        if(NOT lib IN_LIST CORE_EXPORTED_TARGETS)
          message(FATAL_ERROR "${target} links ${lib}, which is not installed (cmake/CoreInstall.cmake)")
        endif()
        list(APPEND pending ${lib})
      else()
        list(APPEND libraries ${lib})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES definitions)
  list(REMOVE_DUPLICATES imported)
  list(REMOVE_DUPLICATES libraries)
  set(${definitions_out} ${definitions} PARENT_SCOPE)
  set(${imported_out} ${imported} PARENT_SCOPE)
  set(${libraries_out} ${libraries} PARENT_SCOPE)
endfunction()

# The dependency list, read here for its targets and for core.pc.
function(core_dependency)
  cmake_parse_arguments(dep "" "" "FIND;PKG;PC;LIBS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY CORE_DECLARED_TARGETS ${dep_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY CORE_PC_MODULES ${dep_PKG} ${dep_PC})
  set_property(GLOBAL APPEND PROPERTY CORE_PC_FLAGS ${dep_LIBS})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/coreDependencies.cmake)
get_property(CORE_DECLARED_TARGETS GLOBAL PROPERTY CORE_DECLARED_TARGETS)
get_property(CORE_PC_MODULES GLOBAL PROPERTY CORE_PC_MODULES)
get_property(CORE_PC_FLAGS GLOBAL PROPERTY CORE_PC_FLAGS)

core_link_interface(CORE_INTERFACE_DEFINITIONS CORE_INTERFACE_IMPORTED CORE_INTERFACE_LIBRARIES)
foreach(target IN LISTS CORE_INTERFACE_IMPORTED)
  if(NOT target IN_LIST CORE_DECLARED_TARGETS)
    message(FATAL_ERROR "core or platform links ${target}: a game built against the installed library "
                        "needs it too. Add a line for it to cmake/coreDependencies.cmake.")
  endif()
endforeach()
foreach(target IN LISTS CORE_DECLARED_TARGETS)
  if(NOT target IN_LIST CORE_INTERFACE_IMPORTED)
    message(WARNING "cmake/coreDependencies.cmake lists ${target}, which nothing installed links")
  endif()
endforeach()

# Plain library names (the dynamic loader's) become -l flags.
foreach(lib IN LISTS CORE_INTERFACE_LIBRARIES)
  if(lib MATCHES "^-" OR IS_ABSOLUTE "${lib}")
    list(APPEND CORE_PC_FLAGS ${lib})
  else()
    list(APPEND CORE_PC_FLAGS -l${lib})
  endif()
endforeach()
list(TRANSFORM CORE_INTERFACE_DEFINITIONS PREPEND -D)
file(RELATIVE_PATH CORE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" CORE_PC_TO_PREFIX ${CORE_PC_TO_PREFIX})
list(JOIN CORE_PC_MODULES " " CORE_PC_REQUIRES)
list(JOIN CORE_PC_FLAGS " " CORE_PC_LIBS)
list(JOIN CORE_INTERFACE_DEFINITIONS " " CORE_PC_CFLAGS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/core.pc.in ${PROJECT_BINARY_DIR}/core.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/core.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
