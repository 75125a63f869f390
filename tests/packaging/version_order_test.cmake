cmake_minimum_required(VERSION 3.18)
# The versions' numbers sort as the releases follow each other: each candidate before its
# release, each release before the next one's candidates. Run with cmake -P; with -DDPKG=dpkg,
# Debian's strings are compared by dpkg too.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/version.cmake)

# Oldest first: VERSION,CANDIDATE (empty: the release).
set(releases
  "0.9,"
  "1.0,1" "1.0,2" "1.0,9" "1.0,10" "1.0,999" "1.0,"
  "1.0.1,1" "1.0.1,"
  "1.1,1" "1.1," "1.10,1" "1.10,"
  "2.0,1")
set(previous)
foreach(release IN LISTS releases)
  string(REPLACE "," ";" fields "${release},")
  list(GET fields 0 version)
  list(GET fields 1 candidate)
  tarvin_version(${version} "${candidate}" V)
  if(NOT V_NUMBERS MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(SEND_ERROR "${V_TEXT}: ${V_NUMBERS} is not four numbers")
  endif()
  if(NOT V_BUNDLE MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(SEND_ERROR "${V_TEXT}: bundle version ${V_BUNDLE} is not three numbers")
  endif()
  if(previous)
    if(NOT previous_bundle VERSION_LESS V_BUNDLE)
      message(SEND_ERROR "${previous} (${previous_bundle}) does not sort before ${V_TEXT} (${V_BUNDLE}) on macOS")
    endif()
    if(NOT previous_numbers VERSION_LESS V_NUMBERS)
      message(SEND_ERROR "${previous} (${previous_numbers}) does not sort before ${V_TEXT} (${V_NUMBERS})")
    endif()
    if(DPKG)
      execute_process(COMMAND ${DPKG} --compare-versions "${previous_debian}" lt "${V_DEBIAN}"
                      RESULT_VARIABLE less)
      if(NOT less EQUAL 0)
        message(SEND_ERROR "Debian: ${previous_debian} does not sort before ${V_DEBIAN}")
      endif()
    endif()
  endif()
  set(previous "${V_TEXT}")
  set(previous_numbers "${V_NUMBERS}")
  set(previous_bundle "${V_BUNDLE}")
  set(previous_debian "${V_DEBIAN}")
endforeach()

# What cannot keep that order is refused: a candidate the release's number would not follow.
foreach(candidate 0 1000 2a)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCANDIDATE=${candidate} -P ${CMAKE_CURRENT_LIST_DIR}/version_of.cmake
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0)
    message(SEND_ERROR "Release candidate ${candidate} was taken")
  endif()
endforeach()
