# Turns one committed asset file into a C++ source that defines it as a constant array.
# Runs as a script at build time (cmake -P), so cross builds need no program of their own.
#   INPUT   the asset file
#   OUTPUT  the .cpp to write
#   SYMBOL  the array's name, declared in assets/assets.h
#   TYPE    uint8_t, or char for texts (a NUL is appended)
#   SIZE    the size the file must have, or 0 for any size (then SYMBOL_size is defined too)
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(NOT SIZE EQUAL 0 AND NOT byte_count EQUAL SIZE)
  message(FATAL_ERROR "${INPUT} holds ${byte_count} bytes, ${SIZE} expected")
endif()

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the list into lines of 32 values, so the generated file stays readable to a compiler.
string(REPEAT "0x..," 32 line_of_values)
string(REGEX REPLACE "(${line_of_values})" "\\1\n" bytes "${bytes}")

if(TYPE STREQUAL "char")
  math(EXPR array_size "${byte_count} + 1")
  set(body "const char ${SYMBOL}[${array_size}] = {\n${bytes}0};\n")
elseif(SIZE EQUAL 0)
  set(body "const uint8_t ${SYMBOL}[${byte_count}] = {\n${bytes}};\nconst int32_t ${SYMBOL}_size = ${byte_count};\n")
else()
  set(body "const uint8_t ${SYMBOL}[${byte_count}] = {\n${bytes}};\n")
endif()

file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT} at build time; do not edit.\n#include \"assets/assets.h\"\n\n${body}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
