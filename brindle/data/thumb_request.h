#ifndef BRINDLE_DATA_THUMB_REQUEST_H_
#define BRINDLE_DATA_THUMB_REQUEST_H_

#include <memory>

#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "core/unique_id.h"

class DataLayer;

// One request for a photo's bytes: its thumbnail, display copy or original.
// The data layer's answer holds a reference to the request until it has
// run; the request then hands (album, photo, bytes) to its callback. It
// cannot be cancelled: its answer always arrives, without bytes when the
// data layer lets go of it unrun.
class ThumbRequest : public base::RefCountedThreadSafe<ThumbRequest> {
 public:
  enum Type { THUMBNAIL = 0, DISPLAY = 1, ORIGINAL = 2 };
  // (album, photo, bytes or null).
  using ReplyCallback =
      base::OnceCallback<void(UniqueID, UniqueID, scoped_refptr<base::RefCountedString>)>;

  // |album| is unset for display copies and originals.
  ThumbRequest(int type, const UniqueID& album, const UniqueID& photo, ReplyCallback callback);

  // Asks |layer| for the bytes: thumbnails at the metadata priority, display
  // copies and originals at the image priority. An unknown type asks nothing.
  void Submit(DataLayer* layer);
  // The data layer's answer.
  void OnReply(UniqueID photo, scoped_refptr<base::RefCountedString> bytes);

  int type() const { return type_; }
  const UniqueID& photo() const { return photo_; }

 private:
  friend class base::RefCountedThreadSafe<ThumbRequest>;
  ~ThumbRequest();

  const int type_;
  const UniqueID album_;
  const UniqueID photo_;
  ReplyCallback callback_;

  DISALLOW_COPY_AND_ASSIGN(ThumbRequest);
};

#endif  // BRINDLE_DATA_THUMB_REQUEST_H_
