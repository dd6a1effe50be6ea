# Runs at install time, with CMAKE_INSTALL_PREFIX as given then: writes the
# service's unit with this installation's paths and installs it with the
# environment file it reads. Installed to /usr (the package), the
# environment file goes to /etc/default as Debian has it and the unit to
# systemd's folder for the system's packages (found when the build was
# configured); to any other prefix, below that prefix.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(envdir /etc/default)
  set(unitdir ${pellor2_system_unitdir})
else()
  set(envdir ${CMAKE_INSTALL_PREFIX}/etc/default)
  set(unitdir ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()
set(BINDIR ${CMAKE_INSTALL_PREFIX}/${pellor2_bindir})
set(DOCDIR ${CMAKE_INSTALL_PREFIX}/${pellor2_docdir})
set(ENVFILE ${envdir}/pellor2)
# One file per installation, as two may run at once from one build.
string(MD5 installation "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(unit ${pellor2_dist_binary}/installed/${installation}/pellor2.service)
configure_file(${pellor2_dist_source}/pellor2.service.in ${unit} @ONLY)
file(INSTALL DESTINATION ${unitdir} TYPE FILE FILES ${unit})
file(INSTALL DESTINATION ${envdir} TYPE FILE
     FILES ${pellor2_dist_source}/pellor2.default RENAME pellor2)
