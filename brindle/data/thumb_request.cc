#include "brindle/data/thumb_request.h"

#include "base/caller_loop.h"
#include "base/logging.h"
#include "brindle/data/data_layer.h"

namespace {

// The data layer's answer; holds the request until it is gone. Let go of
// without running (the data layer gave the request up), it answers "no
// bytes" on the asking loop, so that nobody waits for an answer that does
// not come.
class RequestReply : public DataLayer::PhotoDataCallback {
 public:
  explicit RequestReply(ThumbRequest* request)
      : request_(request), caller_(CallerLoop::Current()) {}
  ~RequestReply() override {
    if (ran_ || !request_) return;
    scoped_refptr<ThumbRequest> request = std::move(request_);
    caller_.Post(FROM_HERE, [request] { request->OnReply(request->photo(), nullptr); });
  }
  void RunWithParams(
      const Tuple<UniqueID, scoped_refptr<base::RefCountedString> >& params) override {
    ran_ = true;
    request_->OnReply(params.a, params.b);
  }

 private:
  scoped_refptr<ThumbRequest> request_;
  CallerLoop caller_;
  bool ran_ = false;
};

}  // namespace

ThumbRequest::ThumbRequest(int type, const UniqueID& album, const UniqueID& photo,
                           ReplyCallback callback)
    : type_(type), album_(album), photo_(photo), callback_(std::move(callback)) {}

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
  ReplyCallback callback = std::move(callback_);
  if (!CHECKED(callback)) return;
  std::move(callback).Run(album_, photo_, bytes);
}
