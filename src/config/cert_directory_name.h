// The name of a service host's certificate directory under ~/.vyx/certs.
#pragma once

#include <string>
#include <string_view>

namespace qc {

// The directory name for `hostAndPort`, a service address without its scheme. POSIX keeps it
// as it is. Windows file names cannot hold ":", so there the colon before a port (and each
// colon of an IPv6 address) becomes "_", which no host name contains: "h:9443" is "h_9443"
// and cannot meet another host's directory. One definition per platform
// (cert_directory_name_posix.cpp and cert_directory_name_win32.cpp).
std::string CertDirectoryName(std::string_view hostAndPort);

}  // namespace qc
