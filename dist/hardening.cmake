# Debian's hardening flags for the optimised builds, the ones that are
# installed and packaged: dpkg-buildflags with every hardening feature on
# (stack protector, format checks, _FORTIFY_SOURCE, read-only relocations
# bound at start), without its -g -O2 and path maps, which the build type
# sets. The sanitizer and fuzzing builds keep their own instrumentation, and
# _FORTIFY_SOURCE needs optimisation.
set(optimised_types Release RelWithDebInfo MinSizeRel)
if(ENABLE_SANITIZERS OR ENABLE_FUZZING OR NOT CMAKE_BUILD_TYPE IN_LIST optimised_types)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (package dpkg-dev): built without Debian's hardening")
  return()
endif()
function(pellor2_buildflags var flag)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
                          "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                          "DEB_${flag}_MAINT_STRIP=-g -O2"
                          ${DPKG_BUILDFLAGS} --get ${flag}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${var} ${value} PARENT_SCOPE)
endfunction()
pellor2_buildflags(cppflags CPPFLAGS)
pellor2_buildflags(cflags CFLAGS)
pellor2_buildflags(cxxflags CXXFLAGS)
pellor2_buildflags(ldflags LDFLAGS)
add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>")
add_link_options(${ldflags})
