# The cross compiler must not see the host's /usr/include (glibc headers would shadow MinGW's),
# so the header-only libraries are linked one by one into a private include folder.
function(expt_host_headers out)
    set(dir ${CMAKE_BINARY_DIR}/host-headers)
    foreach(name IN LISTS ARGN)
        if(NOT EXISTS ${dir}/${name})
            file(MAKE_DIRECTORY ${dir})
            file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
        endif()
    endforeach()
    set(${out} ${dir} PARENT_SCOPE)
endfunction()
