#ifndef BRINDLE_GUI_FRAME_PERSON_NAMES_H_
#define BRINDLE_GUI_FRAME_PERSON_NAMES_H_

#include <functional>

#include <QString>

#include "base/basictypes.h"
#include "core/runtime/unique_id.h"

class MainUIHub;
class PageDataDoor;

// Where a person's names come from, each empty when it knows none.
struct PersonNameSources {
  // The name the user gave that contact (the contacts model's).
  std::function<QString(int64 user_id)> contact;
  // The name the service gives the sharer of an album of that person's
  // shared with the user: `album`'s when it is the person's, else any
  // such album's (the left panel's friend row).
  std::function<QString(int64 user_id, const UniqueID& album)> sharer;
  // The person's own name as a new contact.
  std::function<QString(int64 user_id)> new_contact;
};

// One name per person on one screen: the push bar, the news rows and the
// left panel name a person alike, by the first of the sources in the order
// above that knows one, else by `text` (what a notice says of the person,
// often the login id).
QString PersonName(const PersonNameSources& sources, int64 user_id, const UniqueID& album,
                   const QString& text);

// The sources of the window: the hub's contacts (the contacts model), the
// albums model and the new contacts' model.
PersonNameSources WindowPersonNames(MainUIHub* hub, const PageDataDoor& data);

#endif  // BRINDLE_GUI_FRAME_PERSON_NAMES_H_
