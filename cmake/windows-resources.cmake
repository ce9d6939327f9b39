# Windows programs: version information (from the project's version) and a manifest in each
# .exe, and the editor's icon. Included by the top CMakeLists.txt on Windows.

# The version for C++ and the resource compiler: win32/main.cpp prints VELMORAN_VERSION_TEXT.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/velmoran_version.h CONTENT
  "#define VELMORAN_VERSION_COMMAS @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0\n#define VELMORAN_VERSION_TEXT \"@PROJECT_VERSION@\"\n"
  @ONLY)
set(VELMORAN_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)

# Gives `target` (named as its .exe) its version information with `description`, the manifest
# made from `manifest_in` (@VELMORAN_VERSION_QUAD@ in it is the version) and, when given after
# them, an icon.
function(velmoran_windows_resources target description manifest_in)
  set(VELMORAN_PROGRAM ${target})
  set(VELMORAN_DESCRIPTION "${description}")
  set(VELMORAN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
  configure_file(${manifest_in} ${VELMORAN_MANIFEST} @ONLY)
  set(VELMORAN_ICON_LINE "")
  if(ARGN)
    set(VELMORAN_ICON_LINE "1 ICON \"${ARGN}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows-program.rc.in ${rc} @ONLY)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${VELMORAN_MANIFEST} ${ARGN})
  target_sources(${target} PRIVATE ${rc})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR})
endfunction()
