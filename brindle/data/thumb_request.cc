#include "brindle/data/thumb_request.h"

#include <memory>

#include "base/caller_loop.h"
#include "base/logging.h"
#include "brindle/data/data_layer.h"

namespace {

// The data layer's answer; holds the request until it is gone. Let go of
// before every photo was answered (the data layer gave the request up), it
// answers the rest "no bytes" on the asking loop, so that nobody waits for
// an answer that does not come.
class RequestReply {
 public:
  explicit RequestReply(ThumbRequest* request)
      : request_(request), caller_(CallerLoop::Current()) {}
  ~RequestReply() {
    if (!request_ || request_->answered()) return;
    scoped_refptr<ThumbRequest> request = std::move(request_);
    caller_.Post(FROM_HERE, [request] { request->AnswerRest(); });
  }
  void Run(const UniqueID& photo, const scoped_refptr<base::RefCountedString>& bytes) {
    request_->OnReply(photo, bytes);
  }

 private:
  scoped_refptr<ThumbRequest> request_;
  CallerLoop caller_;
};

// The answer of an ask for one photo.
DataLayer::PhotoDataCallback OneReply(ThumbRequest* request) {
  return [reply = std::make_unique<RequestReply>(request)](
             UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
    reply->Run(photo, bytes);
  };
}

// The answers of an ask for several photos, one each; the reply goes with
// the data layer's last copy.
DataLayer::ThumbnailCallback BatchReply(ThumbRequest* request) {
  return [reply = std::make_shared<RequestReply>(request)](
             UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
    reply->Run(photo, bytes);
  };
}

}  // namespace

ThumbRequest::ThumbRequest(int type, const UniqueID& album, const UniqueID& photo,
                           ReplyCallback callback)
    : type_(type),
      priority_(type == THUMBNAIL ? DataLayer::kMetadataPriority : DataLayer::kImagePriority),
      album_(album),
      photos_{photo},
      waiting_{photo},
      callback_(std::move(callback)) {}

ThumbRequest::ThumbRequest(const UniqueID& album, const std::vector<UniqueID>& photos,
                           ReplyCallback callback)
    : type_(THUMBNAIL),
      priority_(DataLayer::kMetadataPriority),
      album_(album),
      photos_(photos),
      waiting_(photos.begin(), photos.end()),
      callback_(std::move(callback)) {
  DCHECK_EQ(photos_.size(), waiting_.size()) << "a photo asked twice in one request";
}

ThumbRequest::~ThumbRequest() {}

Brindle::PhotoFetch ThumbRequest::Submit(DataLayer* layer) {
  switch (type_) {
    case THUMBNAIL:
      if (photos_.size() == 1)
        return layer->GetPhotoThumbnail(photos_[0], OneReply(this), priority_);
      return layer->GetPhotoThumbnails(photos_, BatchReply(this), priority_);
    case DISPLAY: return layer->GetPhotoDisplay(photos_[0], OneReply(this), priority_);
    case ORIGINAL: return layer->GetPhotoOriginal(photos_[0], OneReply(this), priority_);
    default: NOTREACHED(); return Brindle::PhotoFetch();
  }
}

void ThumbRequest::OnReply(UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
  if (photos_.size() == 1) {
    // Whatever id the answer carries, it is the one photo's; it comes once.
    if (!CHECKED(callback_)) return;
    photo = photos_[0];
  }
  if (!callback_ || !waiting_.erase(photo)) return;
  callback_.Run(album_, photo, bytes);
  if (waiting_.empty()) callback_.Reset();
}

void ThumbRequest::AnswerRest() {
  // In the order asked.
  for (const UniqueID& photo : photos_) {
    if (waiting_.count(photo)) OnReply(photo, nullptr);
  }
}
