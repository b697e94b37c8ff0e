# GoogleTest for the MinGW cross build, compiled from Debian's sources in /usr/src/googletest.
if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
# Recent GoogleTest sources name their targets GTest::... themselves; older ones do not.
foreach(_lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_lib})
        add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
endforeach()
set(GTest_FOUND TRUE)
