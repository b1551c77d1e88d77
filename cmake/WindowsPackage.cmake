# The Windows release ZIP, made by `cpack` in the Windows build folder:
#   korvalin-<version>-win64/Korvalin_48207.dll, korvalin.exe, QuickStart.txt,
#   LICENSE.txt (the project's own licence, Apache-2.0),
#   tables/QVX/Korvalin_48207NNN.bin (the sample set), licences/,
#   korvalin_api.dll and include/korvalin/korvalin.h (the C API), and
#   python/ (the Python package, with korvalin_api.dll inside it, for pip)
# The sample set is made by the Windows korvalin.exe itself, run under Wine in
# the build folder with a relative output folder, so that its record says how
# it was made without the build machine's folders.
find_program(KORVALIN_WINE wine REQUIRED)

set(sample_tables ${CMAKE_BINARY_DIR}/sample-tables)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
add_custom_command(
  OUTPUT ${sample_tables}/QVX/Korvalin_48207507.bin
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${wine_prefix} WINEDEBUG=-all
          WINEDLLOVERRIDES=mscoree,mshtml=
          ${KORVALIN_WINE} $<TARGET_FILE:korvalin> tables make
          --model elliptical --fwhm-a 20 --fwhm-b 5 --tables sample-tables --replace
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS korvalin
  COMMENT "Sample table set (elliptical Gaussian, 20 by 5 degrees) made by korvalin.exe under Wine")
add_custom_target(sample_tables ALL DEPENDS ${sample_tables}/QVX/Korvalin_48207507.bin)

# The quick start with the version filled in, with Windows line ends.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/QuickStart.txt
               ${CMAKE_BINARY_DIR}/package/QuickStart.txt @ONLY NEWLINE_STYLE CRLF)

# The project's own licence, with Windows line ends (the text holds no @, so
# nothing in it is replaced).
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)

# The licence texts of what korvalin.exe and the DLL link in.
set(deps_sources ${KORVALIN_WINDOWS_DEPS}/../src)
set(licence_files
  "cairo-COPYING=${deps_sources}/cairo/COPYING"
  "cairo-COPYING-LGPL-2.1=${deps_sources}/cairo/COPYING-LGPL-2.1"
  "cairo-COPYING-MPL-1.1=${deps_sources}/cairo/COPYING-MPL-1.1"
  "pixman-COPYING=${deps_sources}/pixman/COPYING"
  "libpng-LICENSE=${deps_sources}/libpng1.6/LICENSE"
  "pugixml-LICENSE=${deps_sources}/pugixml/LICENSE.md"
  "zlib-copyright=/usr/share/doc/libz-mingw-w64-dev/copyright"
  "fmt-copyright=/usr/share/doc/libfmt-dev/copyright"
  "CLI11-copyright=/usr/share/doc/libcli11-dev/copyright"
  "nlohmann-json-copyright=/usr/share/doc/nlohmann-json3-dev/copyright"
  "boost-copyright=/usr/share/doc/libboost1.74-dev/copyright"
  "mingw-w64-runtime-and-winpthreads-copyright=/usr/share/doc/mingw-w64-common/copyright"
  "gcc-runtime-libgcc-libstdc++-copyright=/usr/share/doc/gcc-mingw-w64-base/copyright")
foreach(entry ${licence_files})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "licence text missing: ${source}")
  endif()
  configure_file(${source} ${CMAKE_BINARY_DIR}/package/licences/${name}.txt COPYONLY)
endforeach()

install(TARGETS Korvalin_48207 LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(TARGETS korvalin RUNTIME DESTINATION .)
install(TARGETS korvalin_api RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/include/korvalin/korvalin.h DESTINATION include/korvalin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/korvalin DESTINATION python
        FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/python/pyproject.toml DESTINATION python)
install(TARGETS korvalin_api RUNTIME DESTINATION python/korvalin)
install(FILES ${CMAKE_BINARY_DIR}/package/QuickStart.txt ${CMAKE_BINARY_DIR}/package/LICENSE.txt
        DESTINATION .)
install(DIRECTORY ${CMAKE_BINARY_DIR}/package/licences DESTINATION .)
install(DIRECTORY ${sample_tables}/QVX DESTINATION tables)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME korvalin-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
