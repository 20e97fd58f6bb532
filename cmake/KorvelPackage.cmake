# What `cmake --install` puts into the prefix: the programs in bin/, the manual
# pages, the encoder libraries and the host libraries in lib/korvel/, the headers a host
# includes under include/korvel/, and the CMake package KorvelDoorlock with imported
# targets Korvel::*.
# Each file belongs to one of four components, the Debian packages
# (cmake/KorvelDebianPackage.cmake): server (the headless server and the encoder
# libraries: no Qt), windows (the Qt windows, the card test tool and KorvelHost, which link
# Qt), tools (encoder-sim and pmsclient) and dev (the kit). A plain `cmake --install`
# installs all four.
# The same Korvel:: names exist as aliases in this tree, so examples/ builds either way.
include(CMakePackageConfigHelpers)

if(WIN32)
  set(korvel_programs KorvelDoorlock KorvelDoorlockConsole KorvelHost cardbench cardbench-plain)
else()
  set(korvel_programs KorvelDoorlock KorvelHost cardbench cardbench-plain encoder-sim pmsclient)
  # The status view's HTTP, which the programs load for a status view (host/StatusHttp.h).
  install(TARGETS korvel-status-http LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel
    COMPONENT server)
  # The Qt windows KorvelDoorlock loads for a windowed run (app/QtWindowsModule.h).
  install(TARGETS korvel-qt-windows LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel
    COMPONENT windows)

  # The manual pages, compressed as man expects them: the daemon in section 8, its
  # settings file in 5, the other programs in 1.
  set(korvel_man_targets)
  foreach(entry KorvelDoorlock.8:server Option.ini.5:server KorvelHost.1:windows
          cardbench.1:windows cardbench-plain.1:windows encoder-sim.1:tools pmsclient.1:tools)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 page)
    list(GET entry 1 component)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    set(built ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${built}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/man/${page} ${built}
      COMMAND gzip -9nf ${built}
      DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page} VERBATIM)
    list(APPEND korvel_man_targets ${built}.gz)
    install(FILES ${built}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
      COMPONENT ${component})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${korvel_man_targets})
endif()
install(TARGETS KorvelDoorlock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
list(REMOVE_ITEM korvel_programs KorvelDoorlock)
if(NOT WIN32)
  install(TARGETS encoder-sim pmsclient RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT tools)
  list(REMOVE_ITEM korvel_programs encoder-sim pmsclient)
endif()
install(TARGETS ${korvel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT windows)

# Library target and its exported name. On Windows the encoder DLLs go to bin/ beside the
# programs, and the import libraries that bind them by their plain names to lib/korvel.
set(korvel_libraries
  platform:Platform common:Common server:Server host:Host encoder:Encoder rfdll:rfdll hotel1:hotel1 doorlock:Doorlock
  backendapi:BackEndApi backend:BackEnd member:Member police:Police app:InterfaceHost)
if(WIN32)
  list(APPEND korvel_libraries rfdll_import:rfdll_import hotel1_import:hotel1_import
    hostwin32:HostForms doorlockwin32:DoorlockForms memberwin32:MemberForms appwin32:Win32Windows)
  foreach(dll rfdll hotel1)
    install(FILES ${CMAKE_BINARY_DIR}/encoder/lib${dll}-import.a
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel COMPONENT dev)
  endforeach()
else()
  list(APPEND korvel_libraries hostqt:HostForms doorlockqt:DoorlockForms memberqt:MemberForms
    appqt:QtWindows)
endif()
set(korvel_library_targets)
foreach(entry IN LISTS korvel_libraries)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 target)
  list(GET entry 1 name)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(Korvel::${name} ALIAS ${target})
  list(APPEND korvel_library_targets ${target})
endforeach()
install(TARGETS ${korvel_library_targets} EXPORT KorvelDoorlockTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel COMPONENT server
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel)

# The headers of InterfaceHost.h, its windows, CommandLine.h, the two back-end contracts,
# the C interface of back-end libraries, the text and INI helpers a back end may use and
# the command-line reader with the program's arguments a host of one's own may use, with
# everything they include.
set(korvel_headers
    common/CommandLineReader.h common/DateTime.h common/IniFile.h common/Text.h
    platform/Process.h doorlock/BaseDoorlockUnit.h
    host/InterfaceMode.h host/MessageBox.h app/CommandLine.h app/InterfaceHost.h
    app/WindowedView.h backend/korvel_backend.h backend/BackEndLibrary.h backend/LibraryCall.h
    member/BaseMemberUnit.h member/LibraryMemberUnit.h police/BasePoliceUnit.h
    police/LibraryPoliceUnit.h)
if(WIN32)
  list(APPEND korvel_headers app/Win32Windows.h)
else()
  list(APPEND korvel_headers app/QtWindows.h)
endif()
foreach(header IN LISTS korvel_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel/${folder}
    COMPONENT dev)
endforeach()

set(korvel_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KorvelDoorlock)
install(EXPORT KorvelDoorlockTargets NAMESPACE Korvel:: DESTINATION ${korvel_package_dir}
  COMPONENT dev)
configure_package_config_file(cmake/KorvelDoorlockConfig.cmake.in
  ${CMAKE_BINARY_DIR}/KorvelDoorlockConfig.cmake INSTALL_DESTINATION ${korvel_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KorvelDoorlockConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KorvelDoorlockConfig.cmake
              ${CMAKE_BINARY_DIR}/KorvelDoorlockConfigVersion.cmake
              cmake/KorvelDependencies.cmake
        DESTINATION ${korvel_package_dir} COMPONENT dev)
