// POSIX file names hold every character of a service address but "/": the address is the name.
#include "config/cert_directory_name.h"

namespace qc {

std::string CertDirectoryName(std::string_view hostAndPort) { return std::string(hostAndPort); }

}  // namespace qc
