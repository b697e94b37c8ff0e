# Builds the whole MinGW cross build, going on past failures, then removes every program that is
# not up to date: a compile error then fails that program's tests instead of running an old copy,
# and the native build goes on.
# cmake -DBUILD_DIR=... -DMAKE_PROGRAM=ninja -P build_tree.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -- -k 0 RESULT_VARIABLE rc)
if(rc EQUAL 0)
    return()
endif()
# Every program of the tree, as ninja knows it ("bin/name.exe: phony" and the like).
execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -t targets all OUTPUT_VARIABLE targets)
string(REGEX MATCHALL "(^|\n)bin/[^/:\n]+\\.exe:" programs "${targets}")
foreach(program IN LISTS programs)
    string(REGEX REPLACE "^\n?(.*):$" "\\1" program "${program}")
    execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -n ${program}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE dry_rc)
    # A dry run always lists the glob check and CMake's re-run (it cannot run them); a program
    # is out of date when something is still to be compiled or linked for it.
    if(NOT dry_rc EQUAL 0 OR out MATCHES "(Building|Linking) ")
        message(WARNING "${program} did not build for Windows; its tests will fail")
        file(REMOVE ${BUILD_DIR}/${program})
    endif()
endforeach()
