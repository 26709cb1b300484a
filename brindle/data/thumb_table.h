#ifndef BRINDLE_DATA_THUMB_TABLE_H_
#define BRINDLE_DATA_THUMB_TABLE_H_

#include <map>
#include <vector>

#include <QImage>

#include "base/basictypes.h"
#include "core/runtime/unique_id.h"

// What a stored bitmap was made from: the album it was asked for under and
// the EXIF orientation it was turned upright with (1 when the photo's record
// was not known); for an album's cover also the photo it shows.
struct ThumbOrigin {
  UniqueID album;
  int32 orientation = 1;
  UniqueID photo;
};

// Decoded images by id, least recently used first out. Every store and every
// refreshing lookup gives the entry the next age; past |limit| plus |slack|
// entries one store trims the table back to |limit| at once, oldest ages
// first. A limit of 0 keeps everything. UI thread only.
class ThumbTable {
 public:
  ThumbTable();
  ~ThumbTable();

  // False when |id| is not held. Otherwise copies the bitmap (pixels shared)
  // to |bitmap| when given and, with |refresh|, makes the entry the newest.
  bool Get(const UniqueID& id, QImage* bitmap, bool refresh);
  // Stores |bitmap| made from |origin| under |id| as the newest entry
  // (replacing any held), then trims.
  void Put(const UniqueID& id, const QImage& bitmap, const ThumbOrigin& origin = ThumbOrigin());
  // False when |id| is not held; otherwise its origin. Refreshes nothing.
  bool GetOrigin(const UniqueID& id, ThumbOrigin* origin) const;
  // False when |id| was not held.
  bool Remove(const UniqueID& id);
  // Drops every entry; the age counter keeps its value.
  void Clear();
  // The ids held, in id order.
  std::vector<UniqueID> Ids() const;
  // Past limit plus slack, drops the oldest entries down to the limit.
  void Trim();

  void set_limit(uint32 limit) { limit_ = limit; }
  void set_slack(uint32 slack) { slack_ = slack; }
  uint32 limit() const { return limit_; }
  uint32 slack() const { return slack_; }
  size_t size() const { return index_.size(); }

 private:
  struct Entry {
    UniqueID id;
    QImage bitmap;
    ThumbOrigin origin;
  };

  uint64 NextAge() { return ++age_; }

  std::map<UniqueID, uint64> index_;
  std::map<uint64, Entry> entries_;
  uint64 age_;
  uint32 limit_;
  uint32 slack_;

  DISALLOW_COPY_AND_ASSIGN(ThumbTable);
};

#endif  // BRINDLE_DATA_THUMB_TABLE_H_
