# Everything the packer is built from, for the copy that a cross build compiles for the build
# machine (cmake/host_tool.cmake). Keep it in step with CMakeLists.txt here.
set(assetpack_sources
  ${CMAKE_SOURCE_DIR}/tools/assetpack/assetpack.cpp
  ${CMAKE_SOURCE_DIR}/tools/assetpack/asset_packer.cpp
  ${CMAKE_SOURCE_DIR}/tools/assetpack/content_packer.cpp
  ${CMAKE_SOURCE_DIR}/assets/asset_model.cpp)
set(assetpack_headers
  ${CMAKE_SOURCE_DIR}/tools/assetpack/asset_packer.h
  ${CMAKE_SOURCE_DIR}/tools/assetpack/content_packer.h
  ${CMAKE_SOURCE_DIR}/assets/content_block.h
  ${CMAKE_SOURCE_DIR}/assets/assets.h
  ${CMAKE_SOURCE_DIR}/assets/asset_model.h)
