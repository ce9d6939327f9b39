# GoogleTest for the cross build, compiled from the host's source package; a plain
# find_package(GTest) lands here.
include(${CMAKE_CURRENT_LIST_DIR}/../gtest-from-source.cmake)
