# What `cmake --install` puts in place, and the Debian package CPack builds from it
# (`cpack -G DEB` in a release build folder).
#
#   bin/tessaly, bin/tessaly-start       the program, and its launcher that prepares the
#                                        operator's working folder from the factory files
#   bin/tessaly-cli, bin/tessaly-sim     the headless tool and the virtual module
#   share/tessaly/eModuleSave/default    the factory theme files (installed by app/factory_theme)
#   share/applications/tessaly.desktop   the desktop entry, which runs tessaly-start
#   share/icons/hicolor/scalable/apps/tessaly.svg

include(GNUInstallDirs)

install(TARGETS tessaly-cli tessaly-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tessaly)
  install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/tessaly-start DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessaly.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessaly.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "QX Tessaly")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configures and operates networks of multiviewer modules")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "QX Tessaly finds multiviewer modules on the network, edits their display layouts, settings, "
  "presets and theme elements, and works offline from a local mirror of their files. "
  "With tessaly-cli for scripted operations and tessaly-sim, a virtual module.")
set(CPACK_PACKAGE_CONTACT "QX Tessaly developers <tessaly@example.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY tessaly)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Libraries the programs link are found by dpkg-shlibdeps where it is installed (dpkg-dev);
# what they load at run time is named here: the window system plugins and the fonts the text
# rendering draws with.
find_program(TESSALY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TESSALY_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, qt6-qpa-plugins, fonts-dejavu-core")
endif()
include(CPack)
