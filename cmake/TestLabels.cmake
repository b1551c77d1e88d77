# Labels on the GoogleTest tests, by which a test stage picks its tests
# (`ctest -L threads`, `ctest -LE slow`):
#
#   korvalin_discover_tests(TARGET
#     [LABELS label... TESTS pattern...]...
#     [PROPERTIES name value...])
#
# registers the executable's tests with ctest, as gtest_discover_tests does, with
# the PROPERTIES given. A pattern is a whole GoogleTest name (Suite.Test, or
# Prefix/Suite.Test/Name without the "# GetParam() = ..." that ctest's name of a
# parameterised test carries), where * stands for any text. A test carries the
# labels of every group with a pattern that names it.
#
# When ctest starts, a pattern that names no test of the built executable stops
# it with a message, so a renamed test cannot leave its label unnoticed.
#
# Each label also has a build target, tests_labeled_<label>, that builds the
# executables holding tests with that label.
#
# This file is read twice: by CMake when it configures the build, and by ctest,
# which calls korvalin_label_discovered_tests once the tests are discovered.

set(KORVALIN_TEST_LABELS_FILE ${CMAKE_CURRENT_LIST_FILE})
# The cost, in ctest's seconds, given to a test labelled slow.
set(KORVALIN_SLOW_TEST_COST 1000)
# The functions keep the project's policies when ctest, which sets none, reads them.
cmake_policy(PUSH)
cmake_policy(VERSION 3.16)

# Reads groups "LABELS label... TESTS pattern..." into <prefix>_groups, the list
# 1, 2, ... of the groups, and <prefix>_<i>_labels and <prefix>_<i>_tests.
function(korvalin_parse_label_groups prefix)
  set(count 0)
  set(groups "")
  set(part "")
  foreach(word IN LISTS ARGN)
    if(word STREQUAL "LABELS")
      math(EXPR count "${count} + 1")
      list(APPEND groups ${count})
      set(labels_${count} "")
      set(tests_${count} "")
      set(part labels)
    elseif(word STREQUAL "TESTS" AND part STREQUAL "labels")
      set(part tests)
    elseif(part STREQUAL "labels")
      list(APPEND labels_${count} "${word}")
    elseif(part STREQUAL "tests")
      list(APPEND tests_${count} "${word}")
    else()
      message(FATAL_ERROR "test labels: \"${word}\" stands outside a LABELS ... TESTS ... group")
    endif()
  endforeach()
  set(${prefix}_groups "${groups}" PARENT_SCOPE)
  foreach(group IN LISTS groups)
    if(NOT labels_${group} OR NOT tests_${group})
      message(FATAL_ERROR "test labels: group ${group} needs both LABELS and TESTS")
    endif()
    set(${prefix}_${group}_labels "${labels_${group}}" PARENT_SCOPE)
    set(${prefix}_${group}_tests "${tests_${group}}" PARENT_SCOPE)
  endforeach()
endfunction()

# The regular expression that matches exactly the test names a pattern names.
function(korvalin_test_pattern_regex pattern out)
  string(REGEX REPLACE "([][.+?^$(){}|\\\\])" "\\\\\\1" regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  set(${out} "^${regex}$" PARENT_SCOPE)
endfunction()

# Configure time: discovers TARGET's tests and has ctest label them.
function(korvalin_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  set(groups ${arg_UNPARSED_ARGUMENTS})
  korvalin_parse_label_groups(group ${groups})

  if("LABELS" IN_LIST arg_PROPERTIES)
    message(FATAL_ERROR "${target}: labels come from LABELS ... TESTS ... groups, not PROPERTIES")
  endif()
  set(properties "")
  if(arg_PROPERTIES)
    set(properties PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    TEST_LIST korvalin_tests_of_${target} ${properties})

  # Run by ctest after the discovered tests are added; the variable is set only
  # once the executable is built.
  set(quoted_groups "")
  foreach(word IN LISTS groups)
    string(APPEND quoted_groups " [==[${word}]==]")
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${script}
    "include([==[${KORVALIN_TEST_LABELS_FILE}]==])\n"
    "if(DEFINED korvalin_tests_of_${target})\n"
    "  korvalin_label_discovered_tests(${target}${quoted_groups})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})

  foreach(group IN LISTS group_groups)
    foreach(label IN LISTS group_${group}_labels)
      if(NOT TARGET tests_labeled_${label})
        add_custom_target(tests_labeled_${label})
      endif()
      add_dependencies(tests_labeled_${label} ${target})
    endforeach()
  endforeach()
endfunction()

# ctest time: gives each discovered test of TARGET the labels of the groups
# naming it; stops ctest at a pattern that names no test.
function(korvalin_label_discovered_tests target)
  set(tests ${korvalin_tests_of_${target}})
  korvalin_parse_label_groups(group ${ARGN})
  foreach(group IN LISTS group_groups)
    foreach(pattern IN LISTS group_${group}_tests)
      korvalin_test_pattern_regex("${pattern}" regex)
      set(named FALSE)
      set(index 0)
      foreach(test IN LISTS tests)
        string(REGEX REPLACE "  # .*$" "" gtest_name "${test}")
        if(gtest_name MATCHES "${regex}")
          list(APPEND labels_${index} ${group_${group}_labels})
          set(named TRUE)
        endif()
        math(EXPR index "${index} + 1")
      endforeach()
      if(NOT named)
        message(FATAL_ERROR "The test label pattern \"${pattern}\" names no test of ${target}: "
                "a test was renamed or removed; update the labels where ${target} is built.")
      endif()
    endforeach()
  endforeach()

  # A test labelled slow starts before the others (ctest runs tests in
  # descending COST until it has timings of its own from a run), so that no
  # long test starts last and holds the run at its end.
  set(index 0)
  foreach(test IN LISTS tests)
    if(labels_${index})
      list(REMOVE_DUPLICATES labels_${index})
      set_tests_properties("${test}" PROPERTIES LABELS "${labels_${index}}")
      if("slow" IN_LIST labels_${index})
        set_tests_properties("${test}" PROPERTIES COST ${KORVALIN_SLOW_TEST_COST})
      endif()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

cmake_policy(POP)
