# Cross-compiling for Windows x64 with Debian's MinGW-w64 (posix threads, for
# std::thread), running the results under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LEDRA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LEDRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LEDRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LEDRA_MINGW_TRIPLET}-windres)

# The compiler's own runtime is linked in, so the .exe needs only Windows' DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# Target libraries come from the MinGW sysroot and the folders listed in
# LEDRA_MINGW_PREFIX; CMake packages may also come from the host, which is
# how JUCE's package (with its host juceaide) is found.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${LEDRA_MINGW_TRIPLET} ${LEDRA_MINGW_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LEDRA_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests and try-runs run under Wine.
find_program(LEDRA_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(LEDRA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LEDRA_WINE64})
endif()
