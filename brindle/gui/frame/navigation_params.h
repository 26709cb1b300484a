#ifndef BRINDLE_GUI_FRAME_NAVIGATION_PARAMS_H_
#define BRINDLE_GUI_FRAME_NAVIGATION_PARAMS_H_

#include <map>
#include <string>

#include "core/runtime/unique_id.h"

// What a navigation, a link or a button hands a page: a command ("display",
// "create", ...) and a few named string values. Ids are kept as text ("low|high",
// each half in signed decimal), so an id read back equals the id stored.
class NavigationParams {
 public:
  NavigationParams();
  explicit NavigationParams(const std::string& command);
  NavigationParams(const NavigationParams& other);
  NavigationParams& operator=(const NavigationParams& other);
  ~NavigationParams();

  const std::string& command() const { return command_; }
  // True when |command| equals the command exactly.
  bool IsCommand(const std::string& command) const;

  // Sets (or replaces) the string under |key|.
  void SetString(const std::string& key, const std::wstring& value);
  // False when nothing is stored under |key|.
  bool GetString(const std::string& key, std::wstring* value) const;

  // Stores |id| as "low|high".
  void SetUniqueID(const std::string& key, const UniqueID& id);
  // True only when |id| is not null and the text under |key| splits at "|"
  // into at least two non-empty pieces (runs of separators count as one,
  // pieces after the second are ignored) of which the first is the low half
  // and the second the high half, each a signed 64-bit decimal. The halves
  // are written as they are read.
  bool GetUniqueID(const std::string& key, UniqueID* id) const;

  bool has_values() const { return !values_.empty(); }

 private:
  std::string command_;
  std::map<std::string, std::wstring> values_;
};

#endif  // BRINDLE_GUI_FRAME_NAVIGATION_PARAMS_H_
