# Helpers that give every folder the same shape: one static library per folder, sources picked up
# from the folder itself, engine targets kept free of Qt Widgets, one test binary per folder.

set_property(GLOBAL PROPERTY KORVEX_ENGINE_TARGETS "")

# Dependencies that are not targets yet (a folder whose code has not come) are left out.
function(_korvex_existing out)
  set(_r "")
  foreach(_d IN LISTS ARGN)
    if(TARGET ${_d})
      list(APPEND _r ${_d})
    endif()
  endforeach()
  set(${out} ${_r} PARENT_SCOPE)
endfunction()

# korvex_engine_library(<name> [DEPENDS targets...])
# Sources are the .cpp/.h files of the calling folder (not of its subfolders).
function(korvex_engine_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return() # a folder whose code has not come yet
  endif()
  _korvex_existing(_deps ${ARG_DEPENDS})
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC ${_deps})
  set_property(GLOBAL APPEND PROPERTY KORVEX_ENGINE_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY KORVEX_LIBRARY_TARGETS ${name})
endfunction()

# korvex_ui_library(<name> [DEPENDS targets...]): a window target; may link Qt Widgets.
function(korvex_ui_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return() # a folder whose code has not come yet
  endif()
  _korvex_existing(_deps ${ARG_DEPENDS})
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${_deps})
  set_property(GLOBAL APPEND PROPERTY KORVEX_LIBRARY_TARGETS ${name})
endfunction()

# korvex_add_folder_tests(<folder> <libs...>): the folder's test binary <folder>_tests from <folder>/tests/*.cpp.
function(korvex_add_folder_tests folder)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/tests/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/tests/*.h)
  if(NOT _src)
    return()
  endif()
  set(_t ${folder}_tests)
  _korvex_existing(_libs ${ARGN})
  add_executable(${_t} ${_src})
  target_link_libraries(${_t} PRIVATE ${_libs} testing_main)
  if(TARGET testing)
    target_link_libraries(${_t} PRIVATE testing)
  endif()
  target_compile_definitions(${_t} PRIVATE KORVEX_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/${folder}/tests")
  gtest_discover_tests(${_t} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endfunction()

# Engine targets must never reach Qt Widgets, directly or through what they link.
function(_korvex_collect_links target out)
  set(_seen ${${out}})
  if(NOT TARGET ${target})
    set(${out} ${_seen} PARENT_SCOPE)
    return()
  endif()
  get_target_property(_aliased ${target} ALIASED_TARGET)
  if(_aliased)
    set(target ${_aliased})
  endif()
  if(target IN_LIST _seen)
    set(${out} ${_seen} PARENT_SCOPE)
    return()
  endif()
  list(APPEND _seen ${target})
  get_target_property(_type ${target} TYPE)
  set(_libs "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_l ${target} LINK_LIBRARIES)
    if(_l)
      list(APPEND _libs ${_l})
    endif()
  endif()
  get_target_property(_il ${target} INTERFACE_LINK_LIBRARIES)
  if(_il)
    list(APPEND _libs ${_il})
  endif()
  foreach(_d IN LISTS _libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _d "${_d}")
    if(_d MATCHES "^\\$<")
      continue()
    endif()
    _korvex_collect_links(${_d} _seen)
  endforeach()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(korvex_check_engine_targets)
  get_property(_targets GLOBAL PROPERTY KORVEX_ENGINE_TARGETS)
  foreach(_t IN LISTS _targets)
    set(_all "")
    _korvex_collect_links(${_t} _all)
    foreach(_forbidden Qt6::Widgets)
      get_target_property(_real ${_forbidden} ALIASED_TARGET)
      if(${_forbidden} IN_LIST _all OR (_real AND _real IN_LIST _all))
        message(FATAL_ERROR "Engine target ${_t} links ${_forbidden}; windows belong in a *_ui target.")
      endif()
    endforeach()
  endforeach()
endfunction()

# The layers of ARCHITECTURE.md, from the platform up: a folder's engine and its windows share a layer, and a
# library links only libraries of its own layer or below. The links listed in KORVEX_LAYER_EXCEPTIONS are the
# ones the tree makes upward on purpose; any other upward link, or a library without a layer, fails the configure.
set(KORVEX_LAYERS
  "platform platform_ui"
  "foundation shell"
  "expr"
  "designer designer_ui"
  "repository repository_ui"
  "docstore"
  "entry"
  "query query_ui"
  "print print_ui"
  "inspector"
  "reportdesign"
  "accounting accounting_ui"
  "exchange exchange_ui"
  "admin admin_ui"
  "vault"
  "demo"
  "testing_main testing testing_docs")
# "a>b": a may link b although b stands above it.
set(KORVEX_LAYER_EXCEPTIONS
  "designer_ui>repository" # the designer's windows load and save definitions through the repository
  "designer_ui>entry"      # the design surface shows the entry runtime's picture control
  "query_ui>print")        # the result window's previews and exports go through the print engines

function(korvex_check_layers)
  set(_upward "")
  set(_level 0)
  foreach(_layer IN LISTS KORVEX_LAYERS)
    string(REPLACE " " ";" _names "${_layer}")
    foreach(_n IN LISTS _names)
      set(_layer_of_${_n} ${_level})
    endforeach()
    math(EXPR _level "${_level} + 1")
  endforeach()
  get_property(_targets GLOBAL PROPERTY KORVEX_LIBRARY_TARGETS)
  foreach(_t IN LISTS _targets)
    if(NOT DEFINED _layer_of_${_t})
      message(FATAL_ERROR "Library ${_t} has no layer: add it to KORVEX_LAYERS (cmake/Korvex.cmake) and ARCHITECTURE.md.")
    endif()
  endforeach()
  foreach(_layer IN LISTS KORVEX_LAYERS)
    string(REPLACE " " ";" _names "${_layer}")
    foreach(_t IN LISTS _names)
      if(NOT TARGET ${_t})
        continue()
      endif()
      get_target_property(_l ${_t} LINK_LIBRARIES)
      get_target_property(_il ${_t} INTERFACE_LINK_LIBRARIES)
      foreach(_d IN LISTS _l _il)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _d "${_d}")
        if(DEFINED _layer_of_${_d} AND _layer_of_${_d} GREATER _layer_of_${_t}
           AND NOT "${_t}>${_d}" IN_LIST KORVEX_LAYER_EXCEPTIONS)
          list(APPEND _upward "${_t} links ${_d}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(_upward)
    list(REMOVE_DUPLICATES _upward)
    list(JOIN _upward "; " _said)
    message(FATAL_ERROR "A library links one that stands above it (ARCHITECTURE.md): ${_said}.")
  endif()
endfunction()
