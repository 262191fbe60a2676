// Windows file names cannot hold ":" (it would name a drive or a stream): each becomes "_".
#include "config/cert_directory_name.h"

namespace qc {

std::string CertDirectoryName(std::string_view hostAndPort) {
  std::string name(hostAndPort);
  for (char& c : name)
    if (c == ':') c = '_';
  return name;
}

}  // namespace qc
