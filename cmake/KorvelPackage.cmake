# What `cmake --install` puts into the prefix: the programs in bin/, the server's manual
# page, the encoder libraries and the host libraries in lib/korvel/, the headers a host
# includes under include/korvel/, and the CMake package KorvelDoorlock with imported
# targets Korvel::*.
# The same Korvel:: names exist as aliases in this tree, so examples/ builds either way.
include(CMakePackageConfigHelpers)

set(korvel_programs KorvelDoorlock cardbench cardbench-plain encoder-sim pmsclient)
install(TARGETS ${korvel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Qt windows KorvelDoorlock loads for a windowed run (app/QtWindowsModule.h).
install(TARGETS korvel-qt-windows LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel)

# The manual page, compressed as man expects it.
set(korvel_man_page ${CMAKE_BINARY_DIR}/man/KorvelDoorlock.1)
add_custom_command(OUTPUT ${korvel_man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/man/KorvelDoorlock.1 ${korvel_man_page}
  COMMAND gzip -9nf ${korvel_man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/KorvelDoorlock.1 VERBATIM)
add_custom_target(man-page ALL DEPENDS ${korvel_man_page}.gz)
install(FILES ${korvel_man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Library target and its exported name.
set(korvel_libraries
  platform:Platform common:Common host:Host encoder:Encoder rfdll:rfdll hotel1:hotel1 doorlock:Doorlock
  member:Member police:Police hostqt:HostForms doorlockqt:DoorlockForms
  memberqt:MemberForms app:InterfaceHost appqt:QtWindows)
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
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvel
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel)

# The headers of InterfaceHost.h, its Qt windows, CommandLine.h, the two back-end
# contracts and the text and INI helpers a back end may use, with everything they include.
foreach(header
    common/DateTime.h common/IniFile.h common/Text.h doorlock/BaseDoorlockUnit.h
    host/InterfaceMode.h host/MessageBox.h app/CommandLine.h app/InterfaceHost.h
    app/QtWindows.h app/WindowedView.h
    member/BaseMemberUnit.h police/BasePoliceUnit.h)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvel/${folder})
endforeach()

set(korvel_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KorvelDoorlock)
install(EXPORT KorvelDoorlockTargets NAMESPACE Korvel:: DESTINATION ${korvel_package_dir})
configure_package_config_file(cmake/KorvelDoorlockConfig.cmake.in
  ${CMAKE_BINARY_DIR}/KorvelDoorlockConfig.cmake INSTALL_DESTINATION ${korvel_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KorvelDoorlockConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KorvelDoorlockConfig.cmake
              ${CMAKE_BINARY_DIR}/KorvelDoorlockConfigVersion.cmake
              cmake/KorvelDependencies.cmake
        DESTINATION ${korvel_package_dir})
