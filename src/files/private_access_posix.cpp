#include "files/private_access.h"

namespace qc {

// The permission bits given to open(2) and mkdir(2) already say who may access the entry.
struct CreationAccess::State {};

CreationAccess::CreationAccess(FileMode) {}
CreationAccess::~CreationAccess() = default;
void* CreationAccess::Attributes() const { return nullptr; }

}  // namespace qc
