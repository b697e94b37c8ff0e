# spdlog for the MinGW cross build: Debian's headers, header-only, with Debian's fmt header-only.
include(${CMAKE_CURRENT_LIST_DIR}/header_dirs.cmake)
if(NOT TARGET spdlog::spdlog)
    expt_host_headers(_expt_headers spdlog fmt)
    add_library(spdlog::spdlog INTERFACE IMPORTED)
    set_target_properties(spdlog::spdlog PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${_expt_headers}
        INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
endif()
set(spdlog_FOUND TRUE)
