# The browser's program: citymissions.html with its .js, .wasm and .data (every scene, asset, font,
# scenario and the baked navigation mesh, loaded into the in-memory file system before main runs).
find_program(CM_NODE node REQUIRED)

# The navigation mesh is baked by the same wasm code the game runs, under node, with the host's files.
set(CM_BAKED_NAVMESH_DIR ${CMAKE_BINARY_DIR}/navmesh)
add_executable(cm_bake_navmesh tools/bake_navmesh.cpp)
cm_target_defaults(cm_bake_navmesh)
target_link_libraries(cm_bake_navmesh PRIVATE cm_game)
target_link_options(cm_bake_navmesh PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node)
# Node 20's own fetch would be taken for the way to read the .wasm, which it cannot do from a file path.
add_custom_command(OUTPUT ${CM_BAKED_NAVMESH_DIR}/city.navmesh
  COMMAND ${CM_NODE} --no-experimental-fetch $<TARGET_FILE:cm_bake_navmesh>
          ${PROJECT_SOURCE_DIR}/scenes/city.json ${CM_BAKED_NAVMESH_DIR}/city.navmesh
  DEPENDS cm_bake_navmesh ${PROJECT_SOURCE_DIR}/scenes/city.json
  COMMENT "Baking the city's navigation mesh" VERBATIM)
add_custom_target(cm_navmesh_bakes ALL DEPENDS ${CM_BAKED_NAVMESH_DIR}/city.navmesh)
# In the browser the program's folder is the file system's root, where the data file puts the bake.
target_compile_definitions(cm_app PUBLIC CM_BUILT_NAVMESH_DIR="/navmesh")

file(GLOB CM_BROWSER_SOURCES CONFIGURE_DEPENDS src/browser/*.cpp)
add_executable(citymissions ${CM_BROWSER_SOURCES})
cm_target_defaults(citymissions)
target_link_libraries(citymissions PRIVATE cm_app cm_window)
add_dependencies(citymissions cm_navmesh_bakes)
set_target_properties(citymissions PROPERTIES SUFFIX ".html")

set(CM_BROWSER_DATA scenes assets scenarios)
set(CM_BROWSER_DATA_OPTIONS "")
foreach(folder ${CM_BROWSER_DATA})
  list(APPEND CM_BROWSER_DATA_OPTIONS "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/${folder}@/${folder}")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*)
  set_property(TARGET citymissions APPEND PROPERTY LINK_DEPENDS ${files})
endforeach()
list(APPEND CM_BROWSER_DATA_OPTIONS "SHELL:--preload-file ${CM_BAKED_NAVMESH_DIR}@/navmesh")
set_property(TARGET citymissions APPEND PROPERTY LINK_DEPENDS ${CM_BAKED_NAVMESH_DIR}/city.navmesh
             ${PROJECT_SOURCE_DIR}/src/browser/shell.html ${PROJECT_SOURCE_DIR}/src/browser/browser_library.js
             ${PROJECT_SOURCE_DIR}/src/browser/browser_pre.js)

target_link_options(citymissions PRIVATE
  ${CM_BROWSER_DATA_OPTIONS}
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/src/browser/shell.html"
  "SHELL:--js-library ${PROJECT_SOURCE_DIR}/src/browser/browser_library.js"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/src/browser/browser_pre.js"
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728
  -sENVIRONMENT=web
  # Debian's emscripten has no HTML minifier.
  -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['FS']")
