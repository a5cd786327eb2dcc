# SPDX-License-Identifier: GPL-3.0-or-later
# Installing Zorvik as a desktop application (the program and its panel library are installed by
# src/app) and packaging it as a Debian package with CPack:
#   cmake --install <build> [--prefix <dir>]     (scripts/package runs cpack in a release build)
include(GNUInstallDirs)

set(ZORVIK_APPLICATION_ID com.zorvik.workmodes)
set(ZORVIK_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

# The menu entry, the software-centre description and the icon in the hicolor theme's sizes.
install(FILES ${ZORVIK_DATA_DIR}/${ZORVIK_APPLICATION_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZORVIK_DATA_DIR}/${ZORVIK_APPLICATION_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${ZORVIK_DATA_DIR}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The licence in Debian's machine-readable form, where every package keeps it.
install(FILES ${ZORVIK_DATA_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvik)

# The Debian package: zorvik_<version>_<arch>.deb, installed under /usr. The libraries it links are
# found by dpkg-shlibdeps (dpkg-dev); what Qt loads at run time is listed by hand: the QML modules
# the panel imports and the platform plugins.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray utility that keeps the screen on and the computer awake")
set(ZORVIK_PACKAGE_MAINTAINER "Zorvik Work Modes developers" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ZORVIK_PACKAGE_MAINTAINER}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME zorvik)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line of the control file's Description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Zorvik Work Modes switches the computer into and out of work modes from a cup
icon in the system tray: keep the screen on, keep the system from idle sleep.
It asks the desktop's own services for these holds and releases them when it
quits.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-wayland")
# On a Chinese desktop the panel's texts are Chinese (the English translation is built into the
# program). Forcing dark from a theme without a dark variant (XFCE's, MATE's
# and Cinnamon's defaults among them) goes to Adwaita-dark, which GTK 3 does not carry itself.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, gnome-themes-extra")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
