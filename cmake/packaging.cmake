# packaging.cmake - what `cmake --install` puts where, and the packages CPack makes of it.
#
# Linux: the programs, the screensaver's files, a desktop entry, AppStream metadata, an icon,
# compressed manual pages, and the licence and changelog as Debian wants them, packaged as a
# .deb whose dependencies dpkg-shlibdeps works out from the binaries. Windows: the executables,
# pavo.scr, a readme and the licence, packaged as a zip and as an NSIS installer that puts
# pavo.scr where the screensaver settings list it and registers an uninstaller.
include(GNUInstallDirs)
set(CPACK_PACKAGE_NAME pavo)
set(CPACK_PACKAGE_VENDOR "the pavo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rotating four-dimensional hypercube, full screen")
# No address of the developers can be real: the .deb's lintian override says so.
set(CPACK_PACKAGE_CONTACT "pavo developers <pavo@invalid>")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# The packages, and cpack's own work folder (_CPack_Packages), in the build tree, wherever cpack
# was run from: not in the source tree.
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")

if(WIN32)
  set(pavo_install_targets pavo-frames)
  if(TARGET pavo)
    list(APPEND pavo_install_targets pavo)
  endif()
  install(TARGETS ${pavo_install_targets} RUNTIME DESTINATION .)
  if(TARGET pavo)
    install(PROGRAMS $<TARGET_FILE_DIR:pavo>/pavo.scr DESTINATION .)
    # A copy of pavo.exe installed as a file: stripped here as the targets are.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/pavo.scr\"
                      RESULT_VARIABLE pavo_strip_status)
      if(NOT pavo_strip_status EQUAL 0)
        message(FATAL_ERROR \"cannot strip pavo.scr\")
      endif()
    endif()")
  endif()
  install(FILES packaging/README-windows.txt DESTINATION . RENAME README.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME "pavo-${PROJECT_VERSION}-windows-x86_64")
  # The installer: 64-bit (Debian's makensis makes 32-bit ones unless told), under Program
  # Files, a Start-menu entry for the animation, pavo.scr in the system folder where the
  # screensaver settings find it, and an uninstaller in the list of installed programs.
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "pavo")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "pavo")
  set(CPACK_NSIS_PACKAGE_NAME "pavo")
  set(CPACK_NSIS_DISPLAY_NAME "pavo ${PROJECT_VERSION}")
  configure_file(packaging/windows/uninstalled.nsh.in "${CMAKE_BINARY_DIR}/uninstalled.nsh" @ONLY)
  set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include \\\"${CMAKE_BINARY_DIR}/uninstalled.nsh\\\"")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "pavo.exe")
  set(CPACK_PACKAGE_EXECUTABLES pavo "pavo")
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "CopyFiles /SILENT \\\"$INSTDIR\\\\pavo.scr\\\" \\\"$SYSDIR\\\\pavo.scr\\\"")
  # The uninstaller also removes the user's setting, and pavo as the chosen screensaver.
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!include \\\"${PROJECT_SOURCE_DIR}/packaging/windows/uninstall.nsh\\\"")
  # The installer's file name says what it is; the zip keeps the plain one.
  configure_file(packaging/cpack-options.cmake.in "${CMAKE_BINARY_DIR}/cpack-options.cmake" @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/cpack-options.cmake")
else()
  install(TARGETS pavo-frames RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages go compressed, as Debian wants them; man reads them either way.
  set(pavo_man_pages packaging/pavo-frames.1)
  if(TARGET pavo)
    list(APPEND pavo_man_pages packaging/pavo.6)
  endif()
  foreach(page ${pavo_man_pages})
    get_filename_component(name "${page}" NAME)
    string(REGEX REPLACE ".*\\." "" section "${name}")
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/man/${name}.gz"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
      COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/${page}" > "${CMAKE_BINARY_DIR}/man/${name}.gz"
      DEPENDS "${PROJECT_SOURCE_DIR}/${page}" VERBATIM)
    list(APPEND pavo_compressed_docs "${CMAKE_BINARY_DIR}/man/${name}.gz")
    install(FILES "${CMAKE_BINARY_DIR}/man/${name}.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/doc/changelog.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/doc"
    COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/packaging/debian/changelog" > "${CMAKE_BINARY_DIR}/doc/changelog.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog" VERBATIM)
  add_custom_target(pavo_compressed_docs ALL DEPENDS ${pavo_compressed_docs} "${CMAKE_BINARY_DIR}/doc/changelog.gz")
  install(FILES "${CMAKE_BINARY_DIR}/doc/changelog.gz" packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME pavo)
  if(TARGET pavo)
    install(TARGETS pavo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES packaging/pavo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/pavo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES packaging/io.github.pavo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # What makes pavo a screensaver: XScreenSaver finds its hacks in libexec/xscreensaver and
    # their descriptions in share/xscreensaver/config; the GNOME-family savers look in
    # share/applications/screensavers.
    # The hack is a relative link to the program, made where it is installed: in the build
    # folder it would point at nothing.
    file(RELATIVE_PATH pavo_from_hacks "/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver" "/${CMAKE_INSTALL_BINDIR}/pavo")
    install(CODE "set(hacks \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
      file(MAKE_DIRECTORY \"\${hacks}\")
      message(STATUS \"Installing: \${hacks}/pavo\")
      file(CREATE_LINK \"${pavo_from_hacks}\" \"\${hacks}/pavo\" SYMBOLIC)")
    install(FILES packaging/xscreensaver/pavo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
    install(FILES packaging/xscreensaver/pavo-screensaver.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME pavo.desktop)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "pavo fills the screen with the wireframe of a four-dimensional hypercube
that turns in four planes at once, in a colour that cycles with the
rotation, each frame showing the smear of its motion. It also runs as an
XScreenSaver hack. pavo-frames renders the same frames to BMP, PNG or
animated GIF files without a window.")
endif()
include(CPack)
