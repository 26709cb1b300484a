#ifndef BASE_LOCATION_H_
#define BASE_LOCATION_H_

#include <string>

namespace tracked_objects {

// Where work was posted from: the qualified function name, file and line.
class Location {
 public:
  Location(const char* function_name, const char* file_name, int line_number)
      : function_name_(function_name), file_name_(file_name), line_number_(line_number) {}
  Location() : function_name_("Unknown"), file_name_("Unknown"), line_number_(-1) {}

  const char* function_name() const { return function_name_; }
  const char* file_name() const { return file_name_; }
  int line_number() const { return line_number_; }
  std::string ToString() const;

 private:
  const char* function_name_;
  const char* file_name_;
  int line_number_;
};

}  // namespace tracked_objects

#define FROM_HERE ::tracked_objects::Location(__PRETTY_FUNCTION__, __FILE__, __LINE__)
// The same, named after a step of the caller's choosing ("Brindle::Sync::Step").
#define FROM_HERE_NAMED(name) ::tracked_objects::Location(name, __FILE__, __LINE__)

#endif  // BASE_LOCATION_H_
