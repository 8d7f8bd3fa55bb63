# What lets the desktop know the program (its AppStream metadata, a screenshot of its window,
# and the descriptor's MIME type where the system lacks it) and the Debian package that
# `cpack -G DEB` builds from the install rules. scripts/package.sh builds the package.
include(GNUInstallDirs)

set(VELMARET_MAINTAINER "The Velmaret developers <velmaret@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the Debian package")
set(VELMARET_HOMEPAGE "https://velmaret.github.io/" CACHE STRING "The project's home page")

if(TARGET velmaret)
  install(FILES packaging/io.github.velmaret.Velmaret.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # Made by the window tests (app_tests); the metadata's screenshot is this file, published.
  install(FILES ${PROJECT_BINARY_DIR}/screenshots/main-window.png OPTIONAL
          DESTINATION ${CMAKE_INSTALL_DATADIR}/velmaret/screenshots)
  # Debian's shared-mime-info defines the descriptor's type (*.jad, "MIDlet-" at offset 0); a
  # system whose database does not gets the program's own definition.
  set(VELMARET_SYSTEM_MIME /usr/share/mime/packages/freedesktop.org.xml)
  set(system_defines_jad OFF)
  if(EXISTS ${VELMARET_SYSTEM_MIME})
    file(STRINGS ${VELMARET_SYSTEM_MIME} jad_type REGEX "type=\"text/vnd.sun.j2me.app-descriptor\"")
    if(jad_type)
      set(system_defines_jad ON)
    endif()
  endif()
  if(NOT system_defines_jad)
    install(FILES packaging/jad-mime.xml RENAME velmaret.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmaret)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${VELMARET_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write Java Application Descriptors for MIDlet-suite JARs")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmaret is a small tool for developers of Java ME applications. It\n"
    "writes, beside each MIDlet-suite JAR, its Java Application Descriptor\n"
    "(.jad): the JAR's size and file name, then the attributes of the JAR's\n"
    "manifest.\n"
    "\n"
    "The package holds the window velmaret (with a Russian interface), which\n"
    "keeps a list of JARs, and the command-line front end velmaret-cli, which\n"
    "writes descriptors for whole folders, lists, tests and extracts ZIP and\n"
    "JAR archives with its own archive reader, and checks a suite for what a\n"
    "device's installer would refuse, and serves suites to phones over the\n"
    "air.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMARET_HOMEPAGE}")
# The libraries come from the binaries themselves; the window's Russian texts of Qt's own
# dialogs (qtbase_ru) are data that no library link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# velmaret-cli serve loads libmicrohttpd when it starts, so no link shows that one either.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libmicrohttpd12)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The staged tree is made Debian's way (stripped programs, compressed manual pages, copyright
# and changelog) by a script of its own.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianStage.cmake)
set(CPACK_VELMARET_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VELMARET_STRIP ${CMAKE_STRIP})
set(CPACK_VELMARET_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
include(CPack)
