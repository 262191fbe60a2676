# What a user installs: the two programs, their manual pages and the user's README
# (`cmake --install`), and the two Debian packages of them that scripts/package makes with
# CPack from one build:
#   qel-containers  the plug-in, its manual page and the user's README
#   qc-sim          the simulator, qc-sim-shell and their manual pages
# Each install rule names the package (CMake component) its file goes into.
include(GNUInstallDirs)

install(TARGETS qel-containers RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT plugin)
install(FILES ${CMAKE_SOURCE_DIR}/doc/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel-containers
        COMPONENT plugin)
if(TARGET qc-sim)
  install(TARGETS qc-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/sim/qc-sim-shell DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
endif()
# The installed programs carry no .comment section (the compiler's name and version, one line
# per object that had one), as the distribution's own programs do not: it is taken out right
# after each program is installed (and stripped, when CPack asks for it).
function(qc_install_without_comment program component)
  if(NOT CMAKE_OBJCOPY OR QC_PLATFORM STREQUAL "win32")
    return()
  endif()
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT ${component})
endfunction()
qc_install_without_comment(qel-containers plugin)
if(TARGET qc-sim)
  qc_install_without_comment(qc-sim simulator)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/manpages.cmake)

# The oldest OpenSSL 3 with every function the plug-in loads (transport/crypto_library.cpp): all
# of them are in the first release of the libssl3 package's soname.
set(QC_OPENSSL_OLDEST "3.0.0")
set(QC_PACKAGE_CONTACT "Qel Containers maintainers <maintainers@qel-containers.example>"
    CACHE STRING "Maintainer named in the Debian packages")
# The Debian revision: the packages' version is the project's version, a dash and this number.
set(QC_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the packages")

# The files only a Debian package holds (the copyright file, the Debian changelog and the
# lintian overrides, each with its reason) are kept
# out of a plain `cmake --install`: EXCLUDE_FROM_ALL installs them only when CPack asks for
# their package's component. The changelog is compressed as Debian installs it (gzip -9n: no
# name or time stamp, so the package is reproducible).
set(_qc_debian ${CMAKE_BINARY_DIR}/debian)
add_custom_command(OUTPUT ${_qc_debian}/changelog.Debian.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
                           ${_qc_debian}/changelog.Debian
                   COMMAND ${QC_GZIP} -9nf ${_qc_debian}/changelog.Debian
                   DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
                   VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${_qc_debian}/changelog.Debian.gz)
foreach(_pair "plugin;qel-containers" "simulator;qc-sim")
  list(GET _pair 0 _component)
  list(GET _pair 1 _package)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${_qc_debian}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_package} COMPONENT ${_component} EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/${_package}.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${_package}
          COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel-containers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QC_PACKAGE_CONTACT}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL plugin simulator)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QC_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE qel-containers)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QC_DOCS_HOST}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories in the packages are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Libraries the programs link are found by dpkg-shlibdeps (for qc-sim: OpenSSL and its HTTP
# library). The plug-in links neither libcurl nor OpenSSL: it loads libcurl (libcurl.so.4,
# OpenSSL flavour, at least the release the plug-in itself insists on) and libcrypto and libssl
# (*.so.3) with dlopen on first use (transport/curl_library.cpp, transport/crypto_library.cpp),
# which no tool can see, so they are named here, once each.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PLUGIN_PACKAGE_NAME qel-containers)
set(CPACK_DEBIAN_PLUGIN_PACKAGE_DEPENDS "libcurl4 (>= ${QC_LIBCURL_OLDEST}), libssl3 (>= ${QC_OPENSSL_OLDEST})")
# The newest-release check runs curl; without it the plug-in counts itself as current. The
# Docker words need a Docker CLI; qc-sim lets a user try the plug-in without an account.
set(CPACK_DEBIAN_PLUGIN_PACKAGE_RECOMMENDS "curl")
set(CPACK_DEBIAN_PLUGIN_PACKAGE_SUGGESTS "docker.io | docker-ce-cli, qc-sim")
# The summary is the first line; every line stays within 80 columns.
set(CPACK_DEBIAN_PLUGIN_DESCRIPTION "containers on the Qel Containers service from the Halcyra CLI
The qc plug-in of the Halcyra CLI manages containers on the Qel Containers
service from the command line: scaling groups, hostname routes, public IP
addresses, persistent volumes, the private registry namespace, service
information and container logs. Every other command word (run, ps, images
and so on) is handed to the local Docker CLI, pointed at the service over
mutual TLS.
.
It needs the Halcyra CLI and a Cloud Foundry CLI (cf 6.11.2 or later) that is
logged in. The package qc-sim lets you try it without an account.")

set(CPACK_DEBIAN_SIMULATOR_PACKAGE_NAME qc-sim)
# qc-sim-shell brings up loopback in its network namespace with ip.
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS "iproute2")
set(CPACK_DEBIAN_SIMULATOR_PACKAGE_RECOMMENDS "qel-containers")
set(CPACK_DEBIAN_SIMULATOR_DESCRIPTION "local simulator of the Qel Containers service
qc-sim is an HTTPS server on loopback that speaks the REST interface of the
Qel Containers service and enough of the Docker Engine API for the Docker
command words. It issues client certificates from its own CA, keeps its state
in memory and can be told to answer with chosen statuses, bodies and delays.
.
qc-sim-shell opens a shell in which qc-sim runs and the qel-containers plug-in
is set up to use it, for root and normal users alike.")
include(CPack)
