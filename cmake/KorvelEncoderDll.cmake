# The Windows encoder DLLs: each exports plain names (opencomm, not _opencomm@4) listed in
# a .def file, and programs link an import library that imports those plain names, not
# the DLL itself, so a vendor's DLL with the same name and exports takes our DLL's place
# with no rebuild.
#
# Our DLLs are built __stdcall on 32-bit Windows, as encoder vendors mostly build theirs.
# The programs never call the five functions by their declared convention: on 32-bit
# Windows they go through the thunk of encoder/EncoderCalls.cpp, which serves __stdcall and
# __cdecl alike, and so import the undecorated symbols (_opencomm) that the import library
# made from the plain .def provides.

# korvel_encoder_dll(<target> <export>...): <export> is name:<argument bytes> for a
# library function, or a bare name for a plain C function. Makes <target>_import.
function(korvel_encoder_dll target)
  set(decorated OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(decorated ON)
  endif()
  set(export_text "LIBRARY ${target}.dll\nEXPORTS\n")
  set(import_text "LIBRARY ${target}.dll\nEXPORTS\n")
  foreach(export IN LISTS ARGN)
    string(REPLACE ":" ";" parts "${export}")
    list(GET parts 0 name)
    list(LENGTH parts count)
    if(decorated AND count EQUAL 2)
      list(GET parts 1 bytes)
      string(APPEND export_text "  ${name}@${bytes}\n")
    else()
      string(APPEND export_text "  ${name}\n")
    endif()
    string(APPEND import_text "  ${name}\n")
  endforeach()
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  set(import_def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-import.def)
  file(CONFIGURE OUTPUT ${def_file} CONTENT "${export_text}" @ONLY)
  file(CONFIGURE OUTPUT ${import_def_file} CONTENT "${import_text}" @ONLY)

  # --kill-at exports the names without their @<bytes>.
  target_sources(${target} PRIVATE ${def_file})
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX
                                             ".dll-own.a")

  set(import_lib ${CMAKE_CURRENT_BINARY_DIR}/lib${target}-import.a)
  add_custom_command(
    OUTPUT ${import_lib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${import_def_file} --dllname ${target}.dll
            --output-lib ${import_lib}
    DEPENDS ${import_def_file}
    COMMENT "Import library for ${target}.dll")
  add_custom_target(${target}_import_lib DEPENDS ${import_lib})
  add_library(${target}_import INTERFACE)
  # Installed with the kit (cmake/KorvelPackage.cmake) into the library folder.
  target_link_libraries(${target}_import INTERFACE $<BUILD_INTERFACE:${import_lib}>
    $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/korvel/lib${target}-import.a>)
  # Whoever binds the DLL also gets ours built beside it.
  add_dependencies(${target}_import ${target}_import_lib ${target})
endfunction()
