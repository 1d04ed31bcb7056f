# The browser build's libraries: the Debian source packages scripts/web.sh built with emcmake into
# CM_WEB_PREFIX, under the same target and variable names the native build's find modules give, so the
# rest of the build reads the same for both.
set(CM_WEB_PREFIX "" CACHE PATH "Where scripts/web.sh installed the libraries built for the browser")
if(NOT CM_WEB_PREFIX OR NOT EXISTS "${CM_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "the browser build links libraries built for it: run scripts/web.sh, or pass "
                      "-DCM_WEB_PREFIX= the folder it installed them in")
endif()
set(CM_WEB_INCLUDE ${CM_WEB_PREFIX}/include)
set(CM_WEB_LIB ${CM_WEB_PREFIX}/lib)

function(cm_web_target name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;LINK_OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(lib ${ARG_LIBS})
    list(APPEND libs ${CM_WEB_LIB}/lib${lib}.a)
  endforeach()
  target_link_libraries(${name} INTERFACE ${libs})
  target_include_directories(${name} SYSTEM INTERFACE ${CM_WEB_INCLUDE} ${ARG_INCLUDES})
  if(ARG_LINK_OPTIONS)
    target_link_options(${name} INTERFACE ${ARG_LINK_OPTIONS})
  endif()
endfunction()

cm_web_target(SQLite::SQLite3 LIBS sqlite3)
cm_web_target(nlohmann_json::nlohmann_json)
cm_web_target(glm::glm)
cm_web_target(fmt::fmt LIBS fmt)
cm_web_target(PkgConfig::RE2 LIBS re2)
cm_web_target(PkgConfig::STB LIBS stb INCLUDES ${CM_WEB_INCLUDE}/stb)
cm_web_target(SDL2::SDL2 LIBS SDL2 INCLUDES ${CM_WEB_INCLUDE}/SDL2)
cm_web_target(PkgConfig::IMGUI LIBS imgui INCLUDES ${CM_WEB_INCLUDE}/imgui ${CM_WEB_INCLUDE}/imgui/backends)
# One thread: no pthreads, so nothing needs cross-origin isolation to be served.
cm_web_target(Threads::Threads)
# WebGL2 only; the GL ES 3.0 entry points come from emscripten's own library.
cm_web_target(OpenGL::OpenGL LINK_OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
cm_web_target(OpenGL::EGL)
# The browser fetches pictures itself (emscripten's fetch), so there is no curl in this build.
cm_web_target(CURL::libcurl LINK_OPTIONS -sFETCH=1)

set(BULLET_INCLUDE_DIRS ${CM_WEB_INCLUDE}/bullet)
set(BULLET_LIBRARIES ${CM_WEB_LIB}/libBulletDynamics.a ${CM_WEB_LIB}/libBulletCollision.a
    ${CM_WEB_LIB}/libLinearMath.a)
set(RECAST_INCLUDE_DIR ${CM_WEB_INCLUDE}/recastnavigation)
set(RECAST_LIBRARY ${CM_WEB_LIB}/libRecast.a)
set(DETOUR_LIBRARY ${CM_WEB_LIB}/libDetour.a)
set(DETOUR_CROWD_LIBRARY ${CM_WEB_LIB}/libDetourCrowd.a)
