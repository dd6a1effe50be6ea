# The package's maintainer, "Name <address>", as Debian's tools take it from
# DEBFULLNAME and DEBEMAIL (an address alone, or "Name <address>"), into
# pellor2_maintainer. Without them, a placeholder that lintian rejects, so
# a package built without a maintainer is not mistaken for a finished one.
set(pellor2_maintainer "pellor2 maintainers <maintainer@localhost>")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<")
    set(pellor2_maintainer "$ENV{DEBEMAIL}")
  elseif(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(pellor2_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(pellor2_maintainer "pellor2 maintainers <$ENV{DEBEMAIL}>")
  endif()
endif()
