# What a user installs: the two programs, their manual pages and the README (`cmake --install`),
# and the Debian package of them that scripts/package makes with CPack.
include(GNUInstallDirs)

install(TARGETS qel-containers qc-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/qel-containers)
include(${CMAKE_CURRENT_LIST_DIR}/manpages.cmake)

set(QC_PACKAGE_CONTACT "Qel Containers maintainers <maintainers@qel-containers.example>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qel-containers)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QC_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "qc plug-in of the Halcyra CLI and a local simulator of its service")
# The long description; CPack puts the summary line before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qel-containers manages containers on the Qel Containers service from the command line:
scaling groups, hostname routes, public IP addresses, persistent volumes, the private
registry namespace, service information and container logs; other command words go to the
local Docker CLI. qc-sim simulates the service on loopback, to try the plug-in without an
account.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QC_DOCS_HOST}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Libraries the programs link are found by dpkg-shlibdeps. The plug-in loads libcurl
# (libcurl.so.4, OpenSSL flavour, at least the release the plug-in itself insists on) and libcrypto and
# libssl (*.so.3) with dlopen on first use (support/curl_library.cpp,
# support/crypto_library.cpp), which no tool can see: they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${QC_LIBCURL_OLDEST}), libssl3 (>= 3.0.0)")
# The newest-release check runs curl; without it the plug-in counts itself as current.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "curl")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "docker.io")
include(CPack)
