# The layers of src/: each is one static library over one folder, linking only the layers below
# it. velmaret_layer records which folders a layer's files may include (its own and those of the
# layers it links, transitively); the target velmaret_layer_check fails the build when a file
# includes a header of any other folder of src/. Where the build is not optimised across files,
# each layer also gets a link check: a program that links the layer's library whole with only
# what the layer links, which fails when the layer needs a definition from a layer above (a
# member declared in it and implemented higher up, a virtual one say).
#
#   velmaret_layer(TARGET FOLDER folder SOURCES file... [LAYERS layer...] [LIBRARIES lib...])
#
# FOLDER is relative to src/ and is also where SOURCES lie; LAYERS are the velmaret_layer targets
# it builds on, LIBRARIES other libraries it links publicly.
function(velmaret_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FOLDER" "SOURCES;LAYERS;LIBRARIES")
  list(TRANSFORM ARG_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/${ARG_FOLDER}/)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LAYERS} ${ARG_LIBRARIES} PRIVATE velmaret_warnings)
  set(allowed ${ARG_FOLDER})
  foreach(layer ${ARG_LAYERS})
    get_target_property(below ${layer} VELMARET_LAYER_FOLDERS)
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_target_properties(${target} PROPERTIES VELMARET_LAYER_FOLDERS "${allowed}")
  list(JOIN allowed "," allowed_text)
  set_property(GLOBAL APPEND PROPERTY VELMARET_LAYERS "${ARG_FOLDER}=${allowed_text}")
  add_dependencies(${target} velmaret_layer_check)
  if(VELMARET_LINK_CHECKS)
    add_executable(${target}_link_check ${PROJECT_SOURCE_DIR}/cmake/link_check_main.cpp)
    target_link_libraries(${target}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  endif()
endfunction()

# Defines velmaret_layer_check over every layer recorded so far; call it once, after the layers.
# It runs on every build, before any layer compiles.
function(velmaret_layer_check_target)
  get_property(layers GLOBAL PROPERTY VELMARET_LAYERS)
  list(JOIN layers "|" layers_text)
  add_custom_target(velmaret_layer_check
    COMMAND ${CMAKE_COMMAND} "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src" "-DLAYERS=${layers_text}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that no include runs up a layer"
    VERBATIM)
endfunction()
