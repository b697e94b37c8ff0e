find_package(Threads REQUIRED)
if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    include(${CMAKE_CURRENT_LIST_DIR}/windows_deps.cmake)
endif()
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)

# libspng: a CMake package with vcpkg, pkg-config on Debian.
find_package(SPNG CONFIG QUIET)
if(TARGET spng::spng)
    add_library(expt_spng ALIAS spng::spng)
elseif(TARGET spng::spng_static)
    add_library(expt_spng ALIAS spng::spng_static)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
    add_library(expt_spng ALIAS PkgConfig::SPNG)
endif()

if(EXPT_BUILD_UI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()

if(EXPT_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(EXPT_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()

# Display backends (capture, game-window locator): *_win.cpp on Windows, *_x11.cpp on X11, and
# *_stub.cpp, which answers that there is no screen to read, elsewhere.
if(WIN32)
    set(EXPT_PLATFORM win)
elseif(UNIX AND NOT APPLE)
    find_package(X11 REQUIRED)
    set(EXPT_PLATFORM x11)
else()
    set(EXPT_PLATFORM stub)
endif()

# Operating-system code that is not about the display: *_win.cpp on Windows, *_posix.cpp elsewhere.
if(WIN32)
    set(EXPT_OS_SUFFIX win)
else()
    set(EXPT_OS_SUFFIX posix)
endif()
