# Cross-compiling the Windows program on Debian with MinGW-w64 (the posix
# thread model, so std::thread and std::mutex work). Everything is linked
# statically: Tidemere.exe needs no MinGW runtime DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
if(DEFINED ENV{TIDEMERE_MINGW_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TIDEMERE_MINGW_PREFIX})
endif()
# Build tools (glslangValidator, spirv-cross) come from the host; libraries
# and headers only from the MinGW tree and the cross-built libraries.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Unicode Win32 entry points, Windows 10 API level.
# The C99 printf family (%zu) and the POSIX re-entrant time functions
# (localtime_r) of the MinGW runtime, so shared code needs no #ifdef.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
  __USE_MINGW_ANSI_STDIO=1 _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
