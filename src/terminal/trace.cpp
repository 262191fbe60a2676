// The trace logger: a discarding logger, and a line logger on standard error or on a file.
#include "terminal/trace.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "support/unique_descriptor.h"
#include "terminal/console.h"
#include "terminal/file_append.h"

namespace qc {
namespace {

class NullLogger : public Printer {
 public:
  void Print(std::initializer_list<FmtArg>) override {}
  void Printf(std::string_view, std::initializer_list<FmtArg>) override {}
  void Println(std::initializer_list<FmtArg>) override {}
  bool Records() const override { return false; }
};

// The system's error text in the lower-case form used by every message of the plug-in.
std::string systemErrorText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// One record per call, no prefix or flags; the descriptor is closed by Close.
class FdLogger : public Printer {
 public:
  explicit FdLogger(int fd) : fd_(fd) {}
  // A file the logger opened is released with it; standard error is closed only by Close.
  ~FdLogger() override {
    if (fd_ > StandardErrorDescriptor()) CloseDescriptor(fd_);
  }

  void Print(std::initializer_list<FmtArg> v) override {
    std::string text;
    const FmtArg* prev = nullptr;
    for (const FmtArg& a : v) {
      if (prev && !prev->isText() && !a.isText()) text += ' ';
      text += a.text();
      prev = &a;
    }
    output(std::move(text));
  }

  void Printf(std::string_view format, std::initializer_list<FmtArg> v) override { output(Textf(format, v)); }

  void Println(std::initializer_list<FmtArg> v) override {
    std::string text;
    for (const FmtArg& a : v) {
      if (&a != v.begin()) text += ' ';
      text += a.text();
    }
    output(text + "\n");
  }

  MaybeError Close() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ < 0) return Error("file already closed");
    int err = CloseDescriptor(fd_);
    fd_ = -1;  // never write to a descriptor number that may be reused
    if (err != 0) return Error(systemErrorText(err));
    return std::nullopt;
  }

 private:
  void output(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    std::lock_guard<std::mutex> lock(mu_);
    if (fd_ >= 0) WriteFd(fd_, text);  // write errors of a record are ignored
  }

  std::mutex mu_;
  int fd_;
};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The process-wide logger: passes every record on to the logger chosen at start-up, which the
// verbose switch may replace once, before other threads trace.
class ProcessLogger : public Printer {
 public:
  void Print(std::initializer_list<FmtArg> v) override { target_->Print(v); }
  void Printf(std::string_view format, std::initializer_list<FmtArg> v) override { target_->Printf(format, v); }
  void Println(std::initializer_list<FmtArg> v) override { target_->Println(v); }
  MaybeError Close() override { return target_->Close(); }
  bool Records() const override { return target_->Records(); }

  void use(std::unique_ptr<Printer> target) { target_ = std::move(target); }

 private:
  std::unique_ptr<Printer> target_ = std::make_unique<NullLogger>();
};

ProcessLogger& processLogger() {
  static ProcessLogger logger;
  return logger;
}

}  // namespace

std::unique_ptr<Printer> NewStdLogger() { return std::make_unique<FdLogger>(StandardErrorDescriptor()); }

std::unique_ptr<Printer> NewFileLogger(const std::string& path) {
  int err = 0;
  int fd = OpenForAppend(path, err);
  if (fd >= 0) return std::make_unique<FdLogger>(fd);
  std::string reason = "open " + path + ": " + systemErrorText(err);
  auto logger = NewStdLogger();
  logger->Printf("An error occurred when creating log file '%s':\n%v\n\n", {path, reason});
  return logger;
}

std::unique_ptr<Printer> NewLogger(const std::string& halcyraTrace) {
  std::string value = lower(halcyraTrace);
  if (value.empty() || value == "false") return std::make_unique<NullLogger>();
  if (value == "true") return NewStdLogger();
  return NewFileLogger(halcyraTrace);
}

void InitLogger() {
  const char* env = std::getenv("HALCYRA_TRACE");
  processLogger().use(NewLogger(env ? env : ""));
}

void StartStandardErrorTrace() {
  if (!processLogger().Records()) processLogger().use(NewStdLogger());
}

Printer& Logger() { return processLogger(); }

}  // namespace qc
