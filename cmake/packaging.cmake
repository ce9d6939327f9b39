# What a Linux install holds beside the programs, and the Debian package made of it:
# the manual pages velmoran(1) and velmoran-cli(1), made by help2man from the programs' own
# --help and --version (so that page and help cannot differ); the bash completion of
# velmoran-cli; the file types of scene and exchange files; the desktop entry, icon and
# AppStream metadata (its releases from CHANGELOG.md); the changelog. Included by the top
# CMakeLists.txt after the programs, on Linux only.

set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
set(data_dir ${PROJECT_SOURCE_DIR}/app/data)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/velmoran)

# The changelog, compressed the way Debian wants it (-n: no name or time in the header).
# A version without a Debian revision makes a native package, whose changelog is changelog.gz.
file(CONFIGURE OUTPUT ${packaging_dir}/changelog CONTENT "${VELMORAN_DEBIAN_CHANGELOG}")
add_custom_command(
  OUTPUT ${packaging_dir}/changelog.gz
  COMMAND gzip -9nf -k ${packaging_dir}/changelog
  DEPENDS ${packaging_dir}/changelog
  COMMENT "Compressing the changelog")
set(packaging_outputs ${packaging_dir}/changelog.gz)
install(FILES ${packaging_dir}/changelog.gz DESTINATION ${doc_dir})

# Manual pages, compressed. help2man runs each program for its --help and --version; neither
# needs a display.
option(VELMORAN_MANUALS "Make the manual pages (runs the programs)" ON)
if(VELMORAN_MANUALS)
  find_program(VELMORAN_HELP2MAN help2man REQUIRED)
  set(manual_programs velmoran-cli)
  if(TARGET velmoran AND VELMORAN_BUILD_APP)
    list(APPEND manual_programs velmoran)
  endif()
  set(manual_name_velmoran "desktop editor for the records of scene2.bin scene files")
  set(manual_name_velmoran-cli "read, check and change scene2.bin scene files from scripts")
  set(manual_see_velmoran "velmoran-cli(1)")
  set(manual_see_velmoran-cli "velmoran(1)")
  foreach(program IN LISTS manual_programs)
    set(page ${packaging_dir}/${program}.1)
    file(CONFIGURE OUTPUT ${packaging_dir}/${program}.h2m
         CONTENT "[SEE ALSO]\n.BR ${manual_see_${program}}\n\nThe home page: ${VELMORAN_HOMEPAGE}\n")
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${VELMORAN_HELP2MAN} --no-info --section=1 "--name=${manual_name_${program}}"
              --include=${packaging_dir}/${program}.h2m --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program} ${packaging_dir}/${program}.h2m
      COMMENT "Making the manual page ${program}(1)")
    list(APPEND packaging_outputs ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
add_custom_target(velmoran_packaging ALL DEPENDS ${packaging_outputs})

# Completion: bash-completion loads completions/NAME when NAME is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/cli/velmoran-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velmoran-cli)

# File types (shared-mime-info), the desktop entry, icon and AppStream metadata.
install(FILES ${data_dir}/${VELMORAN_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${VELMORAN_APP_ID}.xml)
if(VELMORAN_BUILD_APP)
  configure_file(${data_dir}/${VELMORAN_APP_ID}.metainfo.xml.in
                 ${packaging_dir}/${VELMORAN_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${data_dir}/${VELMORAN_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${data_dir}/${VELMORAN_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${packaging_dir}/${VELMORAN_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package: `cmake --build build --target package` makes velmoran_<version>_amd64.deb,
# its dependencies found by dpkg-shlibdeps (dpkg-dev). scripts/package-linux.sh makes it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmoran)
set(CPACK_PACKAGE_VENDOR Velmoran)
set(CPACK_PACKAGE_CONTACT "${VELMORAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the records of scene2.bin scene files")
# One paragraph a line as the package shows it; CPack indents each line by one space.
set(CPACK_PACKAGE_DESCRIPTION "\
Velmoran is a desktop editor for game modders. It opens a game's scene file
(scene2.bin) and lists its objects, definitions, init scripts and UV-scrolling
records by name. It finds a record by its name, exports records to .dnc
exchange files and imports them into another scene, copies records straight
from one scene into another, deletes records, renames records with a prefix
and a postfix, and changes the scene's draw distance. It shows a record's
fields and bytes and marks the records another scene lacks. Every change can
be undone, and every byte it does not interpret is written back unchanged.
The window speaks Russian or English.
.
The package holds the editor (velmoran, a Qt 6 window) and velmoran-cli,
which lists, dumps, shows, compares, exports, imports, copies, deletes and
renames from scripts.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORAN_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own translations: the file dialogs in Russian when the window speaks Russian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
