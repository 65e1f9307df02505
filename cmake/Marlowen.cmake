# A layer is every .cpp in its folders of src/ (by default src/<name>/) except main.cpp; an empty
# layer is an interface target so the dependency chain stays whole while folders are being filled.
function(marlowen_layer name)
  cmake_parse_arguments(L "" "" "DEPS;FOLDERS" ${ARGN})
  if(NOT L_FOLDERS)
    set(L_FOLDERS ${name})
  endif()
  set(srcs)
  foreach(folder ${L_FOLDERS})
    file(GLOB folder_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND srcs ${folder_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(marlowen_${name} STATIC ${srcs})
    target_include_directories(marlowen_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(marlowen_${name} PUBLIC ${L_DEPS})
  else()
    add_library(marlowen_${name} INTERFACE)
    target_include_directories(marlowen_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(marlowen_${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# One test program per folder of tests/; every TEST becomes a ctest case with the folder's label.
# The environment the tests need is set by their main (tests/support/TestMain.cpp).
function(marlowen_tests folder)
  cmake_parse_arguments(T "" "LABEL" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(test_${folder} ${srcs})
  target_link_libraries(test_${folder} PRIVATE marlowen_test_support ${T_DEPS} GTest::gtest GTest::gmock)
  gtest_discover_tests(test_${folder}
    DISCOVERY_MODE PRE_TEST
    # Listing a sanitizer build's tests on a loaded machine may take longer than the 5 s default.
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES LABELS ${T_LABEL} ${T_PROPERTIES})
endfunction()
