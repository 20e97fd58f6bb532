# The Debian packages, made by `cpack -G DEB` in the build folder (scripts/package-check.sh
# makes and checks them), split as Debian ships a daemon:
#   korvel-doorlock        the headless server, the encoder libraries, the systemd unit
#                          korvel-doorlock.service, the maintainer scripts that make the
#                          service's user and never touch its data, an example Option.ini;
#                          no Qt
#   korvel-doorlock-qt     the windows: the server's Qt windows module, the card test tool,
#                          KorvelHost
#   korvel-doorlock-tools  encoder-sim and pmsclient
#   korvel-doorlock-dev    the kit: headers, static libraries, the CMake package
# Each holds its components of cmake/KorvelPackage.cmake under /usr, stripped, with the
# dependencies dpkg-shlibdeps finds, and the files only a package carries (components
# deb-*, which a plain `cmake --install` leaves out): its copyright and changelog, and for
# the server the unit and the example, for the kit the static libraries stripped.
set(korvel_deb_prefix /usr)
set(korvel_deb_name korvel-doorlock)
set(korvel_deb_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${korvel_deb_name})
set(CPACK_PACKAGE_CONTACT "Korvel maintainers <maintainers@users.noreply.c-seed-7d8637ed.example>"
  CACHE STRING "the Maintainer of the Debian package")

set(KORVEL_UNIT_BINDIR ${korvel_deb_prefix}/${CMAKE_INSTALL_BINDIR})
configure_file(packaging/debian/korvel-doorlock.service.in
  ${CMAKE_BINARY_DIR}/debian/korvel-doorlock.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/debian/korvel-doorlock.service
  DESTINATION lib/systemd/system COMPONENT deb-server EXCLUDE_FROM_ALL)

# A native package's changelog, compressed as policy wants it; its date is the build's.
string(TIMESTAMP KORVEL_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(KORVEL_DEB_VERSION ${PROJECT_VERSION})
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
# Every package's own copyright and changelog.
foreach(group server qt tools dev)
  set(package ${korvel_deb_name}-${group})
  if(group STREQUAL server)
    set(package ${korvel_deb_name})
  endif()
  install(FILES packaging/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT deb-${group} EXCLUDE_FROM_ALL)
endforeach()
install(FILES packaging/debian/Option.ini.example DESTINATION ${korvel_deb_doc}/examples
  RENAME Option.ini COMPONENT deb-server EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME ${korvel_deb_name} COMPONENT deb-server EXCLUDE_FROM_ALL)
install(FILES packaging/debian/lintian-overrides-qt DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME ${korvel_deb_name}-qt COMPONENT deb-qt EXCLUDE_FROM_ALL)
# The kit's static libraries without their debugging sections, as Debian ships them; a
# plain `cmake --install` keeps them for a developer's debugger. The kit's package
# installs this component after its libraries, into the same staging folder.
install(CODE [[
  file(GLOB korvel_archives "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/korvel/*.a")
  if(korvel_archives)
    execute_process(COMMAND strip --strip-debug --remove-section=.comment
      --enable-deterministic-archives ${korvel_archives} COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] COMPONENT deb-dev EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${korvel_deb_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${korvel_deb_prefix})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL server deb-server windows deb-qt tools deb-tools dev deb-dev)
set(korvel_deb_same "(= ${PROJECT_VERSION})")

# The synopsis is the summary; CPack indents the description's lines and marks the empty
# one.
set(korvel_deb_about "KorvelDoorlock answers a hotel property-management system's requests (one XML
request per TCP connection) by issuing, reading and erasing guest key cards
through an RF key-card encoder on a serial port, keeps room start times and
card records in a database, and logs every request in a daily log.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME ${korvel_deb_name})
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "${korvel_deb_name}-qt, ${korvel_deb_name}-tools")
set(CPACK_DEBIAN_SERVER_DESCRIPTION
  "hotel door-lock interface server between the PMS and an RF key-card encoder
${korvel_deb_about}

This package holds the headless server, the encoder libraries and the systemd
service korvel-doorlock, which runs the server on /var/lib/korvel-doorlock.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
  ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
  ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)

set(CPACK_DEBIAN_QT_PACKAGE_NAME ${korvel_deb_name}-qt)
set(CPACK_DEBIAN_QT_PACKAGE_SECTION net)
set(CPACK_DEBIAN_QT_PACKAGE_DEPENDS "${korvel_deb_name} ${korvel_deb_same}")
set(CPACK_DEBIAN_QT_DESCRIPTION
  "hotel door-lock interface server - windows and card test tool
${korvel_deb_about}

This package holds the server's Qt windows (KorvelDoorlock without --headless),
the card test tool cardbench and KorvelHost, the police and member-card host.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${korvel_deb_name}-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "hotel door-lock interface server - encoder simulator and PMS client
${korvel_deb_about}

This package holds encoder-sim, an encoder on a pseudo-terminal, and
pmsclient, which sends one request as the PMS does: for trying and testing an
installation.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${korvel_deb_name}-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "${korvel_deb_name} ${korvel_deb_same}, qt6-base-dev, libexpat1-dev, libsqlite3-dev, libsodium-dev, unixodbc-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "hotel door-lock interface server - kit for hosts of one's own
${korvel_deb_about}

This package holds the headers, static libraries and CMake package
KorvelDoorlock (Korvel::InterfaceHost, Korvel::QtWindows) for building a host
with a police or member-card back end of one's own.")

# CPack writes its configuration from the variables above; the components and their
# groups come after it.
include(CPack)
cpack_add_component_group(server)
cpack_add_component(server GROUP server)
cpack_add_component(deb-server GROUP server)
cpack_add_component_group(qt)
cpack_add_component(windows GROUP qt)
cpack_add_component(deb-qt GROUP qt)
cpack_add_component_group(tools)
cpack_add_component(tools GROUP tools)
cpack_add_component(deb-tools GROUP tools)
cpack_add_component_group(dev)
cpack_add_component(dev GROUP dev)
cpack_add_component(deb-dev GROUP dev)
