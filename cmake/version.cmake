# The version in every form a program, package or installer says it, by one rule:
#   tarvin_version(VERSION CANDIDATE PREFIX)
# VERSION: project()'s ("1.0", "1.0.1"); CANDIDATE: the release candidate's number, empty
# for the release itself. Sets in the caller PREFIX_TEXT ("1.0 RC 2", shown), PREFIX_DEBIAN
# ("1.0~rc2"), PREFIX_FILE ("1.0-rc2", in package file names), PREFIX_NUMBERS ("1.0.0.2")
# PREFIX_WINDOWS ("1,0,0,2", for resource files) and PREFIX_BUNDLE ("1.0.2", macOS' bundle
# version, which Apple allows three numbers: the patch and the last number share the third).
#
# What compares versions compares the four numbers field by field (Windows' file versions,
# deployment tools' detection rules, macOS' bundle versions), or Debian's strings: every
# candidate must sort before its release and after the release before it. A candidate's last
# number is its own (1 to 999), the release's 1000; Debian's "~" sorts before anything.
function(tarvin_version version candidate prefix)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)(\\.([0-9]+))?$")
    message(FATAL_ERROR "Version ${version}: not MAJOR.MINOR or MAJOR.MINOR.PATCH")
  endif()
  set(numbers "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  set(bundle "${numbers}")
  set(patch 0)
  if(NOT "${CMAKE_MATCH_4}" STREQUAL "")
    set(patch "${CMAKE_MATCH_4}")
  endif()
  string(APPEND numbers ".${patch}")
  if("${candidate}" STREQUAL "")
    set(text "${version}")
    set(debian "${version}")
    set(file "${version}")
    set(last 1000)
  elseif("${candidate}" MATCHES "^[1-9][0-9]?[0-9]?$")
    set(text "${version} RC ${candidate}")
    set(debian "${version}~rc${candidate}")
    set(file "${version}-rc${candidate}")
    set(last ${candidate})
  else()
    message(FATAL_ERROR "Release candidate ${candidate}: not a number from 1 to 999")
  endif()
  string(APPEND numbers ".${last}")
  math(EXPR third "${patch} * 1000 + ${last}")
  string(APPEND bundle ".${third}")
  string(REPLACE "." "," windows "${numbers}")
  set(${prefix}_TEXT "${text}" PARENT_SCOPE)
  set(${prefix}_DEBIAN "${debian}" PARENT_SCOPE)
  set(${prefix}_FILE "${file}" PARENT_SCOPE)
  set(${prefix}_NUMBERS "${numbers}" PARENT_SCOPE)
  set(${prefix}_WINDOWS "${windows}" PARENT_SCOPE)
  set(${prefix}_BUNDLE "${bundle}" PARENT_SCOPE)
endfunction()
