# Everything the program packer is built from, for the copy that the cross build compiles for
# the build machine (cmake/host_tool.cmake). Keep it in step with CMakeLists.txt here.
set(exepack_sources
  ${CMAKE_SOURCE_DIR}/tools/exepack/exepack.cpp
  ${CMAKE_SOURCE_DIR}/tools/exepack/pe_file.cpp
  ${CMAKE_SOURCE_DIR}/tools/exepack/program_packer.cpp
  ${CMAKE_SOURCE_DIR}/tools/exepack/content_placement.cpp
  ${CMAKE_SOURCE_DIR}/tools/assetpack/asset_packer.cpp
  ${CMAKE_SOURCE_DIR}/assets/asset_model.cpp
  ${CMAKE_SOURCE_DIR}/platform/win32/stub/call_transform.cpp)
set(exepack_headers
  ${CMAKE_SOURCE_DIR}/tools/exepack/pe_file.h
  ${CMAKE_SOURCE_DIR}/tools/exepack/program_packer.h
  ${CMAKE_SOURCE_DIR}/tools/exepack/content_placement.h
  ${CMAKE_SOURCE_DIR}/tools/assetpack/asset_packer.h
  ${CMAKE_SOURCE_DIR}/assets/asset_model.h
  ${CMAKE_SOURCE_DIR}/platform/win32/stub/call_transform.h
  ${CMAKE_SOURCE_DIR}/platform/win32/stub/packed_image.h)
