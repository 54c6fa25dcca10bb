# What a program that links core needs besides the package's own libraries:
# one line per dependency, naming the imported targets that the link lines of
# core and platform hold and how to find them again. The installed package's
# config file finds each one before it loads its targets, and core.pc requires
# it. The build checks this list against the link lines (cmake/CoreInstall.cmake):
# a dependency added to core or platform without its line here stops the
# configuration, so a new one is one line in this file.
#
#   core_dependency(<imported targets> FIND <find_package arguments> [PC <pkg-config modules>] [LIBS <linker flags>])
#   core_dependency(PkgConfig::<PREFIX> PKG <pkg-config modules>)
#
# FIND lines name the pkg-config modules of the same libraries for core.pc
# (PC), or the linker flags where there is no module (LIBS). PKG lines stand
# for pkg_check_modules(<PREFIX> IMPORTED_TARGET <modules>), the same modules
# going into core.pc. A FIND line without targets finds a package that a later
# one's targets name without finding it themselves; lines are read in order.
core_dependency(Threads::Threads      FIND Threads  LIBS -pthread)
core_dependency(ZLIB::ZLIB            FIND ZLIB     PC zlib)
core_dependency(PkgConfig::LUABIND    PKG luabind lua5.2)
core_dependency(PkgConfig::FREETYPE   PKG freetype2)
core_dependency(PkgConfig::FONTCONFIG PKG fontconfig)
core_dependency(PNG::PNG              FIND PNG      PC libpng)
core_dependency(JPEG::JPEG            FIND JPEG     PC libjpeg)
core_dependency(PkgConfig::ALSA       PKG alsa)
core_dependency(PkgConfig::GLIB       PKG glib-2.0)
core_dependency(PkgConfig::GTK3       PKG gtk+-3.0)
core_dependency(PkgConfig::XRANDR     PKG xrandr)
core_dependency(PkgConfig::EPOXY      PKG epoxy)
core_dependency(PkgConfig::SPIRV_CROSS PKG spirv-cross-c-shared)
core_dependency(FIND SPIRV-Tools-opt CONFIG)
core_dependency(glslang::glslang glslang::HLSL glslang::SPIRV glslang::glslang-default-resource-limits
                FIND glslang CONFIG
                LIBS -lglslang-default-resource-limits -lSPIRV -lHLSL -lglslang -lMachineIndependent -lOSDependent
                     -lGenericCodeGen -lOGLCompiler -lSPIRV-Tools-opt -lSPIRV-Tools)
