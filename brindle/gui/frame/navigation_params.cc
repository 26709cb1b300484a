/*
 * Stores a command with named strings and packs ids into those strings. SetUniqueID writes the two
 * halves with a separator between them, and GetUniqueID splits the text and parses them in the
 * same order.
 */
#include "brindle/gui/frame/navigation_params.h"

#include <vector>

#include "base/string_number_conversions.h"

namespace {

const wchar_t kIdSeparator = L'|';

// The non-empty pieces of |text| between separators.
std::vector<std::wstring_view> SplitIdText(std::wstring_view text) {
  // The pieces are views into the caller's text, which must outlive them.
  std::vector<std::wstring_view> pieces;
  size_t start = 0;
  // For "12|34" the pieces start at 0 and 3, then start becomes 6, past the size of 5, and the
  // loop ends.
  while (start <= text.size()) {
    size_t end = text.find(kIdSeparator, start);
    if (end == std::wstring_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

NavigationParams::NavigationParams() {}

NavigationParams::NavigationParams(const std::string& command) : command_(command) {}

NavigationParams::NavigationParams(const NavigationParams& other) = default;

NavigationParams& NavigationParams::operator=(const NavigationParams& other) = default;

NavigationParams::~NavigationParams() {}

bool NavigationParams::IsCommand(const std::string& command) const { return command_ == command; }

void NavigationParams::SetString(const std::string& key, const std::wstring& value) {
  values_[key] = value;
}

// A null value pointer is allowed and only tests whether the key exists.
bool NavigationParams::GetString(const std::string& key, std::wstring* value) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  if (value) *value = it->second;
  return true;
}

void NavigationParams::SetUniqueID(const std::string& key, const UniqueID& id) {
  // Low 5 and high -7 become "5|-7"; the minus sign cannot be mistaken for the separator.
  values_[key] = base::Int64ToWString(id.low) + kIdSeparator + base::Int64ToWString(id.high);
}

bool NavigationParams::GetUniqueID(const std::string& key, UniqueID* id) const {
  if (!id) return false;
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  const std::vector<std::wstring_view> pieces = SplitIdText(it->second);
  if (pieces.size() < 2) return false;
  int64 half = 0;
  if (!base::StringToInt64(pieces[0], &half)) return false;
  id->low = half;
  // For "5|x" this returns false with id->low already set to 5, so callers must check the result
  // before using the id.
  if (!base::StringToInt64(pieces[1], &half)) return false;
  id->high = half;
  return true;
}
