# intro-image.exe is the linked program; intro.exe, what is shipped, is that image packed by
# tools/exepack behind the unpacking stub (platform/win32/stub). The image has its own entry
# point instead of the C runtime's start-up code, which would bring a static copy of the
# runtime's set-up, exit handling and unwinding.
# The image is the template: tools/exepack puts the content block behind it (assets/
# content_location.cpp).
add_executable(intro_image WIN32 ${CMAKE_SOURCE_DIR}/platform/win32/win_main.cpp
  ${CMAKE_SOURCE_DIR}/assets/content_location.cpp)
set_target_properties(intro_image PROPERTIES OUTPUT_NAME intro-image INTRO_CONTENT_BLOCK ON)
target_link_options(intro_image PRIVATE -nostartfiles -Wl,-e,_intro_entry@0)
target_link_libraries(intro_image PRIVATE driver)
add_subdirectory(${CMAKE_SOURCE_DIR}/platform/win32/stub ${CMAKE_BINARY_DIR}/unpack_stub)

# The packer runs on the build machine.
include(${CMAKE_SOURCE_DIR}/cmake/host_tool.cmake)
host_tool(exepack exepack)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/intro.exe
  COMMAND ${exepack} --content ${INTRO_CONTENT_BLOCK_FILE} $<TARGET_FILE:intro_image>
          $<TARGET_FILE:unpack_stub> ${CMAKE_CURRENT_BINARY_DIR}/intro.exe
  DEPENDS ${exepack} intro_image unpack_stub ${INTRO_CONTENT_BLOCK_FILE} content_block
  COMMENT "Packing intro.exe"
  VERBATIM)
add_custom_target(intro ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/intro.exe)
