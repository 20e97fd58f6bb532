# The Windows encoder DLLs: each exports plain names (opencomm, not _opencomm@4) listed in
# a .def file, and programs link the import library made from that same .def file, not
# the DLL itself, so a vendor's DLL with the same name and exports takes our DLL's place
# with no rebuild.
#
# The calling convention of the five library functions is KORVEL_ENCODER_CALLCONV; on
# 32-bit Windows it changes the symbol a stdcall caller links to (_opencomm@4).

# korvel_encoder_dll(<target> <export>...): <export> is name:<argument bytes> for a
# library function, or a bare name for a plain C function. Makes <target>_import.
function(korvel_encoder_dll target)
  set(decorated OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND KORVEL_ENCODER_CALLCONV STREQUAL "stdcall")
    set(decorated ON)
  endif()
  set(def_text "LIBRARY ${target}.dll\nEXPORTS\n")
  foreach(export IN LISTS ARGN)
    string(REPLACE ":" ";" parts "${export}")
    list(GET parts 0 name)
    list(LENGTH parts count)
    if(decorated AND count EQUAL 2)
      list(GET parts 1 bytes)
      string(APPEND def_text "  ${name}@${bytes}\n")
    else()
      string(APPEND def_text "  ${name}\n")
    endif()
  endforeach()
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  file(CONFIGURE OUTPUT ${def_file} CONTENT "${def_text}" @ONLY)

  # --kill-at exports the names without their @<bytes>.
  target_sources(${target} PRIVATE ${def_file})
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX
                                             ".dll-own.a")

  # dlltool --kill-at keeps the caller's symbol (_opencomm@4) and imports the plain name.
  set(import_lib ${CMAKE_CURRENT_BINARY_DIR}/lib${target}-import.a)
  add_custom_command(
    OUTPUT ${import_lib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def_file} --dllname ${target}.dll
            --output-lib ${import_lib} --kill-at
    DEPENDS ${def_file}
    COMMENT "Import library for ${target}.dll")
  add_custom_target(${target}_import_lib DEPENDS ${import_lib})
  add_library(${target}_import INTERFACE)
  # Installed with the kit (cmake/KorvelPackage.cmake) into the library folder.
  target_link_libraries(${target}_import INTERFACE $<BUILD_INTERFACE:${import_lib}>
    $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/korvel/lib${target}-import.a>)
  # Whoever binds the DLL also gets ours built beside it.
  add_dependencies(${target}_import ${target}_import_lib ${target})
endfunction()
