# What the whole application needs in the mingw-w64 lane, where Debian packages none of it for
# Windows: Brotli built from its sources, nlohmann-json's headers taken from the build machine's
# package (they are the same for every target), and the WebView2 SDK's headers with its loader.
# scripts/restore-windows-sdk puts the sources and the SDK into the build folder.

# Brotli: the shell's find_library calls find these targets in the cache and search no further.
file(GLOB brotli_common CONFIGURE_DEPENDS ${CORVANE_BROTLI_SOURCE}/c/common/*.c)
file(GLOB brotli_decoder CONFIGURE_DEPENDS ${CORVANE_BROTLI_SOURCE}/c/dec/*.c)
file(GLOB brotli_encoder CONFIGURE_DEPENDS ${CORVANE_BROTLI_SOURCE}/c/enc/*.c)
enable_language(C)
add_library(corvane_brotli_common STATIC ${brotli_common})
target_include_directories(corvane_brotli_common PUBLIC ${CORVANE_BROTLI_SOURCE}/c/include)
add_library(corvane_brotli_decoder STATIC ${brotli_decoder})
target_link_libraries(corvane_brotli_decoder PUBLIC corvane_brotli_common)
add_library(corvane_brotli_encoder STATIC ${brotli_encoder})
target_link_libraries(corvane_brotli_encoder PUBLIC corvane_brotli_common)
set(BROTLI_INCLUDE_DIR ${CORVANE_BROTLI_SOURCE}/c/include CACHE INTERNAL "")
set(BROTLI_COMMON corvane_brotli_common CACHE INTERNAL "")
set(BROTLI_DECODER corvane_brotli_decoder CACHE INTERNAL "")
set(BROTLI_ENCODER corvane_brotli_encoder CACHE INTERNAL "")

# nlohmann-json: only its own folder goes on the include path, never the machine's /usr/include.
find_path(CORVANE_NLOHMANN_JSON_HEADERS nlohmann/json.hpp
  PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_headers ${CMAKE_BINARY_DIR}/nlohmann-json)
file(MAKE_DIRECTORY ${json_headers})
file(CREATE_LINK ${CORVANE_NLOHMANN_JSON_HEADERS}/nlohmann ${json_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${json_headers})

# WebView2: mingw-w64 cannot link the SDK's static loader (built by MSVC, it needs MSVC's runtime:
# stack cookies, control-flow guard, thread-safe statics), so the host loads WebView2Loader.dll,
# which ships beside the executable, at run time.
add_library(corvane_webview2_sdk INTERFACE)
target_include_directories(corvane_webview2_sdk SYSTEM INTERFACE
  ${CORVANE_WEBVIEW2_SDK}/include ${CMAKE_CURRENT_LIST_DIR}/include)
target_compile_definitions(corvane_webview2_sdk INTERFACE CORVANE_WEBVIEW2_LOADER_DLL)
set(CORVANE_WEBVIEW2_LOADER ${CORVANE_WEBVIEW2_SDK}/x64/WebView2Loader.dll)
