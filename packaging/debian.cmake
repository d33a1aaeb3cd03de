# The files of the Debian package besides the program's own.
#
# The copyright file, in Debian's machine-readable format, is made from
# LICENSE, so that the two always say the same; every install has it. The
# Debian changelog, lintian's overrides and the stripping that Debian's own
# tools do are for scripts/package.sh alone, which turns this option on.
option(VANTREL_DEBIAN_PACKAGE "Install the files of the Debian package (scripts/package.sh)" OFF)

set(VANTREL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# The licence's copyright holder goes into the Copyright field and its text,
# from "Permission" on, into the License field: indented by one blank, an
# empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${VANTREL_PACKAGING_DIR}/changelog)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VANTREL_LICENSE)
if(NOT VANTREL_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission .*)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c)\" line followed by the licence's text")
endif()
set(VANTREL_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" VANTREL_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" VANTREL_LICENSE_TEXT "${VANTREL_LICENSE_TEXT}")
string(REPLACE "\n" "\n " VANTREL_LICENSE_TEXT " ${VANTREL_LICENSE_TEXT}")
configure_file(${VANTREL_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(VANTREL_DEBIAN_PACKAGE)
  # The changelog's newest entry must be the version being packaged.
  file(STRINGS ${VANTREL_PACKAGING_DIR}/changelog VANTREL_CHANGELOG_TOP LIMIT_COUNT 1)
  string(REGEX MATCH "^vantrel \\(([^)]+)\\)" VANTREL_CHANGELOG_TOP "${VANTREL_CHANGELOG_TOP}")
  set(VANTREL_DEBIAN_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  if(NOT CMAKE_MATCH_1 STREQUAL VANTREL_DEBIAN_VERSION)
    message(FATAL_ERROR "packaging/changelog: the newest entry is for "
      "'${CMAKE_MATCH_1}', the package is ${VANTREL_DEBIAN_VERSION}: add an entry")
  endif()

  # Compressed as the man page is: no name or time stamp in the header.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(VANTREL_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${VANTREL_CHANGELOG_GZ}
    COMMAND ${GZIP_PROGRAM} -n -9 -c ${VANTREL_PACKAGING_DIR}/changelog > ${VANTREL_CHANGELOG_GZ}
    DEPENDS ${VANTREL_PACKAGING_DIR}/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
  add_custom_target(vantrel_debian_changelog ALL DEPENDS ${VANTREL_CHANGELOG_GZ})
  install(FILES ${VANTREL_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  install(FILES ${VANTREL_PACKAGING_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vantrel)

  # Debian's dh_strip also drops the .comment section, which only names the
  # compiler that built each object.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vantrel\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()
