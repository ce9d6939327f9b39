# CLI11 for the cross build: the host's header-only package, seen through a folder that holds
# nothing but its headers (the host's /usr/include must not reach the cross compiler).
include(${CMAKE_CURRENT_LIST_DIR}/../host-headers.cmake)
velmoran_host_headers(CLI11::CLI11 CLI)
set(CLI11_VERSION 2.1.2)
