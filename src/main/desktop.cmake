# The desktop program kelt-code: GTK window with a WebKitGTK view, the interface compiled in,
# the bridge transports (window and served mode). Included by this folder's CMakeLists.txt.
pkg_check_modules(KELT_GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(KELT_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)
pkg_check_modules(KELT_BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(KELT_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# --- interface resources ------------------------------------------------------------------------
add_executable(embed_resources_tool embed_resources_tool.cpp)
target_link_libraries(embed_resources_tool PRIVATE PkgConfig::KELT_BROTLI)

set(KELT_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(KELT_EMBEDDED_CPP ${CMAKE_CURRENT_BINARY_DIR}/embedded_resources.cpp)
if(EXISTS ${KELT_UI_DIR}/package.json)
  # Rebuild the interface when any of its sources change (its dependencies and output excluded).
  file(GLOB ui_top LIST_DIRECTORIES true CONFIGURE_DEPENDS ${KELT_UI_DIR}/*)
  set(ui_sources "")
  foreach(entry ${ui_top})
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "^(node_modules|dist|\\..*|test-results|playwright-report)$")
      continue()
    endif()
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE more CONFIGURE_DEPENDS ${entry}/*)
      list(APPEND ui_sources ${more})
    else()
      list(APPEND ui_sources ${entry})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ui_dist.stamp
    COMMAND ${CMAKE_COMMAND} -E env sh -c "test -d node_modules || { echo 'ui/node_modules is missing: run scripts/deps.sh' >&2; exit 1; }"
    COMMAND npm run --silent build
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/ui_dist.stamp
    WORKING_DIRECTORY ${KELT_UI_DIR}
    DEPENDS ${ui_sources}
    COMMENT "Building the interface (npm run build)"
    USES_TERMINAL VERBATIM)
  set(KELT_RESOURCE_ROOT ${KELT_UI_DIR}/dist)
  set(KELT_RESOURCE_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ui_dist.stamp)
else()
  set(KELT_RESOURCE_ROOT ${CMAKE_CURRENT_SOURCE_DIR}/fallback_page)
  file(GLOB KELT_RESOURCE_DEPENDS CONFIGURE_DEPENDS ${KELT_RESOURCE_ROOT}/*)
endif()
add_custom_command(
  OUTPUT ${KELT_EMBEDDED_CPP}
  COMMAND embed_resources_tool ${KELT_RESOURCE_ROOT} ${KELT_EMBEDDED_CPP}
  DEPENDS embed_resources_tool ${KELT_RESOURCE_DEPENDS}
  COMMENT "Compressing the interface resources"
  VERBATIM)
add_library(kelt_ui_resources STATIC ${KELT_EMBEDDED_CPP})
target_include_directories(kelt_ui_resources PUBLIC ${CMAKE_SOURCE_DIR}/src)

# --- host library: bridge, transports, services; no GTK, so the native suites can test it ----
add_library(kelt_host STATIC
  app_config.cpp background_pool.cpp bridge.cpp content_security_policy.cpp event_loop.cpp
  host_scripts.cpp opener.cpp resources.cpp served_auth.cpp served_events.cpp served_server.cpp
  shell_service.cpp)
target_link_libraries(kelt_host PUBLIC kelt_core kelt_process PkgConfig::KELT_GLIB PkgConfig::KELT_BROTLI
                                       kelt_http
                                       Threads::Threads)

# --- the program -------------------------------------------------------------------------------
add_executable(kelt-code
  app_main.cpp bridge_desktop.cpp desktop_dialogs.cpp desktop_window.cpp link_policy.cpp served_mode.cpp
  startup_trace.cpp uri_scheme.cpp)
target_link_libraries(kelt-code PRIVATE kelt_host kelt_ui_resources PkgConfig::KELT_WEBKIT)

include(GNUInstallDirs)
install(TARGETS kelt-code RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/kelt-code.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/icons/32x32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME kelt-code.png)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME kelt-code.png)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128@2x.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME kelt-code.png)
