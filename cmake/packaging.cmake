# Installing and packaging. Everything goes into one folder, as the program expects: it finds
# its data files beside the executable and writes its own files there too.
# On Linux: a Debian package (cpack, "--target package") installing to /opt/exp-tracker.
# For Windows (the MinGW cross build): ExpTracker-<version>-windows-x64.zip with the programs,
# Qt's DLLs and plugins, the MinGW runtime, Tesseract with its English data, a text for players
# and the licence notices, every program and DLL stripped.
set(EXPT_INSTALL_PROGRAMS exp_ocr exp_report)
if(EXPT_BUILD_UI)
    list(APPEND EXPT_INSTALL_PROGRAMS exp_tracker make_templates hud_sim)
endif()
install(TARGETS ${EXPT_INSTALL_PROGRAMS} RUNTIME DESTINATION .)
foreach(f IN LISTS EXPT_DATA_FILES)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${f} DESTINATION .)
endforeach()

set(CPACK_PACKAGE_NAME exp-tracker)
set(CPACK_PACKAGE_VENDOR "EXP Tracker developers")
set(CPACK_PACKAGE_CONTACT "EXP Tracker developers <exp-tracker@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reads a game HUD from the screen and shows EXP per hour")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

if(WIN32 AND MINGW AND EXPT_BUILD_UI)
    foreach(target IN LISTS EXPT_QT_DLLS)
        install(FILES $<TARGET_FILE:${target}> DESTINATION .)
    endforeach()
    foreach(entry IN LISTS EXPT_QT_PLUGINS)
        string(REGEX MATCH "^([^:]*):(.*)$" _ ${entry}) # "dir:Qt6::Target"
        install(FILES $<TARGET_FILE:${CMAKE_MATCH_2}> DESTINATION ${CMAKE_MATCH_1})
    endforeach()
    install(FILES ${EXPT_MINGW_RUNTIME_DLLS} DESTINATION .)
    install(PROGRAMS ${EXPT_WINDOWS_TESSERACT_PREFIX}/bin/tesseract.exe DESTINATION tesseract)
    install(FILES ${EXPT_WINDOWS_TESSERACT_PREFIX}/tessdata/eng.traineddata DESTINATION tesseract/tessdata)

    # The Debian version of the Qt source, for the players' text and the licences.
    file(STRINGS ${EXPT_WINDOWS_QT_PREFIX}/build-options.txt EXPT_QT_SOURCE_VERSION LIMIT_COUNT 1)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt ${CMAKE_BINARY_DIR}/README-Windows.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/README-Windows.txt DESTINATION .)

    # Licence notices: Qt (LGPL-3.0 with the GPL-3.0 text it builds on, the notices of the bundled
    # libraries it was built with, and where its source is), libspng (BSD-2-Clause), zlib, spdlog
    # and fmt (MIT), nlohmann/json (MIT), the MinGW runtime (GCC runtime library exception;
    # winpthreads: MIT), and Tesseract (Apache-2.0) with Leptonica, libpng and the English data.
    # Debian's copyright files carry the texts of the Debian packages used as they are.
    install(DIRECTORY ${EXPT_WINDOWS_QT_PREFIX}/share/licenses/qt/ DESTINATION licenses/qt)
    install(FILES ${EXPT_WINDOWS_SPNG_PREFIX}/share/licenses/libspng.txt DESTINATION licenses)
    foreach(entry zlib:libz-mingw-w64-dev spdlog:libspdlog-dev fmt:libfmt-dev nlohmann-json:nlohmann-json3-dev
                  mingw-gcc-runtime:gcc-mingw-w64-base mingw-w64-winpthreads:mingw-w64-common)
        string(REGEX REPLACE ":.*" "" name ${entry})
        string(REGEX REPLACE "^[^:]*:" "" package ${entry})
        install(FILES /usr/share/doc/${package}/copyright DESTINATION licenses RENAME ${name}.txt)
    endforeach()
    install(DIRECTORY ${EXPT_WINDOWS_TESSERACT_PREFIX}/licenses/ DESTINATION licenses/tesseract)
    install(FILES ${EXPT_WINDOWS_TESSERACT_PREFIX}/sources.txt DESTINATION licenses/tesseract RENAME SOURCE.txt)

    # What ships is stripped of symbols and debug sections, which are more than half its size; the
    # build folder keeps the programs whole, for debugging.
    install(CODE "
        foreach(_expt_binary IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            if(NOT _expt_binary MATCHES [[\\.(exe|dll)$]])
                continue()
            endif()
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all \"\${_expt_binary}\"
                            RESULT_VARIABLE _expt_rc)
            if(NOT _expt_rc EQUAL 0)
                message(FATAL_ERROR \"Could not strip \${_expt_binary}\")
            endif()
        endforeach()")

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME ExpTracker-${PROJECT_VERSION}-windows-x64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(UNIX AND NOT APPLE)
    # A self-contained folder under /opt, as the program keeps its files beside itself; it must
    # be writable by the player (the program says so on standard error when it is not).
    if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
        set(CMAKE_INSTALL_PREFIX /opt/exp-tracker CACHE PATH "Install folder" FORCE)
    endif()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /opt/exp-tracker)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tesseract-ocr, tesseract-ocr-eng")
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
endif()
include(CPack)
