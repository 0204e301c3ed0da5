# host_tool(NAME OUT_VARIABLE): builds tools/NAME for the build machine from the lists
# NAME_sources and NAME_headers of tools/NAME/sources.cmake, so that a cross build can run it,
# and sets OUT_VARIABLE to the program's path. The target host_NAME builds it: commands of
# several targets that run it depend on that target and on its sources (not on the program,
# which would give each of them a rule of its own to build it, run at once).
function(host_tool name out_variable)
  include(${CMAKE_SOURCE_DIR}/tools/${name}/sources.cmake)
  find_program(HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(program ${CMAKE_CURRENT_BINARY_DIR}/host/${name})
  add_custom_command(
    OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/host
    COMMAND ${HOST_CXX} -std=c++20 -O2 -I${CMAKE_SOURCE_DIR} ${${name}_sources} -o ${program}
    DEPENDS ${${name}_sources} ${${name}_headers}
    COMMENT "Building ${name} for the build machine"
    VERBATIM)
  add_custom_target(host_${name} DEPENDS ${program})
  set(${out_variable} ${program} PARENT_SCOPE)
endfunction()
