# The Debian package korvel-doorlock, made by `cpack -G DEB` in the build folder
# (scripts/package-check.sh makes and checks it): everything the install rules put into
# the prefix, under /usr, stripped, with the dependencies dpkg-shlibdeps finds, and the
# files only the package carries (component "debian", which a plain `cmake --install`
# leaves out): the systemd unit korvel-doorlock.service, the copyright and changelog
# files, an example Option.ini, the static libraries stripped, and the maintainer scripts that make the service's user and never touch its data.
set(korvel_deb_prefix /usr)
set(korvel_deb_name korvel-doorlock)
set(korvel_deb_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${korvel_deb_name})
set(CPACK_PACKAGE_CONTACT "Korvel maintainers <maintainers@users.noreply.c-seed-7d8637ed.example>"
  CACHE STRING "the Maintainer of the Debian package")

set(KORVEL_UNIT_BINDIR ${korvel_deb_prefix}/${CMAKE_INSTALL_BINDIR})
configure_file(packaging/debian/korvel-doorlock.service.in
  ${CMAKE_BINARY_DIR}/debian/korvel-doorlock.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/debian/korvel-doorlock.service
  DESTINATION lib/systemd/system COMPONENT debian EXCLUDE_FROM_ALL)

# A native package's changelog, compressed as policy wants it; its date is the build's.
string(TIMESTAMP KORVEL_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(KORVEL_DEB_VERSION ${PROJECT_VERSION})
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES packaging/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${korvel_deb_doc} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/Option.ini.example DESTINATION ${korvel_deb_doc}/examples
  RENAME Option.ini COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME ${korvel_deb_name} COMPONENT debian EXCLUDE_FROM_ALL)
# The kit's static libraries without their debugging sections, as Debian ships them; a
# plain `cmake --install` keeps them for a developer's debugger. The package's component
# is installed after the default one, into the same staging folder.
install(CODE [[
  file(GLOB korvel_archives "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/korvel/*.a")
  if(korvel_archives)
    execute_process(COMMAND strip --strip-debug --remove-section=.comment
      --enable-deterministic-archives ${korvel_archives} COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${korvel_deb_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${korvel_deb_prefix})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "hotel door-lock interface server between the PMS and an RF key-card encoder")
# The synopsis is the summary; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "KorvelDoorlock answers a hotel property-management system's requests (one XML
request per TCP connection) by issuing, reading and erasing guest key cards
through an RF key-card encoder on a serial port, keeps room start times and
card records in a database, and logs every request in a daily log.

The package holds the server (Qt windows, or --headless), the card test tool
cardbench, the encoder libraries, the encoder simulator and PMS client for
tests, the kit for building a host of one's own, and the systemd service
korvel-doorlock, which runs the headless server on /var/lib/korvel-doorlock.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
  ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
  ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# One package of the default component and the package's own files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
