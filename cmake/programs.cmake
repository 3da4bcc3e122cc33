# afs_add_program(<name> SOURCES <files...> LIBS <targets...>)
# Every program gets the floating-point mode object (flush-to-zero and
# denormals-are-zero before main) linked in directly, so that it cannot be
# dropped by the archive linker. A program whose sources are not all present
# yet is left out of the build with a warning.
function(afs_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  foreach(src ${P_SOURCES})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(WARNING "${name}: ${src} is missing; the program is not built")
      return()
    endif()
  endforeach()
  add_executable(${name} ${P_SOURCES} $<TARGET_OBJECTS:fpmode>)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()
