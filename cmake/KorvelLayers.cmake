# korvel_expose_folder(<target> [<folder>]): <target> shows its users the headers of one
# source folder (by default the current one), included as "<folder>/Name.h", and nothing
# else of the tree. The folder is reached through a link under the build tree, so a target
# that does not link the owner of a header cannot name it. Subfolders of the folder come
# along; scripts/check-layers.sh keeps them in their own layers.
function(korvel_expose_folder target)
  if(ARGC GREATER 1)
    set(folder ${ARGV1})
  else()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/exposed/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
