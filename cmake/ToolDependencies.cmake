# What the `korvalin` tool builds on: fmt, CLI11, nlohmann-json, Boost.Math
# and Eigen (header-only), threads, cairo, pugixml for the XML BSDF files, and a SHA-256 (OpenSSL's libcrypto on Linux,
# the system's BCrypt on Windows). On Linux they come from Debian's packages;
# cross-building for Windows, the header-only ones are Debian's same headers, used header-only,
# and cairo with pixman and libpng, and pugixml, are the static builds that
# scripts/build-windows-deps.sh leaves in KORVALIN_WINDOWS_DEPS.
find_package(Threads REQUIRED)

if(NOT WIN32)
  find_package(fmt REQUIRED)
  find_package(CLI11 CONFIG REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(Boost REQUIRED)
  find_package(Eigen3 REQUIRED NO_MODULE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(pugixml REQUIRED)
  return()
endif()

# Debian's header-only libraries, each folder linked alone into the build so
# that no other host header can shadow the MinGW-w64 ones.
set(debian_headers ${CMAKE_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${debian_headers})
foreach(folder fmt CLI nlohmann boost eigen3)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps.sh")
  endif()
  if(NOT EXISTS ${debian_headers}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${debian_headers}/${folder} SYMBOLIC)
  endif()
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${debian_headers})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${debian_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${debian_headers})
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${debian_headers})
add_library(Eigen3::Eigen INTERFACE IMPORTED)
target_include_directories(Eigen3::Eigen SYSTEM INTERFACE ${debian_headers}/eigen3)

set(KORVALIN_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps/prefix CACHE PATH
    "Static cairo, pixman and libpng for Windows (scripts/build-windows-deps.sh)")
set(deps ${KORVALIN_WINDOWS_DEPS})
if(NOT EXISTS ${deps}/lib/libpugixml.a)
  message(FATAL_ERROR "${deps}/lib/libpugixml.a is missing: run scripts/build-windows-deps.sh")
endif()
add_library(pugixml::pugixml INTERFACE IMPORTED)
target_include_directories(pugixml::pugixml SYSTEM INTERFACE ${deps}/include/pugixml)
target_link_libraries(pugixml::pugixml INTERFACE ${deps}/lib/libpugixml.a)
if(NOT EXISTS ${deps}/lib/libcairo.a)
  message(FATAL_ERROR "${deps}/lib/libcairo.a is missing: run scripts/build-windows-deps.sh")
endif()
# Static cairo with what it draws with, then the Windows libraries its win32
# surface and fonts call, the MinGW-w64 zlib under libpng, and the buffer
# checks (libssp) that cairo's own build compiles in.
add_library(PkgConfig::CAIRO INTERFACE IMPORTED)
target_include_directories(PkgConfig::CAIRO SYSTEM INTERFACE ${deps}/include/cairo)
target_compile_definitions(PkgConfig::CAIRO INTERFACE CAIRO_WIN32_STATIC_BUILD)
target_link_libraries(PkgConfig::CAIRO INTERFACE
  ${deps}/lib/libcairo.a ${deps}/lib/libpixman-1.a ${deps}/lib/libpng16.a z
  gdi32 msimg32 user32 ssp)
