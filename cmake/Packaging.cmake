# What `cmake --install` puts where, and the Debian package `cpack -G DEB` builds from it.
include(GNUInstallDirs)

# The package's maintainer: the identity the project's commits are made under.
set(ZEVA_MAINTAINER "Seed 6b5e49d0 maintainers <maintainers@users.noreply.c-seed-6b5e49d0.example>")
# Debian keeps a package's documents under the package's name.
set(zeva_docdir ${CMAKE_INSTALL_DATADIR}/doc/zeva)

install(TARGETS zeva zeva-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack, `cmake --install --strip`) also drops the compiler's notes, which a
# program does not need at run time, as a distribution strips its programs.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program $<TARGET_FILE_NAME:zeva> $<TARGET_FILE_NAME:zeva-cli>)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
# The desktop entry also marks an installed ZEVA, which keeps its program folder in the home folder.
install(FILES packaging/zeva.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zeva.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# LICENSE's text goes into the copyright file (below), as Debian keeps it.
install(FILES README.md ARCHITECTURE.md DESTINATION ${zeva_docdir})
# The reference the README links to, beside it as in the source tree.
file(GLOB zeva_doc_pages ${PROJECT_SOURCE_DIR}/doc/*.md)
install(FILES ${zeva_doc_pages} DESTINATION ${zeva_docdir}/doc)
install(DIRECTORY doc/images DESTINATION ${zeva_docdir}/doc)

# The manual pages and the changelog are installed compressed as Debian compresses them: gzip at
# its best, without the file's name and time, so that two builds give the same bytes.
find_program(ZEVA_GZIP gzip REQUIRED)
set(zeva_compressed)
foreach(file doc/ZEVA.1 doc/zeva-cli.1 packaging/changelog)
  get_filename_component(name ${file} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${copy}
    COMMAND ${ZEVA_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND zeva_compressed ${copy}.gz)
endforeach()
add_custom_target(zeva_compressed_files ALL DEPENDS ${zeva_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/ZEVA.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/compressed/zeva-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The version carries no Debian revision, so the package is a native one: its changelog is
# changelog.gz.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.gz DESTINATION ${zeva_docdir})

# The copyright file in Debian's machine-readable form, from LICENSE: its copyright line, and the
# licence's text as the licence paragraph's body (blank lines written " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE zeva_license)
if(NOT zeva_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEARS HOLDER\" before the licence's text")
endif()
set(zeva_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" zeva_license_text)
string(REPLACE "\n" "\n " zeva_license_text " ${zeva_license_text}")
string(REPLACE "\n \n" "\n .\n" zeva_license_text "${zeva_license_text}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ZEVA
Upstream-Contact: ${ZEVA_MAINTAINER}

Files: *
Copyright: ${zeva_copyright_holders}
License: Expat

License: Expat
${zeva_license_text}
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${zeva_docdir})

set(CPACK_PACKAGE_NAME zeva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZEVA developers")
set(CPACK_PACKAGE_CONTACT "${ZEVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "See how music tracks were mastered")
# One line of the control file each (CPack adds the leading blank): at most 79 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "ZEVA measures how music tracks ripped from CDs were mastered. For each track"
  "(WAVE, FLAC, AIFF, AIFF-C, W64, RF64 or CAF, with PCM or ALAC) it tells how"
  "the samples are spread between amplitude limits taken from the track's peak,"
  "the crest factor, an amplifier's RMS voltage and slew rate, and the samples"
  "at the peak; it draws the distribution, a Lissajous figure, the waveform and"
  "the spectrum."
  ""
  "The desktop program ZEVA has an Italian interface. zeva-cli runs the same"
  "analysis without a window, over whole libraries, and compares two releases"
  "of a track or an album.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries the programs link (Qt 6, libsndfile, libFLAC, SQLite, xxHash) come from
# dpkg-shlibdeps when it is there (dpkg-dev), else from this list of Debian 12's packages.
find_program(ZEVA_DPKG_SHLIBDEPS dpkg-shlibdeps)
# The window loads Qt's Italian translations for Qt's own dialogs and menus; it opens folders and
# pages with xdg-open.
if(ZEVA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libqt6widgets6, libqt6gui6, libqt6core6, libsndfile1, libflac12, libsqlite3-0, libxxhash0, libstdc++6, libc6, qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_GENERATOR DEB)
include(CPack)
