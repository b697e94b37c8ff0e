# The Windows cross build, from a Linux build: the same tree built again with MinGW-w64
# (cmake/mingw-w64.cmake) in <build>/mingw, as an external project of the native build, against
# the libraries that scripts/build_spng_windows.sh, build_qt_windows.sh and
# build_tesseract_windows.sh build once per machine. Its programs, DLLs and the shipped Tesseract
# land in mingw/bin, where tests/wine runs them under Wine; the target windows_zip packs the
# release (scripts/build_windows_zip.sh).
find_program(EXPT_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(EXPT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(NOT EXPT_MINGW_CXX)
    message(WARNING "MinGW-w64 (posix) is missing: the programs are not cross-built for Windows")
    return()
endif()

# The Qt programs join the cross build when asked for (the test command and the release script
# do): Qt and Tesseract for Windows must be built first, once per machine, which takes long.
option(EXPT_WINDOWS_UI "Cross-build the Qt programs and the release for Windows too (after scripts/build_qt_windows.sh and build_tesseract_windows.sh)" OFF)
if(EXPT_WINDOWS_UI)
    foreach(script build_qt_windows.sh build_tesseract_windows.sh)
        execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/${script} --print-prefix
                        OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
            message(FATAL_ERROR "Not built for Windows yet: run bash scripts/${script} first")
        endif()
    endforeach()
endif()

set(EXPT_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/mingw CACHE INTERNAL "the MinGW cross build")
# Programs of the cross build run under Wine when CMake or ctest runs them (test discovery).
set(_emulator)
if(EXPT_WINE)
    set(_emulator -DCMAKE_CROSSCOMPILING_EMULATOR=${PROJECT_SOURCE_DIR}/tests/wine/run_in_wine.sh)
endif()
set(_launchers)
if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND _launchers -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
                           -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
include(ExternalProject)
ExternalProject_Add(expt_windows_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${EXPT_WINDOWS_BUILD_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DEXPT_BUILD_UI=${EXPT_WINDOWS_UI}
        -DEXPT_BUILD_BENCH=OFF
        -DEXPT_WARNINGS_AS_ERRORS=${EXPT_WARNINGS_AS_ERRORS}
        ${_emulator}
        ${_launchers}
    BUILD_COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${EXPT_WINDOWS_BUILD_DIR} -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                  -P ${CMAKE_CURRENT_LIST_DIR}/windows/build_tree.cmake
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
)

if(EXPT_WINDOWS_UI)
    # The release zip, made in the cross build's "packages" folder and copied here.
    add_custom_target(windows_zip
        COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${EXPT_WINDOWS_BUILD_DIR}/CPackConfig.cmake
                -B ${EXPT_WINDOWS_BUILD_DIR}/packages
        COMMAND ${CMAKE_COMMAND} -E copy
                ${EXPT_WINDOWS_BUILD_DIR}/packages/ExpTracker-${PROJECT_VERSION}-windows-x64.zip ${CMAKE_BINARY_DIR}/
        DEPENDS expt_windows_build
        COMMENT "ExpTracker-${PROJECT_VERSION}-windows-x64.zip"
        VERBATIM)
endif()
