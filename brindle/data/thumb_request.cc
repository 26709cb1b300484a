#include "brindle/data/thumb_request.h"

#include "base/logging.h"
#include "brindle/data/data_layer.h"

namespace {

// The data layer's answer; holds the request until it is gone.
class RequestReply : public DataLayer::PhotoDataCallback {
 public:
  explicit RequestReply(ThumbRequest* request) : request_(request) {}
  void RunWithParams(
      const Tuple<UniqueID, scoped_refptr<base::RefCountedString> >& params) override {
    request_->OnReply(params.a, params.b);
  }

 private:
  scoped_refptr<ThumbRequest> request_;
};

}  // namespace

ThumbRequest::ThumbRequest(int type, const UniqueID& album, const UniqueID& photo,
                           ReplyCallback* callback)
    : type_(type), album_(album), photo_(photo), callback_(callback) {}

ThumbRequest::~ThumbRequest() {}

void ThumbRequest::Submit(DataLayer* layer) {
  switch (type_) {
    case THUMBNAIL:
      layer->GetPhotoThumbnail(photo_, new RequestReply(this), DataLayer::kMetadataPriority);
      break;
    case DISPLAY:
      layer->GetPhotoDisplay(photo_, new RequestReply(this), DataLayer::kImagePriority);
      break;
    case ORIGINAL:
      layer->GetPhotoOriginal(photo_, new RequestReply(this), DataLayer::kImagePriority);
      break;
    default:
      NOTREACHED();
      break;
  }
}

void ThumbRequest::OnReply(UniqueID photo, scoped_refptr<base::RefCountedString> bytes) {
  std::unique_ptr<ReplyCallback> callback = std::move(callback_);
  if (!CHECKED(callback)) return;
  callback->Run(album_, photo_, bytes);
}
