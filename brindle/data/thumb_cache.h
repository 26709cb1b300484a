#ifndef BRINDLE_DATA_THUMB_CACHE_H_
#define BRINDLE_DATA_THUMB_CACHE_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <QImage>
#include <QSize>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "base/once_callback.h"
#include "base/ref_counted.h"
#include "base/retry_backoff.h"
#include "base/weak_ptr.h"
#include "brindle/data/ask_again.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/data_module.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/data/photos.h"
#include "brindle/data/sharp_tiles.h"
#include "brindle/data/thumb_queue.h"
#include "brindle/data/thumb_request.h"
#include "brindle/data/thumb_table.h"
#include "brindle/data/thumb_workers.h"
#include "core/runtime/unique_id.h"

class AlbumsModel;
class DataProxy;

// Told when images arrive; every call on the UI thread. A bitmap handed over
// is for painting now: keep none (read the cache again when painting later).
class ThumbCacheObserver {
 public:
  // An album's cover was stored (GetAlbumThumbnail answers it now).
  virtual void OnAlbumThumbnailReady(const UniqueID& album) {}
  // A photo's thumbnail was stored.
  virtual void OnPhotoThumbnailReady(const UniqueID& album, const UniqueID& photo,
                                     const QImage& thumbnail) {}
  // A rotation of the photo's thumbnail by |degrees| is done: |thumbnail| is
  // the rotated one now stored, or empty when the cache held none (read the
  // cache again).
  virtual void OnPhotoThumbnailRotated(const UniqueID& photo, const QImage& thumbnail,
                                       int32 degrees) {}
  // The thumbnail of a photo on screen will not come: the service kept
  // failing it while it answered well (thumbnail_failed answers true now,
  // until the photo leaves every screen or its thumbnail comes after all).
  virtual void OnPhotoThumbnailFailed(const UniqueID& photo) {}
  // A sharper picture of a tile shown on a dense screen was made
  // (PeekSharpPicture answers it now): a photo's (|id| the photo) or an
  // album's cover (|id| the album).
  virtual void OnSharpPictureReady(SharpTiles::Kind kind, const UniqueID& id) {}

 protected:
  virtual ~ThumbCacheObserver() {}
};

// The thumbnail cache: album covers, photo thumbnails, display copies and
// originals. A page asks for a thumbnail or a cover and gets it at once when
// it is held, else an empty one, and the request is queued; it arrives
// later through ThumbCacheObserver. A display copy or an original is
// answered to its asker alone, through the callback it asked with.
// Requests go to the data proxy in batches, a batch of photo thumbnails as
// one ask of the data layer (one cache read, one hand-over back), the
// foreground lane's (tiles on screen) at DataLayer::kVisibleThumbnailPriority,
// ahead of the bulk photo records and of the background lane's; the data
// proxy hands every key's reply back, also one without bytes; decoding runs
// off the UI thread (ThumbWorkers), everything else on it, and the decoded
// results come back to it together, as many as are ready (ThumbResults).
//
// Orientation: thumbnails and covers are turned upright by the photo's record
// as it is held when their bytes arrive (unturned while it is not held). A
// record that arrives later or changes its orientation turns every held copy
// made the other way again, off the UI thread, and tells it as the copy's
// arrival (OnPhotoThumbnailReady, OnAlbumThumbnailReady).
//
// Memory: the photo table is the one long-lived holder of thumbnail pixels
// (Configure's limit plus slack, 130 x 130 each); callers paint from
// PeekPhotoThumbnail / GetPhotoThumbnail and keep no copy. Covers are kept,
// one per album, without a limit.
//
// Dense screens: thumbnails and covers are about 1x-sized. For the tiles a
// page shows on a screen denser than 1x (SetSharpTiles), the cache fetches
// the photo's display copy, a few at a time, each once the tile's own
// picture is held, and makes from it a picture of the tile's device
// pixels, off the UI thread (on the photo's decoding thread, after its
// turns); pages draw it (PeekSharpPicture) in place of the thumbnail or
// cover while it stands for them. SharpTiles holds the rules and the kept
// pictures (bounded). Nothing of it at 1x.
class ThumbCache : public DataModule, public PhotosModelObserver {
 public:
  // Where the work off the UI thread runs; made at each Init.
  typedef std::function<std::unique_ptr<ThumbWorkers>()> WorkersFactory;

  enum QueueKind { ALBUM_QUEUE = 1, PHOTO_QUEUE = 2 };
  static constexpr size_t kBatchSize = 20;
  // Photo keys go out while at most this many are in flight (so at most
  // one batch more): enough that the cache reads, the hand-over and every
  // decoding thread have work waiting while the answers of earlier batches
  // come back, few enough that a screen asked for after a scroll waits
  // behind little, and that the bytes and bitmaps in flight stay small.
  static constexpr size_t kPhotoLowWaterMark = 60;
  static constexpr size_t kAlbumLaneRecycle = 50;
  static constexpr size_t kPhotoLaneRecycle = 500;
  // A thumbnail still on screen, or an album's cover, that the service
  // failed to give is asked for again this many times, after the pauses of
  // ThumbnailRetryPolicy; one that failed for the network or while the
  // service answered errors (any number of times) is asked for again once
  // the service answers well again (AskAgain).
  static constexpr int kThumbnailRetries = 3;
  static base::BackoffPolicy ThumbnailRetryPolicy();

  // The program's threads (ThumbThreadPool).
  ThumbCache();
  explicit ThumbCache(WorkersFactory workers);

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(AlbumsModel* albums, PhotosModel* photos, DataProxy* proxy, DataLayer* layer);
  // Keeps the albums and photos models and the data proxy, and hears the
  // photos model; starts the threads.
  bool Init() override;
  // Clear; stops and deletes the threads; forgets the models (and stops
  // hearing them). Work still
  // under way then completes unreported.
  void Shutdown() override;

  // The photo table's limit and slack (each applied with a trim).
  virtual void Configure(int32 limit, int32 slack);
  // Empties the observer list (observers add themselves again), both tables,
  // the pending covers and both queues. Work under way completes afterwards
  // and is stored and reported as usual.
  virtual void Clear();
  // Drops the album's cached cover; true when one was cached.
  virtual bool RemoveAlbumThumbnail(const UniqueID& album);
  // Drops the photo's thumbnail (a photo no album holds any more); true when
  // one was held.
  virtual bool RemovePhotoThumbnail(const UniqueID& photo);

  // The album's cover, or an empty bitmap and the album queued.
  QImage GetAlbumThumbnail(const UniqueID& album, bool background);
  // The photo's thumbnail, or an empty bitmap and the key queued.
  QImage GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo, bool background);
  // Queues a valid photo id the photo table lacks.
  void QueuePhotoThumbnail(const AlbumPhotoKey& key, bool background);
  // The photo's thumbnail or an empty bitmap; asks for nothing.
  QImage PeekPhotoThumbnail(const UniqueID& photo);
  // The photo page's screen: |visible| (screen order) and |around| (the keys
  // of a page around them, nearest first), photos of |album|. Missing
  // visible ones are asked for first, in screen order; missing ones around
  // them wait in the background lane; what an earlier call asked for that is
  // in neither list leaves the lanes unsent, and when already in flight, its
  // bytes are let go of undecoded (unless asked for again meanwhile).
  // Another caller's request for a key is never dropped or cancelled here.
  void SetVisiblePhotos(const UniqueID& album, const std::vector<UniqueID>& visible,
                        const std::vector<UniqueID>& around);
  // The photos |owner| (a view; only compared, never called) shows now; an
  // empty list when it shows none (hidden, closed). A thumbnail that fails
  // while some owner shows its photo is asked for again after a short,
  // growing pause, kThumbnailRetries times, and whenever it failed in an
  // outage (the network, the service's errors), once the service answers
  // well again; one whose tries are spent is told (OnPhotoThumbnailFailed);
  // a photo that leaves every owner's list gets its tries back for its next
  // showing.
  void SetShownPhotos(const void* owner, const std::vector<UniqueID>& photos);
  // Whether some owner shows |photo|.
  bool IsPhotoShown(const UniqueID& photo) const;
  // The tiles of |kind| (photos, or albums by their cover) |owner| (a
  // view; only compared) shows now, in screen order, each picture's place
  // |logical| pixels on a screen of |ratio| device pixels a pixel; an empty
  // list when it shows none. At a ratio above 1 those whose thumbnail or
  // cover is soft there get a sharper picture (OnSharpPictureReady).
  void SetSharpTiles(const void* owner, SharpTiles::Kind kind, const std::vector<UniqueID>& ids,
                     const QSize& logical, qreal ratio);
  // The sharper picture of the tile of |kind| |id| made for a place of
  // |pixels| device pixels from the thumbnail or cover held now; null when
  // there is none (draw the thumbnail or cover). Asks for nothing.
  QImage PeekSharpPicture(SharpTiles::Kind kind, const UniqueID& id, const QSize& pixels);
  const SharpTiles& sharp_tiles() const { return sharp_; }
  // Sharper pictures are asked for after the thumbnails on screen, beside
  // the photo records.
  static constexpr int kSharpPicturePriority = DataLayer::kMetadataPriority;

  // Asks for the thumbnail at once, outside the queue.
  void RequestThumbnail(const AlbumPhotoKey& key);
  // (photo, image): a display copy or an original decoded and turned
  // upright, or an empty image when it could not be had (the data layer
  // answered without bytes, or they did not decode; asking again is the
  // caller's choice). Nothing is stored.
  using ImageCallback = base::OnceCallback<void(const UniqueID& photo, const QImage& image)>;
  // Ask for a display copy or the original, answered to |answer| alone, on
  // the UI thread, later; an answer the cache cannot give any more (after
  // Shutdown) is destroyed unrun.
  void RequestPhotoDisplay(const UniqueID& photo, ImageCallback answer);
  void RequestPhotoOriginal(const UniqueID& photo, ImageCallback answer);
  // Turns the held thumbnail by |degrees| off the UI thread: true on a hit.
  // Either way OnPhotoThumbnailRotated follows, after the photo's earlier
  // work (with an empty bitmap on a miss), and then the turn is recorded in
  // the photos model (PhotosModel::RotatePhoto: kept and sent to the
  // service). Held covers made from the photo turn with it, each told by
  // OnAlbumThumbnailReady first.
  bool StartRotateThumbnail(const UniqueID& photo, int32 degrees);

  void AddObserver(ThumbCacheObserver* observer);
  void RemoveObserver(ThumbCacheObserver* observer);

  // PhotosModelObserver: a record arrived or changed; a photo turned
  // (here or elsewhere) has its thumbnail fetched again.
  void OnPhotoAdded(const PhotoRecord& record) override;
  void OnPhotoUpdated(const UniqueID& photo) override;
  void OnPhotoOrientationChanged(const UniqueID& photo) override;

  // The data proxy's replies. |album| is unset for display copies and
  // originals. A display copy or an original is decoded for |answer|;
  // missing bytes, or bytes that do not decode, answer an empty image.
  virtual void DidGetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                                    const scoped_refptr<base::RefCountedString>& bytes);
  virtual void DidGetPhotoRawImage(const UniqueID& album, const UniqueID& photo,
                                   const scoped_refptr<base::RefCountedString>& bytes,
                                   ImageCallback answer);

  // State, for tests and benchmarks.
  size_t photo_count() const { return photo_table_.size(); }
  size_t album_count() const { return album_table_.size(); }
  const ThumbQueue<AlbumPhotoKey>& photo_queue() const { return photo_queue_; }
  const ThumbQueue<UniqueID>& album_queue() const { return album_queue_; }
  // The failed tries counted for |photo| since it came on screen.
  int thumbnail_failures(const UniqueID& photo) const;
  // Whether |photo|'s thumbnail (or |album|'s cover) waits to be asked for
  // again (a pause, or the network's return).
  bool thumbnail_waits(const UniqueID& photo) const;
  // Whether |photo|'s thumbnail, on screen, will not come: its tries are
  // spent (its tile shows the failure mark).
  bool thumbnail_failed(const UniqueID& photo) const;
  bool cover_waits(const UniqueID& album) const;

 protected:
  ~ThumbCache() override;

  // Makes and starts the workers unless they exist.
  void StartThreads();

 private:
  typedef base::WeakPtr<ThumbCache> WeakCache;
  typedef scoped_refptr<ThumbResults> Results;

  void ConfigureQueues();
  void SendRequests(int kind);
  void RequestAlbumThumb(const UniqueID& album);

  // A held copy of a photo's picture on its way through a turn: the
  // thumbnail (|id| the album it was asked under) or an album's cover (|id|
  // the album), and the orientation |image| stands upright for.
  struct Copy {
    UniqueID id;
    QImage image;
    int32 orientation = 1;
  };
  typedef std::vector<Copy> Covers;

  // Completion steps (UI thread).
  void NotifyGetPhotoThumb(UniqueID album, UniqueID photo, QImage thumbnail, QImage image,
                           int32 orientation, bool rotation_under_way);
  void OnAlbumThumbGenerated(UniqueID album, UniqueID photo, QImage image, int32 orientation);
  void OnThumbnailRotated(UniqueID photo, Copy rotated, Covers covers, int32 degrees);
  // |thumbnail| and |covers| turned upright for |orientation|, each still
  // telling the orientation it was turned from.
  void OnThumbnailReoriented(UniqueID photo, Copy thumbnail, Covers covers, int32 orientation);

  // The held covers made from |photo|.
  Covers HeldCovers(const UniqueID& photo);
  // Turns again, off the UI thread, the held copies of |photo| standing
  // upright for another orientation than its record's. Nothing while the
  // record is not held or a rotation is under way (its end checks again).
  void CheckOrientation(const UniqueID& photo);
  // An answer on its way through the Image thread: run once, on the UI
  // thread (ImageCallback is move-only, the posted work is copied).
  typedef std::shared_ptr<ImageCallback> HeldAnswer;
  // The data proxy's reply to a display copy's or an original's ask, made
  // for |answer|.
  ThumbRequest::ReplyCallback RawImageReply(ImageCallback answer);
  void OnPhotoImageDecoded(UniqueID photo, QImage image, HeldAnswer answer);

  // Failed thumbnails on screen and failed covers: asked for again when
  // their AskAgain says.
  void OnThumbnailFailed(const AlbumPhotoKey& key);
  void RetryThumbnail(AlbumPhotoKey key);
  void OnCoverFailed(const UniqueID& album);
  void RetryCover(UniqueID album);

  // Sharper tile pictures: what the tile holds now, the fetches to start
  // and to let go of, a fetch's answer and the picture made of it.
  bool GetHeldPicture(const SharpTiles::Key& key, SharpTiles::Held* held);
  void AskSharpPictures();
  void DidGetLargerPicture(uint64 ticket, scoped_refptr<base::RefCountedString> bytes);
  void OnSharpPictureMade(uint64 ticket, QImage picture);
  // Lets go of every fetch of a sharper picture under way.
  void CancelSharpFetches();

  // Worker steps: they read their arguments only and post their result to
  // the UI thread through |results|.
  static void DecodePhotoThumbnail(WeakCache cache, Results results, UniqueID album, UniqueID photo,
                                   int32 orientation, scoped_refptr<base::RefCountedString> bytes,
                                   bool keep_image, bool rotation_under_way);
  static void DecodePhotoRawImage(WeakCache cache, Results results, UniqueID photo,
                                  int32 orientation, scoped_refptr<base::RefCountedString> bytes,
                                  HeldAnswer answer);
  static void AsyncGenerateAlbumThumb(WeakCache cache, Results results, UniqueID album,
                                      UniqueID photo, QImage stream_bitmap, int32 orientation);
  static void AsyncRotateThumbnail(WeakCache cache, Results results, UniqueID photo, Copy thumbnail,
                                   Covers covers, int32 degrees);
  static void AsyncReorient(WeakCache cache, Results results, UniqueID photo, Copy thumbnail,
                            Covers covers, int32 orientation);
  static void AsyncMakeSharpPicture(WeakCache cache, Results results, uint64 ticket,
                                    scoped_refptr<base::RefCountedString> bytes, int32 orientation,
                                    QSize pixels, QSize held_crop);

  // What the cache reads of the albums and photos models.
  bool GetCoverPhoto(const UniqueID& album, UniqueID* cover) const;
  int32 GetOrientation(const UniqueID& photo) const;

  bool RotationUnderWay(const UniqueID& photo) const { return rotations_.count(photo) != 0; }

  WorkersFactory workers_factory_;
  std::unique_ptr<ThumbWorkers> workers_;
  // Every result of the workers comes back through it, in order.
  const Results results_;
  ThumbTable album_table_;
  ThumbTable photo_table_;
  ThumbQueue<UniqueID> album_queue_;
  ThumbQueue<AlbumPhotoKey> photo_queue_;
  // Covers asked for and not made yet, by (album, cover photo).
  std::set<AlbumPhotoKey> pending_covers_;
  // What SetVisiblePhotos asked for and no other caller did, queued or in
  // flight, until it completes.
  std::set<AlbumPhotoKey> visible_queued_;
  // Rotations posted and not completed, per photo. A thumbnail decoded while
  // one was under way is not stored: its orientation may be the old one.
  std::map<UniqueID, int> rotations_;
  // What each owner shows (SetShownPhotos).
  std::map<const void*, std::set<UniqueID>> shown_;
  // Failed thumbnails of shown photos, and failed covers by album: when to
  // ask again.
  AskAgainMap<UniqueID> thumbnail_retries_{ThumbnailRetryPolicy(), kThumbnailRetries};
  AskAgainMap<UniqueID> cover_retries_{ThumbnailRetryPolicy(), kThumbnailRetries};
  // Sharper pictures of the tiles on dense screens, and the fetches under
  // way by ticket.
  SharpTiles sharp_;
  std::map<uint64, Brindle::PhotoFetch> sharp_fetches_;
  AlbumsModel* albums_;
  PhotosModel* photos_;
  DataProxy* proxy_;
  ObserverList<ThumbCacheObserver> observers_;

  // Invalidated at Shutdown: work of an earlier session reports nothing.
  base::WeakPtrFactory<ThumbCache> weak_factory_{this};

  // Given by Connect.
  AlbumsModel* connected_albums_ = nullptr;
  PhotosModel* connected_photos_ = nullptr;
  DataProxy* connected_proxy_ = nullptr;
  // Asked whether the network is down, and for its return (AskAgain).
  DataLayer* layer_ = nullptr;

  DISALLOW_COPY_AND_ASSIGN(ThumbCache);
};

#endif  // BRINDLE_DATA_THUMB_CACHE_H_
