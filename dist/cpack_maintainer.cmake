# Read by cpack as it runs: the package's Maintainer field.
include(${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${pellor2_maintainer}")
set(CPACK_PACKAGE_CONTACT "${pellor2_maintainer}")
