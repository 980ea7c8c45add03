# What `cmake --install` puts where, and the Debian package `cpack -G DEB` builds from it.
include(GNUInstallDirs)

install(TARGETS zeva zeva-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop entry also marks an installed ZEVA, which keeps its program folder in the home folder.
install(FILES packaging/zeva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zeva.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES doc/zeva-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ARCHITECTURE.md LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zeva)

set(CPACK_PACKAGE_NAME zeva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZEVA developers")
set(CPACK_PACKAGE_CONTACT "The ZEVA developers <zeva@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "See how music tracks were mastered")
set(CPACK_PACKAGE_DESCRIPTION
    "ZEVA measures how the samples of WAVE tracks ripped from CDs are spread between amplitude limits \
taken from each track's peak, the crest factor, the amplifier's RMS voltage and slew rate, and the samples \
at the peak; it draws the distribution, a Lissajous figure, the waveform and the spectrum. The desktop \
program ZEVA has an Italian interface; zeva-cli runs the same analysis without a window.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/zeva")
# The libraries the programs link (Qt 6, libsndfile, libFLAC, SQLite, xxHash) come from
# dpkg-shlibdeps when it is there (dpkg-dev), else from this list of Debian 12's packages.
find_program(ZEVA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEVA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, libsndfile1, libflac12, libsqlite3-0, libxxhash0, libstdc++6, libc6")
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
