# Cross build for Windows from Linux: the libraries built for Windows by
# scripts/build_spng_windows.sh and scripts/build_qt_windows.sh, and the Tesseract of
# scripts/build_tesseract_windows.sh that the release ships, kept in the user's cache folder.
# Their prefixes come from those scripts unless EXPT_WINDOWS_SPNG_PREFIX, EXPT_WINDOWS_QT_PREFIX or
# EXPT_WINDOWS_TESSERACT_PREFIX name them. libspng is small and built here when missing; Qt and
# Tesseract take long and must be built first. Debian's header-only spdlog and nlohmann/json and
# its GoogleTest source serve the cross build too, through the package files of cmake/windows/packages.

function(expt_windows_prefix out script)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/${script} ${ARGN}
                    OUTPUT_VARIABLE _out RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(_prefix "")
    if(_rc EQUAL 0)
        string(REGEX REPLACE ".*\n" "" _prefix "${_out}")  # the last line
    endif()
    set(${out} "${_prefix}" PARENT_SCOPE)
endfunction()

# A change of those scripts (another version or options, so another prefix) configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/scripts/windows_build.sh ${PROJECT_SOURCE_DIR}/scripts/build_spng_windows.sh
             ${PROJECT_SOURCE_DIR}/scripts/build_qt_windows.sh ${PROJECT_SOURCE_DIR}/scripts/build_tesseract_windows.sh)

# The prefix VAR (unless given) that `SCRIPT --print-prefix` prints, which must hold FILE; the
# build takes long (TAKES) and is not started from here.
macro(expt_require_windows_build var script file takes)
    if(NOT ${var})
        expt_windows_prefix(${var} ${script} --print-prefix)
    endif()
    if(NOT EXISTS "${${var}}/${file}")
        message(FATAL_ERROR "Not built for Windows yet: run `bash scripts/${script}` once (${takes}), "
                            "or configure with -DEXPT_BUILD_UI=OFF")
    endif()
endmacro()

# Without Qt, -static links the C++ runtime and winpthreads in, so the programs need no DLLs
# beside them (and run under Wine as they are). With Qt, Qt's DLLs use the runtime DLLs, so the
# programs do too: one C++ runtime in the process, placed beside them with Qt's DLLs
# (cmake/windows_runtime.cmake). A link option, not a cached flag, so that it follows the switch.
if(NOT EXPT_BUILD_UI)
    add_link_options(-static)
endif()

foreach(package spdlog nlohmann_json GTest)
    # Also over a folder that an older build remembered and that is gone.
    if(NOT EXISTS "${${package}_DIR}/${package}Config.cmake")
        set(${package}_DIR ${CMAKE_CURRENT_LIST_DIR}/windows/packages CACHE PATH "${package} for the cross build" FORCE)
    endif()
endforeach()

if(NOT EXPT_WINDOWS_SPNG_PREFIX)
    expt_windows_prefix(EXPT_WINDOWS_SPNG_PREFIX build_spng_windows.sh)
endif()
if(NOT EXISTS "${EXPT_WINDOWS_SPNG_PREFIX}/lib/cmake/SPNG/SPNGConfig.cmake")
    message(FATAL_ERROR "libspng for Windows could not be built (scripts/build_spng_windows.sh)")
endif()
set(SPNG_DIR ${EXPT_WINDOWS_SPNG_PREFIX}/lib/cmake/SPNG)

if(EXPT_BUILD_UI)
    expt_require_windows_build(EXPT_WINDOWS_QT_PREFIX build_qt_windows.sh lib/cmake/Qt6/Qt6Config.cmake
                               "about 13 minutes on 2 cores")
    expt_require_windows_build(EXPT_WINDOWS_TESSERACT_PREFIX build_tesseract_windows.sh bin/tesseract.exe
                               "about 2 minutes on 2 cores")
    # Qt built again with other options has another prefix: forget where an earlier configure found
    # Qt's packages, or the build would go on with the old Qt.
    string(FIND "${Qt6_DIR}" "${EXPT_WINDOWS_QT_PREFIX}/" _at)
    if(DEFINED CACHE{Qt6_DIR} AND NOT _at EQUAL 0)
        get_cmake_property(_cached CACHE_VARIABLES)
        foreach(_variable IN LISTS _cached)
            if(_variable MATCHES "^Qt6.*_DIR$")
                unset(${_variable} CACHE)
            endif()
        endforeach()
    endif()
    # As Qt's own qt.toolchain.cmake does: the cross-built Qt is one more root to search.
    list(PREPEND CMAKE_FIND_ROOT_PATH ${EXPT_WINDOWS_QT_PREFIX})
    list(PREPEND CMAKE_PREFIX_PATH ${EXPT_WINDOWS_QT_PREFIX}/lib/cmake)
endif()
