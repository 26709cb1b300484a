#ifndef BRINDLE_DATA_SHARP_TILES_H_
#define BRINDLE_DATA_SHARP_TILES_H_

// Sharper pictures for the grid tiles of a screen denser than 1x. A photo
// tile shows the photo's thumbnail and an album tile its cover, both made
// from the service's thumbnail, which is about 1x-sized: on a 2x screen
// they would be blown up and look soft. So, for the tiles actually on
// screen whose picture is smaller than their place in device pixels, a
// larger picture of the photo is fetched (its display copy) and a picture
// made from it at exactly the tile's device pixels, kept here and drawn in
// place of the thumbnail or cover.
//
// The rules, and only them: which tiles want a sharper picture and at what
// size, which fetches to start (in screen order, a few at a time, each
// only once the tile's own picture is held, so that the thumbnail always
// shows first), which to let go of (their tile left every screen), what is
// kept (a bounded number of bytes, least recently drawn first out, never a
// picture of a tile on screen) and which kept picture may be drawn (made
// from the photo, orientation and size the tile shows now: a turned photo
// never shows its unturned picture). The thumbnail cache does the fetching
// and the making; this class holds no thread, no timer and no Qt widget.
//
// Nothing happens at 1x: a screen of ratio 1 or less wants nothing.
//
//   SharpTiles sharp(lookup);
//   sharp.SetTiles(page, SharpTiles::Kind::kPhoto, photos_on_screen, QSize(130, 130), 2.0);
//   for (const SharpTiles::Ask& ask : sharp.TakeAsks()) Fetch(ask);
//   ... sharp.Done(ask.ticket, MakePicture(bytes, ask));
//   QImage picture = sharp.Find(key, QSize(260, 260));  // null: draw the thumbnail
//
// UI thread only.

#include <stddef.h>

#include <functional>
#include <map>
#include <vector>

#include <QImage>
#include <QSize>

#include "base/basictypes.h"
#include "core/runtime/unique_id.h"

class SharpTiles {
 public:
  // A photo tile (keyed by the photo) or an album tile (keyed by the album).
  enum class Kind { kPhoto, kCover };
  struct Key {
    Kind kind = Kind::kPhoto;
    UniqueID id;
    bool operator<(const Key& other) const;
    bool operator==(const Key& other) const;
  };

  // The picture a tile shows now, as the thumbnail cache holds it: made
  // from photo |source|, |size| pixels, standing upright for EXIF
  // |orientation|.
  struct Held {
    UniqueID source;
    QSize size;
    int orientation = 1;
  };
  // False when the cache holds no picture for the tile (yet).
  using HeldLookup = std::function<bool(const Key& key, Held* held)>;

  // A larger picture to fetch (|source|'s display copy) and to make: upright
  // for |orientation|, |pixels| in size, and worth it only with more pixels
  // than |held_crop|, the part of the held picture the tile shows.
  struct Ask {
    uint64 ticket = 0;
    Key key;
    UniqueID source;
    int orientation = 1;
    QSize pixels;
    QSize held_crop;
  };

  struct Limits {
    // Fetches under way at once.
    size_t fetches = 3;
    // Bytes of the pictures kept (and of those under way).
    size_t bytes = 48u << 20;
    // Pictures kept, and tiles known to have nothing sharper.
    size_t entries = 4096;
  };

  // The place's size in device pixels at |ratio|.
  static QSize DevicePixels(const QSize& logical, qreal ratio);
  // Whether a tile drawing a |held| sized picture into a place of |pixels|
  // device pixels blows it up: the crop it shows is smaller either way.
  static bool IsSoft(const QSize& held, const QSize& pixels);

  explicit SharpTiles(HeldLookup lookup);
  SharpTiles(HeldLookup lookup, const Limits& limits);
  ~SharpTiles();

  // The tiles of |kind| that |owner| (only compared) shows now, in screen
  // order, each picture's place |logical| pixels at |ratio| device pixels a
  // pixel. An empty list, or a ratio of 1 or less, shows none. A fetch of a
  // tile that left every screen is let go of (TakeDropped), and one that
  // failed may be tried again at its next showing.
  void SetTiles(const void* owner, Kind kind, const std::vector<UniqueID>& ids,
                const QSize& logical, qreal ratio);

  // The fetches to start now: tiles on screen, first in screen order, whose
  // picture is held and soft at their place, with nothing kept for them;
  // as many as free fetches and the bytes left allow. Each is under way
  // until Done or Failed, or let go of.
  std::vector<Ask> TakeAsks();
  // The tickets of the fetches let go of since the last call: their tile
  // left every screen or its place changed size. Their answers count for
  // nothing.
  std::vector<uint64> TakeDropped();
  // The fetch of |ticket| under way, or null.
  const Ask* FindUnderWay(uint64 ticket) const;

  // The fetch of |ticket| brought bytes: |picture| made of them (its Ask's
  // pixels in size), or null when they held nothing sharper (kept so: the
  // tile is not asked for again). True, with |key| (when given) set, when a
  // picture is kept.
  bool Done(uint64 ticket, const QImage& picture, Key* key = nullptr);
  // The fetch of |ticket| brought nothing: the tile keeps its picture and
  // is asked for again only at a later showing.
  void Failed(uint64 ticket);

  // The kept picture of |key| made for a place of |pixels| from what the
  // tile holds now (its photo and orientation), made the newest; null
  // otherwise (draw the held picture).
  QImage Find(const Key& key, const QSize& pixels);
  // Drops what is kept for |key| (its picture changed for good).
  void Forget(const Key& key);
  // Drops everything: tiles, pictures, fetches (the caller lets go of its
  // own).
  void Clear();

  // Nothing under way and nothing to ask for: every tile on screen holds
  // its picture and either draws it sharp, is no better to be had, or
  // failed. (A tile whose picture is not held yet keeps it false.)
  bool Settled() const;

  // Whether some screen shows the tile of |key|.
  bool IsOnScreen(const Key& key) const { return on_screen_.count(key) != 0; }

  size_t tile_count() const { return screen_order_.size(); }
  size_t under_way_count() const { return under_way_.size(); }
  size_t kept_count() const { return kept_.size(); }
  size_t kept_bytes() const { return kept_bytes_; }
  const Limits& limits() const { return limits_; }

 private:
  struct Entry {
    // Null: nothing sharper to be had (or the fetch failed).
    QImage picture;
    UniqueID source;
    int orientation = 1;
    QSize pixels;
    bool failed = false;
    uint64 age = 0;
  };
  struct Screen {
    Kind kind = Kind::kPhoto;
    std::vector<UniqueID> ids;
    QSize pixels;
  };

  // Whether the tile of |key| at |pixels| wants a fetch now; |held| gets
  // what it holds.
  bool Wants(const Key& key, const QSize& pixels, Held* held) const;
  // Whether |entry| stands for what the tile holds now at |pixels|.
  static bool Fits(const Entry& entry, const Held& held, const QSize& pixels);
  bool UnderWayFor(const Key& key) const;
  void Keep(const Key& key, Entry entry);
  void Drop(const Key& key);
  // Drops the oldest entries of tiles off screen until |bytes| more fit
  // (false when they do not) and the entries are within their limit.
  bool MakeRoom(size_t bytes);
  static size_t BytesOf(const QSize& pixels);

  const HeldLookup lookup_;
  const Limits limits_;
  std::map<const void*, Screen> screens_;
  // Every tile on some screen, in screen order, and its place.
  std::vector<std::pair<Key, QSize>> screen_order_;
  std::map<Key, QSize> on_screen_;
  std::map<Key, Entry> kept_;
  std::map<uint64, Key> ages_;
  uint64 next_age_ = 0;
  size_t kept_bytes_ = 0;
  std::map<uint64, Ask> under_way_;
  size_t under_way_bytes_ = 0;
  uint64 next_ticket_ = 0;
  std::vector<uint64> dropped_;

  DISALLOW_COPY_AND_ASSIGN(SharpTiles);
};

#endif  // BRINDLE_DATA_SHARP_TILES_H_
