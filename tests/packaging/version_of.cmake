cmake_minimum_required(VERSION 3.18)
# The version of 1.0 with the release candidate -DCANDIDATE=..., for version_order_test.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/version.cmake)
tarvin_version(1.0 "${CANDIDATE}" V)
message("${V_TEXT} ${V_NUMBERS} ${V_BUNDLE}")
