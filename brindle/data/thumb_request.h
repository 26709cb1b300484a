#ifndef BRINDLE_DATA_THUMB_REQUEST_H_
#define BRINDLE_DATA_THUMB_REQUEST_H_

#include <memory>
#include <set>
#include <vector>

#include "base/ref_counted.h"
#include "base/repeating_callback.h"
#include "core/library/photo_provider.h"
#include "core/runtime/unique_id.h"

class DataLayer;

// One request for photos' bytes: one photo's thumbnail, display copy or
// original, or the thumbnails of several photos of one album asked
// together. The data layer's answer holds a reference to the request until
// it has run; the request then hands (album, photo, bytes) to its callback,
// once per photo. It cannot be cancelled: every photo's answer arrives,
// without bytes when the data layer lets go of the request before
// answering it.
class ThumbRequest : public base::RefCountedThreadSafe<ThumbRequest> {
 public:
  enum Type { THUMBNAIL = 0, DISPLAY = 1, ORIGINAL = 2 };
  // (album, photo, bytes or null).
  // Runs once per photo asked for.
  using ReplyCallback =
      base::RepeatingCallback<void(UniqueID, UniqueID, scoped_refptr<base::RefCountedString>)>;

  // Takes |callback|. |album| is unset for display copies and originals.
  ThumbRequest(int type, const UniqueID& album, const UniqueID& photo, ReplyCallback callback);
  // The thumbnails of |photos| (each at most once) of |album|. Takes
  // |callback|.
  ThumbRequest(const UniqueID& album, const std::vector<UniqueID>& photos, ReplyCallback callback);

  // The priority Submit asks at; by default thumbnails go at the metadata
  // priority, display copies and originals at the image priority.
  void set_priority(int priority) { priority_ = priority; }
  int priority() const { return priority_; }
  // Asks |layer| for the bytes at the request's priority: thumbnails
  // (several in one ask), a display copy or an original. An unknown type
  // asks nothing. The fetch's handle: Cancle on it stops the fetch, and the
  // photos not answered yet are then answered without bytes.
  Brindle::PhotoFetch Submit(DataLayer* layer);
  // The data layer's answer for |photo|. A request of one photo takes any
  // answer as its photo's; a request of several hands on each photo's first
  // answer and lets go of the rest, and of photos it did not ask for.
  void OnReply(UniqueID photo, scoped_refptr<base::RefCountedString> bytes);
  // Answers every photo not answered yet without bytes.
  void AnswerRest();

  int type() const { return type_; }
  const std::vector<UniqueID>& photos() const { return photos_; }
  // Whether every photo has its answer.
  bool answered() const { return waiting_.empty(); }

 private:
  friend class base::RefCountedThreadSafe<ThumbRequest>;
  ~ThumbRequest();

  const int type_;
  int priority_;
  const UniqueID album_;
  const std::vector<UniqueID> photos_;
  // The photos without an answer yet.
  std::set<UniqueID> waiting_;
  ReplyCallback callback_;

  DISALLOW_COPY_AND_ASSIGN(ThumbRequest);
};

#endif  // BRINDLE_DATA_THUMB_REQUEST_H_
