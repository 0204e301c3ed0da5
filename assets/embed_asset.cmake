# Turns one committed asset file into a C++ source that defines it as a constant array.
# Runs as a script at build time (cmake -P), so cross builds need no program of their own.
#   INPUT   the asset file
#   OUTPUT  the .cpp to write
#   SYMBOL  the asset's name, declared in assets/assets.h
#   TYPE    uint8_t, or char for texts (a NUL is appended)
#   SIZE    assets.h: the size that assets/assets.h declares, to which the compiler holds the
#           definition; any: any size (a text of unknown bound, or bytes with SYMBOL_size)
#   FORM    how SYMBOL is defined:
#             array      the bytes, and SYMBOL a reference to them (or a pointer, for bytes of
#                        any size)
#             packed     the bytes of PACKED and writable storage for the asset, which SYMBOL
#                        refers to and unpack_assets fills; the PackedAsset record SYMBOL_packed
#                        describes both
#             record     the same without SYMBOL: the record and its storage only (for tests)
#   PACKED  for the forms packed and record: the file tools/assetpack made from INPUT
#   ROW_LENGTH  for the forms packed and record: the model shape it was packed with (0: stream)

# The bytes of a file as a list of C++ values, 32 to a line so that a compiler reads them fast.
function(byte_values file out_values)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 32 line_of_values)
  string(REGEX REPLACE "(${line_of_values})" "\\1\n" bytes "${bytes}")
  set(${out_values} "${bytes}" PARENT_SCOPE)
endfunction()

file(SIZE ${INPUT} byte_count)
set(count ${byte_count})
set(terminator "")
if(TYPE STREQUAL "char")
  math(EXPR count "${byte_count} + 1")
  set(terminator "0")
endif()
# SYMBOL over `storage`, as assets.h declares it.
if(SIZE STREQUAL "any" AND TYPE STREQUAL "uint8_t")
  set(definition "const uint8_t* ${SYMBOL} = storage;\nint32_t ${SYMBOL}_size = ${count};\n")
elseif(SIZE STREQUAL "any")
  set(definition "const ${TYPE} (&${SYMBOL})[] = storage;\n")
else()
  set(definition "const ${TYPE} (&${SYMBOL})[${count}] = storage;\n")
endif()
set(includes "#include \"assets/assets.h\"\n")

if(FORM STREQUAL "array")
  byte_values(${INPUT} bytes)
  set(body "namespace {\nconst ${TYPE} storage[${count}] = {\n${bytes}${terminator}};\n}  // namespace\n\n${definition}")
else()
  byte_values(${PACKED} bytes)
  file(SIZE ${PACKED} packed_count)
  set(includes "${includes}#include \"assets/packed_assets.h\"\n")
  # In the program the packed bytes get a section of their own, which the program packer
  # (tools/exepack) stores as it is instead of packing them again.
  set(placement "")
  if(FORM STREQUAL "packed")
    set(placement " __attribute__((section(\".assets\")))")
  endif()
  set(body "namespace {\nuint8_t storage[${byte_count}];\nconst uint8_t packed[${packed_count}]${placement} = {\n${bytes}};\n}  // namespace\n\n")
  if(FORM STREQUAL "packed")
    string(APPEND body "${definition}")
  endif()
  string(APPEND body "extern const PackedAsset ${SYMBOL}_packed;\n"
                     "const PackedAsset ${SYMBOL}_packed = {\"${SYMBOL}\", packed, ${packed_count}, "
                     "storage, ${byte_count}, ${ROW_LENGTH}, false};\n")
endif()

file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT} at build time; do not edit.\n${includes}\n${body}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
