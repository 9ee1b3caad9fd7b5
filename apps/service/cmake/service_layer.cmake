# corvane_service_layer(TARGET FOLDER SOURCES...): the static library TARGET built from the
# sources in src/FOLDER/. Its include root holds only a link to that folder, so a file that links
# TARGET may write #include "FOLDER/name.hpp" and reaches nothing else through it: a layer sees
# the folders of the layers it links and no others, and a wrong include fails to build.
function(corvane_service_layer target folder)
  set(source_folder ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/${folder})
  set(root ${CMAKE_BINARY_DIR}/service-layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${source_folder} ${root}/${folder} SYMBOLIC)
  list(TRANSFORM ARGN PREPEND ${source_folder}/)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${root})
  target_compile_features(${target} PUBLIC cxx_std_23)
  target_link_libraries(${target} PRIVATE corvane_warnings)
endfunction()
