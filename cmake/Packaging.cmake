# The program's own Debian package: the format that the updater installs. `cpack` in the build
# directory writes quillmarket_<version>_<arch>.deb. The program is installed by src/main, its
# install helper by src/updater.

set(QUILL_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/packaging/quillmarket.desktop)
file(WRITE ${QUILL_DESKTOP_ENTRY}
"[Desktop Entry]
Type=Application
Name=quillmarket
Comment=quillmarket desktop shell and local wallet
Exec=quillmarket
Icon=quillmarket
Terminal=false
Categories=Network;Finance;
StartupWMClass=quillmarket
")
install(FILES ${QUILL_DESKTOP_ENTRY} DESTINATION share/applications)

foreach(size 32x32 128x128)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${size}.png
          DESTINATION share/icons/hicolor/${size}/apps RENAME quillmarket.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128@2x.png
        DESTINATION share/icons/hicolor/256x256/apps RENAME quillmarket.png)

# pkexec shows this action's message when the program runs the install helper.
set(QUILL_POLKIT_POLICY ${CMAKE_BINARY_DIR}/packaging/com.quillmarket.desktop.install-update.policy)
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_update.policy.in ${QUILL_POLKIT_POLICY} @ONLY)
install(FILES ${QUILL_POLKIT_POLICY} DESTINATION share/polkit-1/actions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmarket)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quillmarket desktop shell and local wallet")
set(CPACK_PACKAGE_VENDOR "quillmarket")
set(CPACK_PACKAGING_INSTALL_PREFIX ${QUILL_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quillmarket <desktop@quillmarket.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The shared libraries' packages come from dpkg-shlibdeps; the wallet needs a Secret Service.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
# The program runs its install helper through pkexec when it does not run as root.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec")
include(CPack)
