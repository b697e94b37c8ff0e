# nlohmann/json for the MinGW cross build: Debian's header-only library.
include(${CMAKE_CURRENT_LIST_DIR}/header_dirs.cmake)
if(NOT TARGET nlohmann_json::nlohmann_json)
    expt_host_headers(_expt_headers nlohmann)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_expt_headers})
endif()
set(nlohmann_json_VERSION 3.11.2)
set(nlohmann_json_FOUND TRUE)
