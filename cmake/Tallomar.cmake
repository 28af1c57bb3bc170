# Sources are gathered per folder so that a new type needs no edit here.
function(tallomar_sources out)
  set(found)
  foreach(dir IN LISTS ARGN)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND found ${dir_sources})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Ninja's autogen step only re-runs for headers it already knew, so a new Q_OBJECT header
# would go unmoc'd until a clean build. Every re-configure (a new file is one) forgets it.
function(tallomar_refresh_autogen target)
  file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
endfunction()

# One test program per folder under tests/, every *Test.cpp in it.
#   tallomar_test(NAME folder LIBS ... [LABELS ...] [ENV ...])
function(tallomar_test)
  cmake_parse_arguments(T "" "NAME" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${T_NAME}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${T_NAME}/*.h")
  if(NOT test_sources)
    return()
  endif()
  set(target test_${T_NAME})
  string(REPLACE "/" "_" target ${target})
  add_executable(${target} ${test_sources})
  tallomar_refresh_autogen(${target})
  target_link_libraries(${target} PRIVATE test_support ${T_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${target})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    ENVIRONMENT "${T_ENV}"
    TIMEOUT 300)
endfunction()

# A library from the given folders; INTERFACE while a folder set has no sources yet.
function(tallomar_library name)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  tallomar_sources(sources ${L_DIRS})
  if(sources)
    add_library(${name} STATIC ${sources})
    tallomar_refresh_autogen(${name})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# A suite that runs one of our programs: built with it, its path in `define`.
function(tallomar_test_program test program define)
  add_dependencies(${test} ${program})
  target_compile_definitions(${test} PRIVATE ${define}="$<TARGET_FILE:${program}>")
endfunction()
