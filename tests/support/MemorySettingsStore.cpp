/*
 * Keeps settings in memory, keyed by root, key and value name, with each value holding either text
 * or a number. Each write first consults a per-root failure setting. That lets a test make writes
 * under the machine or user root fail with a key-create or a value-set error, for every value name
 * or just one. A read of the other kind, or of a missing value, gives nothing.
 */
#include "support/MemorySettingsStore.h"

#include <utility>

namespace zy {

void MemorySettingsStore::SetWriteFailure(SettingsRoot root, WriteFailure failure,
                                          std::string onlyValueName) {
  // Any root other than Machine uses the user failure. A new call replaces the earlier setting for
  // that root.
  Failure& f = root == SettingsRoot::Machine ? machineFailure_ : userFailure_;
  f.kind = failure;
  f.onlyValueName = std::move(onlyValueName);
}

// Nothing means the write may go ahead. Example: with CreateKey limited to "Port", a write of
// "Port" gets KeyCreateFailed(key) and a write of "Codec" goes ahead. Every kind other than None
// and CreateKey gives ValueSetFailed.
std::optional<SettingsWriteResult> MemorySettingsStore::CheckWrite(
    SettingsRoot root, std::string_view key, std::string_view valueName) const {
  const Failure& f = root == SettingsRoot::Machine ? machineFailure_ : userFailure_;
  if (f.kind == WriteFailure::None) return std::nullopt;
  // An empty onlyValueName makes the failure apply to every value name.
  if (!f.onlyValueName.empty() && f.onlyValueName != valueName) return std::nullopt;
  if (f.kind == WriteFailure::CreateKey) return KeyCreateFailed(key);
  return ValueSetFailed(valueName);
}

const MemorySettingsStore::Value* MemorySettingsStore::Find(SettingsRoot root, std::string_view key,
                                                            std::string_view valueName) const {
  const auto it = values_.find(Key{root, std::string(key), std::string(valueName)});
  return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::string> MemorySettingsStore::ReadText(SettingsRoot root, std::string_view key,
                                                         std::string_view valueName) const {
  const Value* v = Find(root, key, valueName);
  if (v == nullptr) return std::nullopt;
  // A number stored under the same name reads as no text.
  if (const auto* text = std::get_if<std::string>(v)) return *text;
  return std::nullopt;
}

SettingsWriteResult MemorySettingsStore::WriteText(SettingsRoot root, std::string_view key,
                                                   std::string_view valueName,
                                                   std::string_view text) {
  // A failed write leaves any stored value as it was.
  if (auto failure = CheckWrite(root, key, valueName)) return std::move(*failure);
  // Assigning replaces the whole variant, so text written over a number changes the value's kind.
  values_[Key{root, std::string(key), std::string(valueName)}] = std::string(text);
  return {};
}

std::optional<std::uint32_t> MemorySettingsStore::ReadNumber(SettingsRoot root,
                                                             std::string_view key,
                                                             std::string_view valueName) const {
  const Value* v = Find(root, key, valueName);
  if (v == nullptr) return std::nullopt;
  if (const auto* number = std::get_if<std::uint32_t>(v)) return *number;
  return std::nullopt;
}

SettingsWriteResult MemorySettingsStore::WriteNumber(SettingsRoot root, std::string_view key,
                                                     std::string_view valueName,
                                                     std::uint32_t value) {
  if (auto failure = CheckWrite(root, key, valueName)) return std::move(*failure);
  values_[Key{root, std::string(key), std::string(valueName)}] = value;
  return {};
}

bool MemorySettingsStore::Contains(SettingsRoot root, std::string_view key,
                                   std::string_view valueName) const {
  // True for either kind of value.
  return Find(root, key, valueName) != nullptr;
}

}  // namespace zy
