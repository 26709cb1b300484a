#include "brindle/data/thumb_cache.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "brindle/data/albums.h"
#include "brindle/data/bitmap_transforms.h"
#include "brindle/data/data_layer.h"
#include "brindle/data/data_proxy.h"
#include "brindle/data/photos.h"
#include "brindle/data/thumb_decode.h"
#include "core/image/photo_orientation_convert.h"
#include "core/runtime/brindle_thread.h"

namespace {

std::unique_ptr<ThumbWorkers> MakeThreadPool() {
  std::unique_ptr<ThumbThreadPool> pool(
      new ThumbThreadPool(ThumbThreadPool::DefaultThumbnailThreads()));
  pool->Start();
  return pool;
}

}  // namespace

// static
base::BackoffPolicy ThumbCache::ThumbnailRetryPolicy() {
  // Short: the user looks at the empty frame meanwhile.
  base::BackoffPolicy policy;
  policy.initial_delay_ms = 500;
  policy.max_delay_ms = 4000;
  return policy;
}

ThumbCache::ThumbCache() : ThumbCache(WorkersFactory(&MakeThreadPool)) {}

ThumbCache::ThumbCache(WorkersFactory workers)
    : workers_factory_(std::move(workers)),
      results_(new ThumbResults),
      sharp_([this](const SharpTiles::Key& key, SharpTiles::Held* held) {
        return GetHeldPicture(key, held);
      }),
      albums_(nullptr),
      photos_(nullptr),
      proxy_(nullptr) {
  ConfigureQueues();
}

ThumbCache::~ThumbCache() {}

void ThumbCache::Connect(AlbumsModel* albums, PhotosModel* photos, DataProxy* proxy,
                         DataLayer* layer) {
  layer_ = layer;
  connected_albums_ = albums;
  connected_photos_ = photos;
  connected_proxy_ = proxy;
}

bool ThumbCache::Init() {
  if (photos_) photos_->RemoveObserver(this);
  albums_ = connected_albums_;
  photos_ = connected_photos_;
  if (photos_) photos_->AddObserver(this);
  proxy_ = connected_proxy_;
  StartThreads();
  return true;
}

void ThumbCache::Shutdown() {
  Clear();
  // What the threads still hold runs now; its results find no cache.
  weak_factory_.InvalidateWeakPtrs();
  workers_.reset();
  rotations_.clear();
  if (photos_) photos_->RemoveObserver(this);
  albums_ = nullptr;
  photos_ = nullptr;
  proxy_ = nullptr;
}

void ThumbCache::StartThreads() {
  if (workers_ || !workers_factory_) return;
  workers_ = workers_factory_();
}

void ThumbCache::ConfigureQueues() {
  album_queue_.Configure(ALBUM_QUEUE, kAlbumLaneRecycle, ThumbQueue<UniqueID>::kLowWaterMark,
                         [this](int kind) { SendRequests(kind); });
  photo_queue_.Configure(PHOTO_QUEUE, kPhotoLaneRecycle, kPhotoLowWaterMark,
                         [this](int kind) { SendRequests(kind); });
}

void ThumbCache::Configure(int32 limit, int32 slack) {
  photo_table_.set_limit(static_cast<uint32>(std::max<int32>(limit, 0)));
  photo_table_.Trim();
  photo_table_.set_slack(static_cast<uint32>(std::max<int32>(slack, 0)));
  photo_table_.Trim();
  ConfigureQueues();
}

void ThumbCache::Clear() {
  observers_.Clear();
  album_table_.Clear();
  photo_table_.Clear();
  pending_covers_.clear();
  visible_queued_.clear();
  album_queue_.Clear();
  photo_queue_.Clear();
  shown_.clear();
  thumbnail_retries_.Clear();
  cover_retries_.Clear();
  CancelSharpFetches();
  sharp_.Clear();
}

// --- Pages' requests --------------------------------------------------------

QImage ThumbCache::GetAlbumThumbnail(const UniqueID& album, bool background) {
  QImage cover;
  if (album_table_.Get(album, &cover, true)) return cover;
  album_queue_.Enqueue(album, background);
  return QImage();
}

QImage ThumbCache::GetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                                     bool background) {
  QImage thumbnail;
  if (photo_table_.Get(photo, &thumbnail, true)) return thumbnail;
  QueuePhotoThumbnail(AlbumPhotoKey(album, photo), background);
  return QImage();
}

void ThumbCache::QueuePhotoThumbnail(const AlbumPhotoKey& key, bool background) {
  if (!key.photo.IsValid() || photo_table_.Get(key.photo, nullptr, true)) return;
  // Asked for by another caller: the page's next screen keeps it.
  visible_queued_.erase(key);
  photo_queue_.Enqueue(key, background);
}

QImage ThumbCache::PeekPhotoThumbnail(const UniqueID& photo) {
  QImage thumbnail;
  photo_table_.Get(photo, &thumbnail, true);
  return thumbnail;
}

void ThumbCache::SetVisiblePhotos(const UniqueID& album, const std::vector<UniqueID>& visible,
                                  const std::vector<UniqueID>& around) {
  std::set<AlbumPhotoKey> wanted;
  for (const UniqueID& photo : visible) wanted.insert(AlbumPhotoKey(album, photo));
  for (const UniqueID& photo : around) wanted.insert(AlbumPhotoKey(album, photo));
  std::set<AlbumPhotoKey> earlier;
  earlier.swap(visible_queued_);
  for (const AlbumPhotoKey& key : earlier) {
    if (wanted.count(key)) continue;
    // Scrolled away: unsent it stays unsent; in flight, its bytes are not
    // decoded.
    photo_queue_.Drop(key);
    photo_queue_.Cancel(key);
  }

  // Keys this page asked for before (a cancelled one was only the page's),
  // or that nobody else waits for, are the page's own; another caller's key
  // is placed anew but stays theirs.
  auto own = [this, &earlier](const AlbumPhotoKey& key) {
    return earlier.count(key) || photo_queue_.IsCancelled(key) ||
           (!photo_queue_.IsQueued(key) && !photo_queue_.IsInFlight(key));
  };
  // A held thumbnail is refreshed: what is on screen and near it goes last.
  auto missing = [this](const AlbumPhotoKey& key) {
    return key.photo.IsValid() && !photo_table_.Get(key.photo, nullptr, true);
  };
  // Lanes go out newest first: the nearest and the first on screen are
  // placed last. A key waiting in the foreground lane stays there; a key in
  // flight stays in flight, wanted again when it was cancelled.
  for (auto it = around.rbegin(); it != around.rend(); ++it) {
    AlbumPhotoKey key(album, *it);
    if (!missing(key)) continue;
    const bool mine = own(key);
    if (!photo_queue_.foreground().Contains(key)) {
      photo_queue_.Drop(key);
      photo_queue_.Place(key, true);
    }
    if (mine) visible_queued_.insert(key);
  }
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    AlbumPhotoKey key(album, *it);
    if (!missing(key)) continue;
    const bool mine = own(key);
    photo_queue_.Drop(key);
    photo_queue_.Place(key, false);
    if (mine) visible_queued_.insert(key);
  }
  photo_queue_.SendIfLow();
}

void ThumbCache::SetShownPhotos(const void* owner, const std::vector<UniqueID>& photos) {
  if (photos.empty())
    shown_.erase(owner);
  else
    shown_[owner] = std::set<UniqueID>(photos.begin(), photos.end());
  // A photo off every screen has its tries back for its next showing.
  thumbnail_retries_.EraseIf([this](const UniqueID& photo) { return !IsPhotoShown(photo); });
}

bool ThumbCache::IsPhotoShown(const UniqueID& photo) const {
  for (const auto& owner : shown_) {
    if (owner.second.count(photo)) return true;
  }
  return false;
}

int ThumbCache::thumbnail_failures(const UniqueID& photo) const {
  const AskAgain* again = thumbnail_retries_.Find(photo);
  return again ? again->failures() : 0;
}

bool ThumbCache::thumbnail_waits(const UniqueID& photo) const {
  const AskAgain* again = thumbnail_retries_.Find(photo);
  return again && again->waiting();
}

bool ThumbCache::thumbnail_failed(const UniqueID& photo) const {
  const AskAgain* again = thumbnail_retries_.Find(photo);
  return again && again->state() == AskAgain::State::kSpent;
}

bool ThumbCache::cover_waits(const UniqueID& album) const {
  const AskAgain* again = cover_retries_.Find(album);
  return again && again->waiting();
}

bool ThumbCache::RemoveAlbumThumbnail(const UniqueID& album) {
  // Its cover changed: a new one gets fresh tries.
  cover_retries_.Erase(album);
  // Its sharper picture stays: drawn again only with a cover of the same
  // photo.
  return album_table_.Remove(album);
}

bool ThumbCache::RemovePhotoThumbnail(const UniqueID& photo) {
  sharp_.Forget(SharpTiles::Key{SharpTiles::Kind::kPhoto, photo});
  return photo_table_.Remove(photo);
}

void ThumbCache::RequestThumbnail(const AlbumPhotoKey& key) {
  if (proxy_) proxy_->RequestThumbnail(key.album, key.photo);
}

void ThumbCache::RequestPhotoDisplay(const UniqueID& photo, ImageCallback answer) {
  if (proxy_) proxy_->RequestDisplay(photo, RawImageReply(std::move(answer)));
}

void ThumbCache::RequestPhotoOriginal(const UniqueID& photo, ImageCallback answer) {
  if (proxy_) proxy_->RequestOriginal(photo, RawImageReply(std::move(answer)));
}

ThumbRequest::ReplyCallback ThumbCache::RawImageReply(ImageCallback answer) {
  HeldAnswer held = std::make_shared<ImageCallback>(std::move(answer));
  return [cache = weak_factory_.GetWeakPtr(), held](UniqueID album, UniqueID photo,
                                                    scoped_refptr<base::RefCountedString> bytes) {
    if (cache && *held) cache->DidGetPhotoRawImage(album, photo, bytes, std::move(*held));
  };
}

bool ThumbCache::StartRotateThumbnail(const UniqueID& photo, int32 degrees) {
  Copy thumbnail;
  const bool held = photo_table_.Get(photo, &thumbnail.image, true);
  ThumbOrigin origin;
  if (held && photo_table_.GetOrigin(photo, &origin)) {
    thumbnail.id = origin.album;
    thumbnail.orientation = origin.orientation;
  }
  // The covers made from the photo turn with it.
  Covers covers = HeldCovers(photo);
  // A miss is reported too, after the photo's earlier work, so that the
  // turn the user asked for is recorded.
  if (workers_ && workers_->PostPhotoWork(
                      FROM_HERE, photo,
                      std::bind(&ThumbCache::AsyncRotateThumbnail, weak_factory_.GetWeakPtr(),
                                results_, photo, thumbnail, covers, degrees))) {
    ++rotations_[photo];
  }
  return held;
}

void ThumbCache::AddObserver(ThumbCacheObserver* observer) { observers_.AddObserver(observer); }

ThumbCache::Covers ThumbCache::HeldCovers(const UniqueID& photo) {
  Covers covers;
  if (album_table_.size() == 0) return covers;
  for (const UniqueID& album : album_table_.Ids()) {
    UniqueID face;
    Copy cover;
    ThumbOrigin origin;
    if (!GetCoverPhoto(album, &face) || face != photo ||
        !album_table_.Get(album, &cover.image, false) || !album_table_.GetOrigin(album, &origin))
      continue;
    cover.id = album;
    cover.orientation = origin.orientation;
    covers.push_back(std::move(cover));
  }
  return covers;
}

void ThumbCache::RemoveObserver(ThumbCacheObserver* observer) {
  observers_.RemoveObserver(observer);
}

// --- Sending ------------------------------------------------------------------

void ThumbCache::SendRequests(int kind) {
  if (!proxy_) return;
  // Each batch is a list of its own: finishing an album request may send
  // the next album batch before this one is through.
  if (kind == ALBUM_QUEUE) {
    std::vector<UniqueID> batch = album_queue_.TakeBatch(kBatchSize);
    for (const UniqueID& album : batch) RequestAlbumThumb(album);
  } else if (kind == PHOTO_QUEUE) {
    // The batch goes as one ask: read together, handed over together. A
    // batch of the foreground lane (tiles on screen) goes ahead of the bulk
    // record fetches and of the background lane's batches.
    const int priority = photo_queue_.foreground().empty() ? DataLayer::kMetadataPriority
                                                           : DataLayer::kVisibleThumbnailPriority;
    proxy_->RequestThumbnails(photo_queue_.TakeBatch(kBatchSize), priority);
  }
}

void ThumbCache::RequestAlbumThumb(const UniqueID& album) {
  // The album leaves the in-flight set as its request is made.
  album_queue_.Done(album);
  if (album.IsUnset() || album.IsNull() || album.low == -1) return;
  UniqueID cover;
  if (!GetCoverPhoto(album, &cover) || !cover.IsValid()) return;
  pending_covers_.insert(AlbumPhotoKey(album, cover));
  // The cover's thumbnail is fetched directly, also when it is held.
  if (proxy_) proxy_->RequestThumbnail(album, cover);
}

// --- Replies ----------------------------------------------------------------

void ThumbCache::DidGetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                                      const scoped_refptr<base::RefCountedString>& bytes) {
  if (!bytes || bytes->size() == 0) {
    NotifyGetPhotoThumb(album, photo, QImage(), QImage(), 1, false);
    return;
  }
  const AlbumPhotoKey key(album, photo);
  const bool keep_image = pending_covers_.count(key) != 0;
  if (!keep_image && photo_queue_.IsCancelled(key)) {
    // Scrolled away while its bytes were read: not decoded, asked for anew
    // on its next showing.
    visible_queued_.erase(key);
    photo_queue_.Done(key);
    return;
  }
  if (workers_) {
    workers_->PostPhotoWork(
        FROM_HERE, photo,
        std::bind(&ThumbCache::DecodePhotoThumbnail, weak_factory_.GetWeakPtr(), results_, album,
                  photo, GetOrientation(photo), bytes, keep_image, RotationUnderWay(photo)));
  }
}

void ThumbCache::OnPhotoAdded(const PhotoRecord& record) { CheckOrientation(record.id); }

void ThumbCache::OnPhotoUpdated(const UniqueID& photo) { CheckOrientation(photo); }

void ThumbCache::OnPhotoOrientationChanged(const UniqueID& photo) {
  // The thumbnail is fetched again in its new orientation.
  RequestThumbnail(AlbumPhotoKey(UniqueID::Unset(), photo));
}

void ThumbCache::CheckOrientation(const UniqueID& photo) {
  int32 orientation = 1;
  if (!workers_ || !photos_ || !photos_->GetPhotoOrientation(photo, &orientation) ||
      RotationUnderWay(photo))
    return;
  orientation = ExifOrientation(orientation);
  Copy thumbnail;
  ThumbOrigin origin;
  if (photo_table_.GetOrigin(photo, &origin) &&
      ExifOrientation(origin.orientation) != orientation) {
    photo_table_.Get(photo, &thumbnail.image, false);
    thumbnail.id = origin.album;
    thumbnail.orientation = origin.orientation;
  }
  Covers covers;
  for (Copy& cover : HeldCovers(photo)) {
    if (ExifOrientation(cover.orientation) != orientation) covers.push_back(std::move(cover));
  }
  if (thumbnail.image.isNull() && covers.empty()) return;
  // After the photo's earlier work, as a rotation is.
  workers_->PostPhotoWork(FROM_HERE, photo,
                          std::bind(&ThumbCache::AsyncReorient, weak_factory_.GetWeakPtr(),
                                    results_, photo, thumbnail, covers, orientation));
}

void ThumbCache::DidGetPhotoRawImage(const UniqueID& album, const UniqueID& photo,
                                     const scoped_refptr<base::RefCountedString>& bytes,
                                     ImageCallback answer) {
  if (!bytes || bytes->size() == 0) {
    std::move(answer).Run(photo, QImage());
    return;
  }
  HeldAnswer held = std::make_shared<ImageCallback>(std::move(answer));
  if (!workers_ ||
      !workers_->PostImageWork(
          FROM_HERE, std::bind(&ThumbCache::DecodePhotoRawImage, weak_factory_.GetWeakPtr(),
                               results_, photo, GetOrientation(photo), bytes, held))) {
    std::move(*held).Run(photo, QImage());
  }
}

// --- Worker steps -------------------------------------------------------------

// static
void ThumbCache::DecodePhotoThumbnail(WeakCache cache, Results results, UniqueID album,
                                      UniqueID photo, int32 orientation,
                                      scoped_refptr<base::RefCountedString> bytes, bool keep_image,
                                      bool rotation_under_way) {
  DecodedThumbnail decoded = DecodeThumbnail(bytes, orientation, keep_image);
  results->Post(FROM_HERE, base::BindWeak(cache, &ThumbCache::NotifyGetPhotoThumb, album, photo,
                                          std::move(decoded.thumbnail), std::move(decoded.image),
                                          orientation, rotation_under_way));
}

// static
void ThumbCache::DecodePhotoRawImage(WeakCache cache, Results results, UniqueID photo,
                                     int32 orientation, scoped_refptr<base::RefCountedString> bytes,
                                     HeldAnswer answer) {
  // An empty image is told as a failure.
  QImage image = DecodeImageData(bytes);
  if (!image.isNull()) image = UprightBitmap(image, orientation);
  results->Post(FROM_HERE, base::BindWeak(cache, &ThumbCache::OnPhotoImageDecoded, photo,
                                          std::move(image), std::move(answer)));
}

// static
void ThumbCache::AsyncGenerateAlbumThumb(WeakCache cache, Results results, UniqueID album,
                                         UniqueID photo, QImage stream_bitmap, int32 orientation) {
  CHECK(!stream_bitmap.isNull());
  QImage cover = stream_bitmap.copy();
  if (cover.isNull()) return;
  results->Post(FROM_HERE, base::BindWeak(cache, &ThumbCache::OnAlbumThumbGenerated, album, photo,
                                          std::move(cover), orientation));
}

// static
void ThumbCache::AsyncRotateThumbnail(WeakCache cache, Results results, UniqueID photo,
                                      Copy thumbnail, Covers covers, int32 degrees) {
  if (!thumbnail.image.isNull()) thumbnail.image = RotateBitmap(thumbnail.image, degrees);
  for (Copy& cover : covers) cover.image = RotateBitmap(cover.image, degrees);
  results->Post(FROM_HERE, base::BindWeak(cache, &ThumbCache::OnThumbnailRotated, photo,
                                          std::move(thumbnail), std::move(covers), degrees));
}

// static
void ThumbCache::AsyncReorient(WeakCache cache, Results results, UniqueID photo, Copy thumbnail,
                               Covers covers, int32 orientation) {
  thumbnail.image = ReorientBitmap(thumbnail.image, thumbnail.orientation, orientation);
  for (Copy& cover : covers)
    cover.image = ReorientBitmap(cover.image, cover.orientation, orientation);
  results->Post(FROM_HERE, base::BindWeak(cache, &ThumbCache::OnThumbnailReoriented, photo,
                                          std::move(thumbnail), std::move(covers), orientation));
}

// --- Completion steps -----------------------------------------------------------

void ThumbCache::NotifyGetPhotoThumb(UniqueID album, UniqueID photo, QImage thumbnail, QImage image,
                                     int32 orientation, bool rotation_under_way) {
  const AlbumPhotoKey key(album, photo);
  visible_queued_.erase(key);
  photo_queue_.Done(key);
  if (thumbnail.isNull()) {
    OnThumbnailFailed(key);
    // No cover comes of it either.
    if (pending_covers_.count(key)) OnCoverFailed(album);
  }
  // A thumbnail decoded while the photo was being turned may carry the old
  // orientation; the rotation's own result replaces it.
  if (!thumbnail.isNull() && !rotation_under_way && !RotationUnderWay(photo)) {
    thumbnail_retries_.Erase(photo);
    photo_table_.Put(photo, thumbnail, ThumbOrigin{album, orientation, UniqueID()});
    FOR_EACH_OBSERVER(ThumbCacheObserver, observers_,
                      OnPhotoThumbnailReady(album, photo, thumbnail));
    // The record arrived or changed while the bytes were decoded.
    CheckOrientation(photo);
    AskSharpPictures();
  }
  if (!image.isNull() && pending_covers_.count(key) && workers_) {
    workers_->PostPhotoWork(
        FROM_HERE, photo,
        std::bind(&ThumbCache::AsyncGenerateAlbumThumb, weak_factory_.GetWeakPtr(), results_, album,
                  photo, image, orientation));
  }
}

void ThumbCache::OnAlbumThumbGenerated(UniqueID album, UniqueID photo, QImage image,
                                       int32 orientation) {
  album_queue_.Done(album);
  if (image.isNull()) return;
  album_table_.Put(album, image, ThumbOrigin{album, orientation, photo});
  pending_covers_.erase(AlbumPhotoKey(album, photo));
  cover_retries_.Erase(album);
  FOR_EACH_OBSERVER(ThumbCacheObserver, observers_, OnAlbumThumbnailReady(album));
  CheckOrientation(photo);
  AskSharpPictures();
}

void ThumbCache::OnThumbnailRotated(UniqueID photo, Copy rotated, Covers covers, int32 degrees) {
  auto under_way = rotations_.find(photo);
  if (under_way != rotations_.end() && --under_way->second <= 0) rotations_.erase(under_way);
  for (const Copy& cover : covers) {
    // Only a cover still held and still made from this photo.
    UniqueID face;
    if (cover.image.isNull() || !album_table_.Get(cover.id, nullptr, false) ||
        !GetCoverPhoto(cover.id, &face) || face != photo)
      continue;
    album_table_.Put(cover.id, cover.image,
                     ThumbOrigin{cover.id, RotateOrientation(cover.orientation, degrees), photo});
    FOR_EACH_OBSERVER(ThumbCacheObserver, observers_, OnAlbumThumbnailReady(cover.id));
  }
  if (!rotated.image.isNull()) {
    photo_table_.Put(
        photo, rotated.image,
        ThumbOrigin{rotated.id, RotateOrientation(rotated.orientation, degrees), UniqueID()});
  }
  FOR_EACH_OBSERVER(ThumbCacheObserver, observers_,
                    OnPhotoThumbnailRotated(photo, rotated.image, degrees));
  // The turn is recorded: the photo's new orientation is kept and sent.
  if (photos_) photos_->RotatePhoto(photo, degrees);
  // What the record says now stands (a turn refused meanwhile too).
  CheckOrientation(photo);
  // The sharper pictures made the other way stand for nothing now.
  AskSharpPictures();
}

void ThumbCache::OnThumbnailReoriented(UniqueID photo, Copy thumbnail, Covers covers,
                                       int32 orientation) {
  for (const Copy& cover : covers) {
    // Only a cover held as it was when turned, still made from this photo.
    UniqueID face;
    ThumbOrigin held;
    if (cover.image.isNull() || !album_table_.GetOrigin(cover.id, &held) ||
        held.orientation != cover.orientation || !GetCoverPhoto(cover.id, &face) || face != photo)
      continue;
    album_table_.Put(cover.id, cover.image, ThumbOrigin{cover.id, orientation, photo});
    FOR_EACH_OBSERVER(ThumbCacheObserver, observers_, OnAlbumThumbnailReady(cover.id));
  }
  ThumbOrigin held;
  if (!thumbnail.image.isNull() && photo_table_.GetOrigin(photo, &held) &&
      held.orientation == thumbnail.orientation) {
    photo_table_.Put(photo, thumbnail.image, ThumbOrigin{held.album, orientation, UniqueID()});
    FOR_EACH_OBSERVER(ThumbCacheObserver, observers_,
                      OnPhotoThumbnailReady(held.album, photo, thumbnail.image));
  }
  // The record changed again meanwhile, or a copy was replaced.
  CheckOrientation(photo);
  AskSharpPictures();
}

void ThumbCache::OnPhotoImageDecoded(UniqueID photo, QImage image, HeldAnswer answer) {
  if (*answer) std::move(*answer).Run(photo, image);
}

// --- Failed thumbnails ----------------------------------------------------------

void ThumbCache::OnThumbnailFailed(const AlbumPhotoKey& key) {
  // Off screen it waits for its next showing, which asks again.
  if (!key.photo.IsValid() || !IsPhotoShown(key.photo)) return;
  // Spent: the failure mark until the photo comes on screen again.
  if (thumbnail_retries_.Failed(
          FROM_HERE, key.photo, layer_,
          base::BindWeak(weak_factory_.GetWeakPtr(), &ThumbCache::RetryThumbnail, key)) ==
      AskAgain::State::kSpent) {
    FOR_EACH_OBSERVER(ThumbCacheObserver, observers_, OnPhotoThumbnailFailed(key.photo));
  }
}

void ThumbCache::RetryThumbnail(AlbumPhotoKey key) {
  // Stored meanwhile, or no longer on screen: nothing to ask.
  if (!IsPhotoShown(key.photo)) return;
  QueuePhotoThumbnail(key, false);
}

void ThumbCache::OnCoverFailed(const UniqueID& album) {
  // Spent: no cover until the album's cover changes.
  cover_retries_.Failed(FROM_HERE, album, layer_,
                        base::BindWeak(weak_factory_.GetWeakPtr(), &ThumbCache::RetryCover, album));
}

void ThumbCache::RetryCover(UniqueID album) {
  if (album_table_.Get(album, nullptr, false)) return;
  album_queue_.Enqueue(album, false);
}

// --- Sharper tile pictures ------------------------------------------------------

void ThumbCache::SetSharpTiles(const void* owner, SharpTiles::Kind kind,
                               const std::vector<UniqueID>& ids, const QSize& logical,
                               qreal ratio) {
  sharp_.SetTiles(owner, kind, ids, logical, ratio);
  AskSharpPictures();
}

QImage ThumbCache::PeekSharpPicture(SharpTiles::Kind kind, const UniqueID& id,
                                    const QSize& pixels) {
  return sharp_.Find(SharpTiles::Key{kind, id}, pixels);
}

bool ThumbCache::GetHeldPicture(const SharpTiles::Key& key, SharpTiles::Held* held) {
  QImage image;
  ThumbOrigin origin;
  if (key.kind == SharpTiles::Kind::kPhoto) {
    if (!photo_table_.Get(key.id, &image, false) || !photo_table_.GetOrigin(key.id, &origin))
      return false;
    held->source = key.id;
  } else {
    if (!album_table_.Get(key.id, &image, false) || !album_table_.GetOrigin(key.id, &origin))
      return false;
    // The photo the held cover shows (the album's cover may have changed
    // since).
    held->source = origin.photo;
    if (!held->source.IsValid() && !GetCoverPhoto(key.id, &held->source)) return false;
  }
  held->size = image.size();
  held->orientation = ExifOrientation(origin.orientation);
  return true;
}

void ThumbCache::AskSharpPictures() {
  for (uint64 ticket : sharp_.TakeDropped()) {
    auto fetch = sharp_fetches_.find(ticket);
    if (fetch == sharp_fetches_.end()) continue;
    fetch->second.Cancle();
    sharp_fetches_.erase(fetch);
  }
  if (!proxy_ || !workers_) return;
  // A screen's thumbnails first: nothing is sharpened while a tile on
  // screen still waits for its thumbnail (so too while the user scrolls
  // through photos not held).
  for (const AlbumPhotoKey& key : visible_queued_) {
    if (sharp_.IsOnScreen(SharpTiles::Key{SharpTiles::Kind::kPhoto, key.photo})) return;
  }
  for (const SharpTiles::Ask& ask : sharp_.TakeAsks()) {
    // The answer is told by ticket: one let go of meanwhile finds none.
    sharp_fetches_[ask.ticket] = proxy_->RequestLargerPicture(
        ask.source, kSharpPicturePriority,
        [weak = weak_factory_.GetWeakPtr(), ticket = ask.ticket](
            UniqueID album, UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
          if (weak) weak->DidGetLargerPicture(ticket, std::move(bytes));
        });
  }
}

void ThumbCache::DidGetLargerPicture(uint64 ticket, scoped_refptr<base::RefCountedString> bytes) {
  sharp_fetches_.erase(ticket);
  const SharpTiles::Ask* ask = sharp_.FindUnderWay(ticket);
  if (!ask) return;
  // No failure shows: the tile keeps its thumbnail or cover.
  if (!bytes || bytes->size() == 0 || !workers_ ||
      !workers_->PostPhotoWork(
          FROM_HERE, ask->source,
          std::bind(&ThumbCache::AsyncMakeSharpPicture, weak_factory_.GetWeakPtr(), results_,
                    ticket, bytes, ask->orientation, ask->pixels, ask->held_crop))) {
    sharp_.Failed(ticket);
    AskSharpPictures();
  }
}

// static
void ThumbCache::AsyncMakeSharpPicture(WeakCache cache, Results results, uint64 ticket,
                                       scoped_refptr<base::RefCountedString> bytes,
                                       int32 orientation, QSize pixels, QSize held_crop) {
  QImage picture = MakeSharpPicture(bytes, orientation, pixels, held_crop);
  results->Post(FROM_HERE,
                base::BindWeak(cache, &ThumbCache::OnSharpPictureMade, ticket, std::move(picture)));
}

void ThumbCache::OnSharpPictureMade(uint64 ticket, QImage picture) {
  SharpTiles::Key key;
  if (sharp_.Done(ticket, picture, &key))
    FOR_EACH_OBSERVER(ThumbCacheObserver, observers_, OnSharpPictureReady(key.kind, key.id));
  AskSharpPictures();
}

void ThumbCache::CancelSharpFetches() {
  for (auto& fetch : sharp_fetches_) fetch.second.Cancle();
  sharp_fetches_.clear();
}

// --- Models -------------------------------------------------------------------

bool ThumbCache::GetCoverPhoto(const UniqueID& album, UniqueID* cover) const {
  return albums_ && albums_->GetAlbumCover(album, cover);
}

int32 ThumbCache::GetOrientation(const UniqueID& photo) const {
  int32 orientation = 1;
  if (!photos_ || !photos_->GetPhotoOrientation(photo, &orientation)) return 1;
  return orientation;
}
