# The project's one version number, set in project(), carried into each
# Windows binary as a version resource compiled by windres.
#   korvalin_add_version_resource(TARGET FILE_NAME FILE_TYPE DESCRIPTION)
# FILE_TYPE is VFT_DLL or VFT_APP.
function(korvalin_add_version_resource target file_name file_type description)
  if(NOT WIN32)
    return()
  endif()
  set(KORVALIN_RC_FILE_NAME ${file_name})
  set(KORVALIN_RC_FILE_TYPE ${file_type})
  set(KORVALIN_RC_DESCRIPTION ${description})
  get_filename_component(KORVALIN_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
