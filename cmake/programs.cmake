# afs_add_program(<name> SOURCES <files...> LIBS <targets...>)
# Every program gets the floating-point mode object (flush-to-zero and
# denormals-are-zero before main) linked in directly, so that it cannot be
# dropped by the archive linker.
function(afs_add_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES} $<TARGET_OBJECTS:fpmode>)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()
