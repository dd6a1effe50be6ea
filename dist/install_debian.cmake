# Runs at install time: the files of a Debian system's installation (the
# package's, which installs to /usr): the package's changelog, naming its
# maintainer (DEBFULLNAME, DEBEMAIL), and its lintian overrides. An
# installation to another prefix is no Debian package and gets neither.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  return()
endif()
include(${pellor2_dist_source}/maintainer.cmake)
set(VERSION ${pellor2_deb_version})
set(MAINTAINER ${pellor2_maintainer})
# One folder per installation, as two may run at once from one build.
string(MD5 installation "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(work ${pellor2_dist_binary}/installed/${installation})
file(MAKE_DIRECTORY ${work})
configure_file(${pellor2_dist_source}/deb/changelog.in ${work}/changelog.Debian @ONLY)
# gzip -9n, as Debian compresses: no name or time in the header.
execute_process(COMMAND gzip -9nf ${work}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/share/doc/pellor2 TYPE FILE FILES ${work}/changelog.Debian.gz)
file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/share/lintian/overrides TYPE FILE
     FILES ${pellor2_dist_source}/deb/lintian-overrides RENAME pellor2)
