# GoogleTest compiled from Debian's source package (/usr/src/googletest), for builds that
# cannot use the host's compiled libraries (the mingw-w64 cross build). Gives the targets a
# find_package(GTest) would: GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main.
if(NOT TARGET GTest::gtest)
  set(VELMORAN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source folder")
  if(NOT EXISTS ${VELMORAN_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest source in ${VELMORAN_GTEST_SOURCE_DIR}: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${VELMORAN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Newer GoogleTest sources name their targets so themselves.
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()
set(GTest_FOUND TRUE)
