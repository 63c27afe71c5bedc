# One test executable per subsystem directory: every *_test.cpp in DIR, linked against LIBS.
function(brindleaf_add_directory_tests DIR NAME)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${DIR}/*_test.cpp)
  if(NOT tests OR NOT BRINDLEAF_BUILD_TESTS)
    return()
  endif()
  add_executable(${NAME} ${tests})
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${NAME} PRIVATE BRINDLEAF_TEST_PROGRAM=1 BRINDLEAF_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    BRINDLEAF_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC")
endfunction()

# Sources of a library: every .cpp under the given directories except tests.
function(brindleaf_collect_sources OUT)
  set(all "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  list(FILTER all EXCLUDE REGEX "_test\\.cpp$")
  set(${OUT} ${all} PARENT_SCOPE)
endfunction()

# Compiles the symbols of every folder below DIR (DIR/<folder>/symbols/*.svg and their
# theme_names.txt) into TARGET as resources under :/brindleaf/<folder>/symbols/, where SymbolImages
# finds them: a window adds a symbol in its own folder, and nothing here names it.
function(brindleaf_add_symbol_resources TARGET DIR)
  file(GLOB symbols CONFIGURE_DEPENDS ${DIR}/*/symbols/*.svg ${DIR}/*/symbols/theme_names.txt)
  qt_add_resources(${TARGET} brindleaf_symbols PREFIX /brindleaf BASE ${DIR} FILES ${symbols})
  target_link_libraries(${TARGET} PRIVATE Qt6::Svg)
endfunction()

# Folders directly below ROOT that hold sources (*.cpp), sorted, without the EXCLUDE ones.
function(brindleaf_find_source_dirs OUT ROOT)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${ROOT} CONFIGURE_DEPENDS ${ROOT}/*)
  list(SORT children)
  set(found "")
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${ROOT}/${child} OR child IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${ROOT}/${child}/*.cpp)
    if(sources)
      list(APPEND found ${child})
    endif()
  endforeach()
  set(${OUT} ${found} PARENT_SCOPE)
endfunction()
