# Cross build for 64-bit Windows with MinGW-w64 on Debian (package g++-mingw-w64-x86-64-posix).
# The posix thread model gives std::thread and std::mutex. Without Qt, -static links the C++
# runtime and winpthreads in, so the programs need no DLLs beside them (and run under Wine as
# they are). With Qt (EXPT_BUILD_UI, the default), Qt's DLLs use the runtime DLLs, so the
# programs use them too: one C++ runtime in the process, placed beside them with Qt's DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EXPT_BUILD_UI)
if(DEFINED EXPT_BUILD_UI AND NOT EXPT_BUILD_UI)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()
