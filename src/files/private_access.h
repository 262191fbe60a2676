// The access a new file or directory gets from its permission bits, where the platform keeps
// access lists instead of bits: with no bit for the group and others, a protected list that
// names the owner alone; otherwise the list the directory passes on. One implementation per
// platform (private_access_posix.cpp, where the bits themselves do it, and
// private_access_win32.cpp).
#pragma once

#include <memory>

#include "support/file_mode.h"

namespace qc {

class CreationAccess {
 public:
  explicit CreationAccess(FileMode mode);
  ~CreationAccess();
  CreationAccess(const CreationAccess&) = delete;
  CreationAccess& operator=(const CreationAccess&) = delete;

  // The platform's creation attributes for the new entry, or null for its defaults.
  void* Attributes() const;

  // Whether `mode` leaves the group and others without any access.
  static bool OwnerOnly(FileMode mode) { return (mode & 077) == 0; }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qc
