// Owner-only access on Windows: a protected access list (nothing inherited from the directory)
// with one entry giving the process's user full control, inherited by what a new directory
// will hold.
#include <windows.h>
#include <sddl.h>

#include <string>

#include "files/private_access.h"

namespace qc {
namespace {

// The string form of the process's user, e.g. "S-1-5-21-...", or empty when unknown.
std::wstring currentUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::wstring sid;
  std::string buffer(size, '\0');
  if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* text = nullptr;
    if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = text;
      ::LocalFree(text);
    }
  }
  ::CloseHandle(token);
  return sid;
}

}  // namespace

struct CreationAccess::State {
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
};

CreationAccess::CreationAccess(FileMode mode) : state_(std::make_unique<State>()) {
  if (!OwnerOnly(mode)) return;
  const std::wstring sid = currentUserSid();
  if (sid.empty()) return;
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + sid + L")";
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &state_->descriptor,
                                                             nullptr)) {
    state_->attributes.lpSecurityDescriptor = state_->descriptor;
  }
}

CreationAccess::~CreationAccess() {
  if (state_->descriptor) ::LocalFree(state_->descriptor);
}

void* CreationAccess::Attributes() const { return &state_->attributes; }

}  // namespace qc
