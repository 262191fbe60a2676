// JsonFilePluginConfig: the settings store over one JSON object file.
#include "plugin/plugin_config.h"

#include <cmath>
#include <mutex>

#include "files/file_io.h"
#include "config/jsonpath.h"
#include "files/persistor.h"
#include "support/failure.h"
#include "support/text_forms.h"

namespace qc {
namespace {

using nlohmann::json;

// Works on `data`, the whole document held in memory. The typed getters go through typed() to Get,
// and both Get and SetAll call init() first, so the file is loaded before `data` is used. Setters
// change `data` and then save all of it.
class JsonFilePluginConfig : public PluginConfig {
 public:
  explicit JsonFilePluginConfig(const std::string& path) : persistor(path) {}

  Result<json> Get(const std::string& path) override {
    init();
    Result<json> found = jsonpath::Get(data, path);
    if (!found.error) return found;
    // The original error travels as the cause because the new one has kind kNone: IsNotExist
    // recognises a missing path by looking at that cause.
    auto cause = std::make_shared<const Error>(*found.error);
    return {json(),
            Error(Textf("Failed to get the value of '%s' - %v", {path, cause->message}), ErrorKind::kNone, cause)};
  }

  Result<bool> GetBoolWithDefault(const std::string& path, bool def) override {
    return typed<bool>(path, def, [](const json& v, bool& out) {
      if (!v.is_boolean()) return false;
      out = v.get<bool>();
      return true;
    });
  }

  Result<double> GetFloatWithDefault(const std::string& path, double def) override {
    return typed<double>(path, def, [](const json& v, double& out) {
      if (!v.is_number()) return false;
      out = v.get<double>();
      return true;
    });
  }

  Result<int64_t> GetIntWithDefault(const std::string& path, int64_t def) override {
    return typed<int64_t>(path, def, [](const json& v, int64_t& out) {
      // The unsigned case has to come first, because is_number_integer() is also true for unsigned
      // values. 9223372036854775808 is refused here; read as int64_t it would come out negative.
      if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
        out = static_cast<int64_t>(v.get<uint64_t>());
        return true;
      }
      if (v.is_number_integer()) {
        out = v.get<int64_t>();
        return true;
      }
      if (!v.is_number_float()) return false;
      // An integral value within range; -2^63 and 2^63 are both exact doubles.
      double d = v.get<double>();
      // 3.0 passes and becomes 3, while 3.5 is refused. The lower bound is inclusive and the upper
      // one exclusive, since 2^63 itself does not fit an int64_t and converting it would be
      // undefined.
      if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
        return false;
      }
      out = static_cast<int64_t>(d);
      return true;
    });
  }

  Result<std::string> GetStringWithDefault(const std::string& path, const std::string& def) override {
    return typed<std::string>(path, def, [](const json& v, std::string& out) {
      if (!v.is_string()) return false;
      out = v.get<std::string>();
      return true;
    });
  }

  // The short getters use false, 0 or "" as the default, so a caller has to look at the error to
  // tell a stored zero value from a missing path.
  Result<bool> GetBool(const std::string& path) override { return GetBoolWithDefault(path, false); }
  Result<double> GetFloat(const std::string& path) override { return GetFloatWithDefault(path, 0.0); }
  Result<int64_t> GetInt(const std::string& path) override { return GetIntWithDefault(path, 0); }
  Result<std::string> GetString(const std::string& path) override { return GetStringWithDefault(path, ""); }

  bool IsNotExist(const MaybeError& err) const override {
    if (!err) return false;
    // Takes both the bare error and one wrapped by Get, looking one cause deep and no further.
    if (err->kind == jsonpath::PathNotFoundErr.kind) return true;
    return err->cause && err->cause->kind == jsonpath::PathNotFoundErr.kind;
  }

  MaybeError Set(const std::string& path, const json& value) override { return SetAll({{path, value}}); }

  MaybeError SetAll(const std::vector<std::pair<std::string, json>>& values) override {
    init();
    // The first path that could not be set and the first that was: the write is the latter's.
    constexpr size_t kNone = static_cast<size_t>(-1);
    // kNone is the largest size_t, so "none refused" compares as later than every index. With a, b
    // and c where only b is refused, stored is 0 and refused is 1: a failed write is reported
    // under a, a successful one leaves b's refusal to report. If a is refused instead, its refusal
    // wins even when the write fails.
    size_t refused = kNone, stored = kNone;
    MaybeError refusal;
    for (size_t i = 0; i < values.size(); ++i) {
      MaybeError err = jsonpath::Set(data, values[i].first, values[i].second);
      if (!err && stored == kNone) stored = i;
      if (err && refused == kNone) {
        refused = i;
        refusal = std::move(err);
      }
    }
    // When no value was stored, an empty list included, the file is not rewritten.
    if (stored != kNone) {
      MaybeError written = persistor.Save(data);
      if (written && stored < refused) return setError(values[stored].first, *written);
    }
    if (refused != kNone) return setError(values[refused].first, *refusal);
    return std::nullopt;
  }

 private:
  static Error setError(const std::string& path, const Error& error) {
    auto cause = std::make_shared<const Error>(error);
    return Error(Textf("Failed to set the value of '%s' -  %v", {path, cause->message}), ErrorKind::kNone, cause);
  }

  // The value at `path` when `convert` accepts its kind; else `def` with the get error or
  // kUnexpectedTypeError.
  template <class T, class Convert>
  Result<T> typed(const std::string& path, const T& def, Convert convert) {
    Result<T> out{def, std::nullopt};
    Result<json> found = Get(path);
    if (found.error) {
      out.error = found.error;
      return out;
    }
    if (!convert(found.value, out.value)) {
      // Puts the default back, so the result does not depend on what a refusing `convert` did to
      // the value.
      out.value = def;
      out.error = kUnexpectedTypeError;
    }
    return out;
  }

  // Loads the file once; a missing file is created holding "{}". Any other failure ends the
  // command with the error's message, this time and every time after. The failure is thrown
  // after call_once has returned: with the Windows build's thread library an exception
  // leaving call_once never returns.
  void init() {
    std::call_once(initOnce, [this] {
      // Loaded into a local first: `data` stays an empty object unless the file proves to hold an
      // object.
      json loaded = json::object();
      MaybeError err = persistor.Load(loaded);
      if (err && err->kind == ErrorKind::kNotExist) {
        // `data` is still {} here and becomes the new file's content. The result of the save
        // replaces the not-found error, so a created file counts as loaded and a failed creation
        // as a load error.
        err = persistor.Save(data);
      } else if (!err && !loaded.is_object()) {
        err = Error(Textf("%s: the settings are not a JSON object", {persistor.filePath()}), ErrorKind::kJson);
      } else if (!err) {
        data = std::move(loaded);
      }
      loadError = err;
    });
    // Later calls skip the lambda but still reach this test, which is how a failed load is
    // reported again each time.
    if (loadError) throw CommandFailure::Message(loadError->message);
  }

  std::once_flag initOnce;
  MaybeError loadError;
  json data = json::object();
  DiskPersistor persistor;
};

}  // namespace

std::unique_ptr<PluginConfig> NewPluginConfig(const std::string& path) {
  return std::make_unique<JsonFilePluginConfig>(path);
}

}  // namespace qc
