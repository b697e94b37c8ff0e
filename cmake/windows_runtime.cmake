# The DLLs the Windows programs load, laid out beside them in the bin folder as windeployqt lays
# them out: Qt's DLLs, its "windows" platform plugin, the Windows style and the ICO reader, and
# the MinGW C++ runtime that Qt and the programs share; and the Tesseract that ships with them,
# in tesseract\ with its tessdata\. cmake/packaging.cmake ships the same files.
set(EXPT_QT_DLLS Qt6::Core Qt6::Gui Qt6::Widgets)
set(EXPT_QT_PLUGINS
    platforms:Qt6::QWindowsIntegrationPlugin
    styles:Qt6::QWindowsVistaStylePlugin
    imageformats:Qt6::QICOPlugin)

set(EXPT_MINGW_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "The MinGW runtime ${dll} is not found by ${CMAKE_CXX_COMPILER}")
    endif()
    file(REAL_PATH "${path}" path)
    list(APPEND EXPT_MINGW_RUNTIME_DLLS ${path})
endforeach()

# Qt Test for the Qt test programs of the bin folder; the release leaves it out.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(_copy_commands)
foreach(target IN LISTS EXPT_QT_DLLS ITEMS Qt6::Test)
    list(APPEND _copy_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${EXPT_RUNTIME_DIR}/)
endforeach()
foreach(entry IN LISTS EXPT_QT_PLUGINS)
    # "dir:target"; a MATCH, since REPLACE would strip every "x:" of "Qt6::Name" in turn.
    string(REGEX MATCH "^([^:]*):(.*)$" _ ${entry})
    set(dir ${CMAKE_MATCH_1})
    set(target ${CMAKE_MATCH_2})
    list(APPEND _copy_commands
         COMMAND ${CMAKE_COMMAND} -E make_directory ${EXPT_RUNTIME_DIR}/${dir}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${EXPT_RUNTIME_DIR}/${dir}/)
endforeach()
add_custom_target(expt_windows_runtime ALL
    ${_copy_commands}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${EXPT_MINGW_RUNTIME_DLLS} ${EXPT_RUNTIME_DIR}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${EXPT_RUNTIME_DIR}/tesseract/tessdata
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${EXPT_WINDOWS_TESSERACT_PREFIX}/bin/tesseract.exe
            ${EXPT_RUNTIME_DIR}/tesseract/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${EXPT_WINDOWS_TESSERACT_PREFIX}/tessdata/eng.traineddata
            ${EXPT_RUNTIME_DIR}/tesseract/tessdata/
    COMMENT "Qt and MinGW runtime DLLs and Tesseract beside the Windows programs")
