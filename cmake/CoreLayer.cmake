# kestrow_core_layer(<target> <folder> [LAYERS <core layers below>...] [LINKS <other libraries>...]
#                    [NETWORKING])
#
# One layer of the core: the sources of one folder of app/core as a static library. LAYERS are the
# core layers it may use (their own layers come with them); an include of any other core folder fails
# the build. NETWORKING layers share one precompiled header of the heavy networking headers.
function(kestrow_core_layer target folder)
  cmake_parse_arguments(L "NETWORKING" "" "LAYERS;LINKS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/app/core/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/asio_impl\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    # A few sources to a unit: most of each one's compile went on parsing and instantiating the same
    # Asio, Beast, JSON and record-mapping headers again. The same grouping under every compiler, so a
    # clash between two files' own helpers shows in every build.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTROW_UNITY_BATCH_SIZE})
    target_compile_options(${target} PRIVATE ${KESTROW_UNITY_WARNINGS})
    set(scope PUBLIC)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_compile_options(${target} PRIVATE ${KESTROW_WARNINGS})
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/app)
  endif()
  target_link_libraries(${target} ${scope} ${L_LAYERS} ${L_LINKS})

  set(allowed ${folder})
  foreach(layer ${L_LAYERS})
    get_target_property(below ${layer} KESTROW_ALLOWED_FOLDERS)
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(TARGET ${target} PROPERTY KESTROW_ALLOWED_FOLDERS ${allowed})

  if(L_NETWORKING AND sources)
    get_property(pch_owner GLOBAL PROPERTY KESTROW_NETWORKING_PCH)
    if(pch_owner)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${target} PRIVATE
        <boost/asio.hpp> <boost/asio/ssl.hpp> <boost/beast/core.hpp> <boost/beast/http.hpp>
        <nlohmann/json.hpp> <fmt/format.h> <string> <vector> <memory> <functional> <optional> <map>)
      set_property(GLOBAL PROPERTY KESTROW_NETWORKING_PCH ${target})
    endif()
  endif()

  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/layers/${target}.cmake)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "set(LAYER_FOLDER \"${folder}\")\nset(ALLOWED \"${allowed}\")\nset(FILES \"${sources};${headers}\")\n")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${list_file} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    DEPENDS ${sources} ${headers} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking the includes of app/core/${folder}" VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
