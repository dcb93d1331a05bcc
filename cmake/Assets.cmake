# Bundles web/ with esbuild into ${QUILL_DIST_DIR} and compiles the files into the asset table.
find_program(NODE node REQUIRED)
set(QUILL_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(QUILL_DIST_DIR ${CMAKE_BINARY_DIR}/dist)

if(NOT EXISTS ${QUILL_WEB_DIR}/node_modules/esbuild OR NOT EXISTS ${QUILL_WEB_DIR}/node_modules/solc)
  find_program(NPM npm REQUIRED)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${QUILL_WEB_DIR}
                  RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "npm ci failed in web/")
  endif()
endif()

file(GLOB_RECURSE QUILL_WEB_SOURCES CONFIGURE_DEPENDS
     ${QUILL_WEB_DIR}/*.js ${QUILL_WEB_DIR}/*.mjs ${QUILL_WEB_DIR}/*.html ${QUILL_WEB_DIR}/*.css
     ${QUILL_WEB_DIR}/*.svg)
list(FILTER QUILL_WEB_SOURCES EXCLUDE REGEX "/node_modules/")

# web/assets.json names every file the bundling writes: its bundles, copies and system copies.
set(QUILL_ASSET_LIST ${QUILL_WEB_DIR}/assets.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILL_ASSET_LIST})
file(READ ${QUILL_ASSET_LIST} asset_list)
set(QUILL_DIST_FILES)
set(QUILL_SYSTEM_ASSET_SOURCES)
foreach(section bundles copies system_copies)
  string(JSON count LENGTH "${asset_list}" ${section})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON file GET "${asset_list}" ${section} ${index} file)
    list(APPEND QUILL_DIST_FILES ${QUILL_DIST_DIR}/${file})
    if(section STREQUAL "bundles" AND QUILL_TEST_BUILD)
      string(JSON standin ERROR_VARIABLE no_standin GET "${asset_list}" ${section} ${index} standin_entry)
      if(NOT no_standin)
        list(APPEND QUILL_DIST_FILES ${QUILL_DIST_DIR}/standin/${file})
      endif()
    endif()
    if(section STREQUAL "system_copies")
      string(JSON from GET "${asset_list}" ${section} ${index} from)
      list(APPEND QUILL_SYSTEM_ASSET_SOURCES ${from})
    endif()
  endforeach()
endforeach()

set(web_build_flags
    --out ${QUILL_DIST_DIR}
    --market-host ${QUILL_MARKET_HOST}
    --chain-rpc-url ${QUILL_CHAIN_RPC_URL}
    --web-api-host ${QUILL_WEB_API_HOST}
    --image-hosts "${QUILL_IMAGE_CDN_HOST},${QUILL_WEB_API_HOST},${QUILL_SOCIAL_IMAGE_HOST}")
if(QUILL_TEST_BUILD)
  list(APPEND web_build_flags --test-build)
endif()

add_custom_command(
  OUTPUT ${QUILL_DIST_FILES}
  COMMAND ${NODE} ${QUILL_WEB_DIR}/build.mjs ${web_build_flags}
  DEPENDS ${QUILL_WEB_SOURCES} ${QUILL_ASSET_LIST} ${QUILL_SYSTEM_ASSET_SOURCES}
  COMMENT "Bundling the pages"
  VERBATIM)

set(QUILL_ASSET_TABLE_CPP ${CMAKE_BINARY_DIR}/generated/asset_table_data.cpp)
add_custom_command(
  OUTPUT ${QUILL_ASSET_TABLE_CPP}
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/cmake/make_asset_table.mjs ${QUILL_ASSET_LIST} ${QUILL_DIST_DIR}
          ${QUILL_ASSET_TABLE_CPP}
  DEPENDS ${QUILL_ASSET_LIST} ${QUILL_DIST_FILES} ${CMAKE_SOURCE_DIR}/cmake/make_asset_table.mjs
  COMMENT "Compressing the asset table"
  VERBATIM)
set(QUILL_PAGE_TABLES ${QUILL_ASSET_TABLE_CPP})

# Test builds also make the stand-in program's table: the broker tests steer its wallet page.
if(QUILL_TEST_BUILD)
  set(QUILL_STANDIN_ASSET_TABLE_CPP ${CMAKE_BINARY_DIR}/generated/asset_table_standin_data.cpp)
  add_custom_command(
    OUTPUT ${QUILL_STANDIN_ASSET_TABLE_CPP}
    COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/cmake/make_asset_table.mjs ${QUILL_ASSET_LIST} ${QUILL_DIST_DIR}
            ${QUILL_STANDIN_ASSET_TABLE_CPP} --standin
    DEPENDS ${QUILL_ASSET_LIST} ${QUILL_DIST_FILES} ${CMAKE_SOURCE_DIR}/cmake/make_asset_table.mjs
    COMMENT "Compressing the stand-in asset table"
    VERBATIM)
  list(APPEND QUILL_PAGE_TABLES ${QUILL_STANDIN_ASSET_TABLE_CPP})
endif()
add_custom_target(quill_pages DEPENDS ${QUILL_PAGE_TABLES})
