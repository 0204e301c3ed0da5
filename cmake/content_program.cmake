# content_program(NAME SOURCES...): the native program NAME built once as a template,
# NAME-template, which takes its content from the section intro_content (assets/
# content_section.cpp), and NAME itself: the template with the build's content block written
# into that section. The link puts the section in a segment of its own far above the program,
# so that the section can grow; scripts/make-intro.sh writes another intro's block the same way.
# GNU objcopy grows a section that is alone in its segment (llvm-objcopy, which a clang build
# would find as CMAKE_OBJCOPY, does not); scripts/make-intro.sh runs the same one.
find_program(GNU_OBJCOPY objcopy REQUIRED)

function(content_program name)
  set(template ${name}_template)
  add_executable(${template} ${ARGN} ${CMAKE_SOURCE_DIR}/assets/content_section.cpp)
  set_target_properties(${template} PROPERTIES OUTPUT_NAME ${name}-template
    INTRO_CONTENT_BLOCK ON)
  target_link_options(${template} PRIVATE -Wl,--section-start=intro_content=0x40000000)
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${program}
    COMMAND ${GNU_OBJCOPY} --update-section intro_content=${INTRO_CONTENT_BLOCK_FILE}
            $<TARGET_FILE:${template}> ${program}
    DEPENDS ${template} ${INTRO_CONTENT_BLOCK_FILE} content_block
    COMMENT "Writing the content into ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${program})
endfunction()
