# Run by CPack after it installed the components into their staging directories and before it
# packs them: every ELF file there is stripped, and its debug symbols are kept beside the
# packages as <package directory>/debug/usr/lib/debug/.build-id/XX/REST.debug (the layout gdb
# reads), with a debug link from the stripped file. CPack's own dbgsym packages list their files
# under the staging path in md5sums, so lintian and debsums refuse them; these files are
# installed by hand where they are wanted.
find_program(MARLOWEN_OBJCOPY objcopy REQUIRED)
find_program(MARLOWEN_READELF readelf REQUIRED)
set(debug_root "${CPACK_PACKAGE_DIRECTORY}/debug/usr/lib/debug/.build-id")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${MARLOWEN_READELF} -n "${file}" OUTPUT_VARIABLE notes
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "no build id in ${file}")
  endif()
  set(debug "${debug_root}/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  get_filename_component(debug_dir "${debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_dir}")
  execute_process(COMMAND ${MARLOWEN_OBJCOPY} --only-keep-debug "${file}" "${debug}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${MARLOWEN_OBJCOPY} --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${file}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${MARLOWEN_OBJCOPY} --add-gnu-debuglink=${debug} "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "stripped ${file}; debug symbols in ${debug}")
endforeach()
