# nlohmann-json for the cross build: the host's header-only package, seen through a folder
# that holds nothing but its headers.
include(${CMAKE_CURRENT_LIST_DIR}/../host-headers.cmake)
velmoran_host_headers(nlohmann_json::nlohmann_json nlohmann)
set(nlohmann_json_VERSION 3.11.2)
