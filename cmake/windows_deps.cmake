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
    if(NOT EXPT_WINDOWS_QT_PREFIX)
        expt_windows_prefix(EXPT_WINDOWS_QT_PREFIX build_qt_windows.sh --print-prefix)
    endif()
    if(NOT EXISTS "${EXPT_WINDOWS_QT_PREFIX}/lib/cmake/Qt6/Qt6Config.cmake")
        message(FATAL_ERROR "Qt for Windows is not built yet: run `bash scripts/build_qt_windows.sh` "
                            "once (about 20 minutes on 2 cores), or configure with -DEXPT_BUILD_UI=OFF")
    endif()
    if(NOT EXPT_WINDOWS_TESSERACT_PREFIX)
        expt_windows_prefix(EXPT_WINDOWS_TESSERACT_PREFIX build_tesseract_windows.sh --print-prefix)
    endif()
    if(NOT EXISTS "${EXPT_WINDOWS_TESSERACT_PREFIX}/bin/tesseract.exe")
        message(FATAL_ERROR "Tesseract for Windows is not built yet: run `bash scripts/build_tesseract_windows.sh` "
                            "once (a few minutes), or configure with -DEXPT_BUILD_UI=OFF")
    endif()
    # As Qt's own qt.toolchain.cmake does: the cross-built Qt is one more root to search.
    list(PREPEND CMAKE_FIND_ROOT_PATH ${EXPT_WINDOWS_QT_PREFIX})
    list(PREPEND CMAKE_PREFIX_PATH ${EXPT_WINDOWS_QT_PREFIX}/lib/cmake)
endif()
