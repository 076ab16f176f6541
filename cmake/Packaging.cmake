# What `cmake --install` puts where (GNUInstallDirs), and the Debian package made from the same
# tree with CPack (`cpack -G DEB`, or `cpack --preset release`):
#   bin/lirnato, bin/lirnato-sim (sim/CMakeLists.txt)
#   share/applications/<id>.desktop              the menu entry, with the demo as an action
#   share/metainfo/<id>.metainfo.xml             AppStream: description, screenshots, releases
#   share/icons/hicolor/<size>/apps/<id>.png     the icon at 16 to 256 pixels, and scalable/ SVG
#   share/man/man1/lirnato.1.gz, lirnato-sim.1.gz
#   share/doc/lirnato/copyright, changelog.gz    what a Debian package must carry
# <id> is LIRNATO_APP_ID. Included by the top-level CMakeLists.txt once the program's target
# exists.
include(GNUInstallDirs)

set(LIRNATO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(LIRNATO_DIST_DIR ${PROJECT_BINARY_DIR}/packaging)

# The release date as the Debian changelog writes it ("Fri, 25 Dec 2026 00:00:00 +0000"); the
# weekday by Sakamoto's rule.
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" date_ok
       "${LIRNATO_RELEASE_DATE}")
if(NOT date_ok)
  message(FATAL_ERROR "LIRNATO_RELEASE_DATE must be YYYY-MM-DD, not ${LIRNATO_RELEASE_DATE}")
endif()
math(EXPR release_year "${CMAKE_MATCH_1}")
math(EXPR release_month "${CMAKE_MATCH_2}")
math(EXPR release_day "${CMAKE_MATCH_3}")
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR offset_index "${release_month} - 1")
list(GET month_offsets ${offset_index} month_offset)
set(year_for_weekday ${release_year})
if(release_month LESS 3)
  math(EXPR year_for_weekday "${release_year} - 1")
endif()
math(EXPR weekday "(${year_for_weekday} + ${year_for_weekday} / 4 - ${year_for_weekday} / 100 + \
${year_for_weekday} / 400 + ${month_offset} + ${release_day}) % 7")
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekday_names ${weekday} weekday_name)
list(GET month_names ${offset_index} month_name)
set(LIRNATO_RELEASE_DATE_RFC2822
    "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${release_year} 00:00:00 +0000")

configure_file(${LIRNATO_PACKAGING_DIR}/${LIRNATO_APP_ID}.metainfo.xml.in
               ${LIRNATO_DIST_DIR}/${LIRNATO_APP_ID}.metainfo.xml @ONLY)
configure_file(${LIRNATO_PACKAGING_DIR}/changelog.in ${LIRNATO_DIST_DIR}/changelog @ONLY)
set(compressed "")
foreach(page lirnato lirnato-sim)
  configure_file(${LIRNATO_PACKAGING_DIR}/${page}.1.in ${LIRNATO_DIST_DIR}/${page}.1 @ONLY)
  list(APPEND compressed ${page}.1)
endforeach()
list(APPEND compressed changelog)

# Manual pages and the changelog go compressed, as Debian wants them: gzip -9, without the
# file's name and time, so the same tree gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_outputs "")
foreach(file IN LISTS compressed)
  add_custom_command(
    OUTPUT ${LIRNATO_DIST_DIR}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${LIRNATO_DIST_DIR}/${file} > ${LIRNATO_DIST_DIR}/${file}.gz
    DEPENDS ${LIRNATO_DIST_DIR}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed_outputs ${LIRNATO_DIST_DIR}/${file}.gz)
endforeach()
add_custom_target(lirnato_dist ALL DEPENDS ${compressed_outputs})

install(TARGETS lirnato RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LIRNATO_PACKAGING_DIR}/${LIRNATO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${LIRNATO_DIST_DIR}/${LIRNATO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 16 22 24 32 48 64 96 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lirnato-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${LIRNATO_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lirnato.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${LIRNATO_APP_ID}.svg)
install(FILES ${LIRNATO_DIST_DIR}/lirnato.1.gz ${LIRNATO_DIST_DIR}/lirnato-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LIRNATO_PACKAGING_DIR}/copyright ${LIRNATO_DIST_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lirnato)

# --- the Debian package -------------------------------------------------------------------------
set(CPACK_PACKAGE_NAME lirnato)
set(CPACK_PACKAGE_VENDOR "Lirnato")
set(CPACK_PACKAGE_CONTACT "Lirnato <packages@lirnato.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://lirnato.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time stock-quote client with its market simulator")
set(CPACK_PACKAGE_INSTALL_DIRECTORY lirnato)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME lirnato)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lirnato <packages@lirnato.example>")
# The extended description below the summary; CPack indents its lines as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Lirnato logs a subscriber in at an access server and shows a live push feed of
quotes, over TCP or an HTTP tunnel, in tables whose changed prices flash and
fade; its texts are Italian. The package also holds lirnato-sim, the market
simulator that plays every server the program talks to: 'lirnato --demo' runs
it inside the program.")
# The libraries' packages come from dpkg-shlibdeps; Qt's platform plugins are loaded at run time,
# so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own buttons in Italian; without them they read in English and the program runs on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
