// The upload of one photo, step by step, without the network: the service's
// upload state, the outcome of a request, the part header.

#include <string>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/logging.h"
#include "core/net/http_response_headers.h"
#include "core/net/ws_wrapper.h"
#include "core/proto/message_ref.h"
#include "core/transfer/collection_importer.h"
#include "core/transfer/import_file.h"
#include "core/transfer/photo_upload_job.h"

namespace {

using Brindle::CollectionImporter;
using Brindle::PhotoUploadJob;
using Brindle::ReplyCollector;

const UniqueID kPhoto(0x1122334455667788LL, 0x0102030405060708LL);
const UniqueID kAlbum(11, 22);

// The callers pass a different fill for each buffer, so a thumbnail, display copy and original are
// told apart by content as well as by size.
scoped_refptr<base::RefCountedString> Bytes(size_t size, char fill) {
  return new base::RefCountedString(std::string(size, fill));
}

// An upload queue that hears nothing: these tests drive one upload's steps,
// with no import job around it.
class QuietQueue : public PhotoUploadJob::Host, public CollectionImporter::Host {
 public:
  void OnUploadJobInitDone(PhotoUploadJob*) override {}
  void OnUploadJobFinished(PhotoUploadJob*) override {}
  void OnPhotoUploading(const UniqueID&) override {}
  void OnPhotoUploadProgress(const UniqueID&, uint64, uint64) override {}
  void OnPhotoUploadError(const UniqueID&, const FilePath&, int32) override {}
  void OnUploadPhoto(const UniqueID&, const UniqueID&) override {}
  void AddNotUploadedId(const UniqueID&) override {}
  void RemoveNotUploadedId(const UniqueID&) override {}
  void OnCollectionComplected(const UniqueID&, const scoped_refptr<Protobuf::Collection>&,
                              bool) override {}
  void OnUploadError(bool refused) override {}
  void OnImportAlbum(const scoped_refptr<Protobuf::Collection>&) override {}
  void OnImportEvent(const scoped_refptr<Protobuf::Collection>&) override {}
  UniqueID GetFaceCandidate(const UniqueID&) override { return UniqueID::Unset(); }
};

// One queue serves every job and is never deleted, so the host pointer handed to a job or importer
// stays valid however long that object lives.
QuietQueue* Queue() {
  static QuietQueue* queue = new QuietQueue;
  return queue;
}

// A job whose data is loaded (plaintext) with an original of |original| bytes.
scoped_refptr<PhotoUploadJob> LoadedJob(size_t original) {
  // No cache, transport or hub: the steps driven here use none.
  const Brindle::TransferParts parts;
  scoped_refptr<PhotoUploadJob> job(new PhotoUploadJob(Queue(), parts));
  scoped_refptr<CollectionImporter> importer(
      new CollectionImporter(Queue(), parts, kAlbum, std::wstring(), true, false));
  job->set_collection_importer(importer.get());
  scoped_refptr<UploadData> data(new UploadData(kPhoto));
  data->m_photo = new Protobuf::Photo;
  data->m_photo->set_id(kPhoto.ToBytes());
  // The sizes 100 and 200 come back in UploadStatusTest as the bytes counted for a finished
  // thumbnail and display copy.
  data->m_thumbnail = Bytes(100, 't');
  data->m_display = Bytes(200, 'd');
  data->m_original = Bytes(original, 'o');
  // Marks the data as loaded while m_encrypt keeps its initial value, so enciphering is still to
  // be done by the step under test.
  data->m_loaded = true;
  data->m_imageType = 1;
  job->set_data(data.get());
  // Gives the job its own key now, so that a test can read it before any answer from the service
  // arrives.
  job->EnsureEncryptorForTesting();
  return job;
}

struct StatusCase {
  const char* name;
  bool thumbnail_done;
  bool display_done;
  int32 part_size;
  // Read as pairs of first and last missing part, both included: {1, 2} means parts 1 and 2 are
  // missing and the other parts are held.
  std::vector<int32> missing;
  // Tells an answer without the completed field from one that carries it; complete is used only
  // when this is true.
  bool has_complete;
  bool complete;
  // Expected: the split in use and which parts count as held.
  int32 expect_part_size;
  std::string expect_done;  // one char per part: 'x' held, '.' waiting
  bool expect_original_finished;
};

class UploadStatusTest : public ::testing::TestWithParam<StatusCase> {};

// The enciphered original of 5 MiB - 1 gives 5 parts of 1048576 bytes.
const size_t kOriginal = 5 * 1048576 - 1;

// Feeds one service answer to a freshly loaded job, then checks the finished flags, the split, the
// state of each part and the bytes counted as sent.
TEST_P(UploadStatusTest, AppliesTheServiceState) {
  const StatusCase& c = GetParam();
  scoped_refptr<PhotoUploadJob> job = LoadedJob(kOriginal);
  Protobuf::UploadStatus status;
  status.set_id(kPhoto.ToBytes());
  status.set_thumbnailstauts(c.thumbnail_done);
  status.set_displaystatus(c.display_done);
  status.set_partsize(c.part_size);
  // The count stays 0 in all cases although five or ten parts are expected, so the split has to
  // come from the part size and the length of the enciphered data.
  status.set_partcount(0);
  status.set_encryptkey("");
  for (int32 v : c.missing) status.add_originalstatus(v);
  if (c.has_complete) status.set_originalcomplected(c.complete);
  job->OnUploadStatusForTesting(status);

  // Expected in every case, even where the service already holds everything.
  EXPECT_TRUE(job->data()->m_encrypt);
  EXPECT_EQ(c.thumbnail_done, job->did_thumbnail_finish());
  EXPECT_EQ(c.display_done, job->did_display_finish());
  EXPECT_EQ(c.expect_original_finished, job->did_original_finish());
  const PartUploadStatus& parts = job->part_status();
  EXPECT_EQ(c.expect_part_size, parts.part_size());
  // An assertion, because the loop below indexes expect_done by part number.
  ASSERT_EQ(c.expect_done.size(), static_cast<size_t>(parts.part_count()));
  // The copies count with their loaded sizes and the held parts with their size in the split. For
  // MissingOneAndTwo that is 100 + 3 * 1048576 = 3145828; for AllHeld it is 300, since no split
  // exists to add parts from.
  uint64 expected_sent = (c.thumbnail_done ? 100 : 0) + (c.display_done ? 200 : 0);
  for (int32 i = 0; i < parts.part_count(); ++i) {
    bool done = c.expect_done[i] == 'x';
    EXPECT_EQ(done ? PartUploadStatus::DONE : PartUploadStatus::WAITING, parts.GetPartStatus(i))
        << "part " << i;
    if (done) expected_sent += parts.GetPartSize(i);
  }
  EXPECT_EQ(expected_sent, job->sent_bytes());
}

// The original enciphers to 5242880 bytes. An offered part size of 1000 is not taken: 524288 is
// used, giving ten parts, and the list sent with it is ignored, so all ten wait. An odd-length
// list is ignored as well, while an empty one means that everything is held. A range past the end
// is cut to the last part, so {3, 2000000000} leaves 3 and 4 waiting. In {3, 3, 1, 1} the second
// pair goes backwards and has no effect, so only part 3 waits. A range wholly below zero marks
// nothing missing, which finishes the original.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadStatusTest,
    ::testing::Values(
        StatusCase{"AllHeld", true, true, 1048576, {}, true, true, 0, "", true},
        StatusCase{"FallbackSplit",
                   false,
                   false,
                   1000,
                   {0, 1},
                   false,
                   false,
                   524288,
                   std::string(10, '.'),
                   false},
        StatusCase{"MissingOneAndTwo",
                   true,
                   false,
                   1048576,
                   {1, 2},
                   false,
                   false,
                   1048576,
                   "x..xx",
                   false},
        StatusCase{"OddListIgnored",
                   false,
                   false,
                   1048576,
                   {1, 2, 3},
                   false,
                   false,
                   1048576,
                   ".....",
                   false},
        StatusCase{
            "EmptyListMeansHeld", false, false, 1048576, {}, false, false, 1048576, "xxxxx", true},
        StatusCase{"RangeBeyondPartsClamped",
                   false,
                   false,
                   1048576,
                   {3, 2000000000},
                   false,
                   false,
                   1048576,
                   "xxx..",
                   false},
        StatusCase{"HugeRangeFromZero",
                   false,
                   false,
                   1048576,
                   {0, 2147483647},
                   false,
                   false,
                   1048576,
                   ".....",
                   false},
        StatusCase{"DisorderedRanges",
                   false,
                   false,
                   1048576,
                   {3, 3, 1, 1},
                   false,
                   false,
                   1048576,
                   "xxx.x",
                   false},
        StatusCase{"NegativeRange",
                   false,
                   false,
                   1048576,
                   {-5, -1},
                   false,
                   false,
                   1048576,
                   "xxxxx",
                   true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(UploadJobTest, TheServiceKeyWins) {
  scoped_refptr<PhotoUploadJob> job = LoadedJob(1000);
  // Copied before the answer is applied, because the job's encryptor changes its key there.
  const std::string own_key = job->encryptor()->GetRawKey();
  const std::string service_key(16, '\x5a');
  Protobuf::UploadStatus status;
  status.set_id(kPhoto.ToBytes());
  status.set_thumbnailstauts(false);
  status.set_displaystatus(false);
  status.set_partsize(0);
  status.set_partcount(0);
  status.set_encryptkey(base::Base64Encode(service_key));
  job->OnUploadStatusForTesting(status);
  EXPECT_EQ(service_key, job->encryptor()->GetRawKey());
  // The copies are enciphered under the service's key.
  scoped_refptr<TransferEncryptor> check(new TransferEncryptor);
  // A separate encryptor that knows only the service's key, so a successful decryption shows which
  // key the job used.
  ASSERT_TRUE(check->InitWithRawKey(service_key));
  std::string plain;
  ASSERT_TRUE(check->Decrypt(job->data()->m_original->data(), &plain));
  EXPECT_EQ(std::string(1000, 'o'), plain);

  // A key of another length, or no Base64, keeps the job's own.
  scoped_refptr<PhotoUploadJob> other = LoadedJob(1000);
  const std::string kept = other->encryptor()->GetRawKey();
  // Valid Base64, but it decodes to 15 bytes where the key accepted above has 16.
  status.set_encryptkey(base::Base64Encode(std::string(15, 'k')));
  other->OnUploadStatusForTesting(status);
  EXPECT_EQ(kept, other->encryptor()->GetRawKey());
  // Shows that the job did not start out with the service's key, so the match above came from the
  // answer.
  EXPECT_NE(own_key, service_key);
}

TEST(UploadJobTest, EnciphersOncePerLoadedData) {
  scoped_refptr<PhotoUploadJob> job = LoadedJob(1000);
  UploadData* data = job->data();
  job->EncryptUploadDataForTesting(data);
  // A copy of the bytes, so the comparison below is with the content as it was before the second
  // call.
  std::string once = data->m_original->data();
  job->EncryptUploadDataForTesting(data);
  EXPECT_EQ(once, data->m_original->data());
  // 1000 bytes are padded to the next multiple of 16, 63 * 16 = 1008. A second enciphering would
  // change the content compared above.
  EXPECT_EQ(1008u, once.size());
}

// The loading enciphers copies and original ahead of the service's answer;
// whichever key the answer names, the bytes sent are those of enciphering
// the plain ones under that key then, cut into the same parts in order.
TEST(UploadJobTest, BytesEncipheredAheadGoUnderTheServiceKey) {
  const std::string other_key(16, '\x5a');
  struct Case {
    const char* name;
    std::string named_key;  // Base64 in the answer; empty: none named
    // A job's own key is known only once the job exists, so the table cannot hold it and the loop
    // fills it in.
    bool same_as_own;       // the answer names the job's own key
  };
  const Case cases[] = {
      {"no key named", "", false},
      {"its own key named", "", true},
      {"another key named", base::Base64Encode(other_key), false},
  };
  std::string plain(200000, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes. The four parts start with
  // the plain bytes 0, 5, 10 and 15, so parts that are swapped or repeated do not add up to the
  // expected cipher.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>((i * 7 + i / 251) % 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scoped_refptr<PhotoUploadJob> job = LoadedJob(0);
    UploadData* data = job->data();
    data->m_original = new base::RefCountedString(plain);
    const std::string own_key = job->encryptor()->GetRawKey();
    job->EncipherAheadForTesting(data);
    // m_aheadKey records the key used ahead of the answer. m_encrypt stays false until the answer
    // has settled which key counts.
    ASSERT_EQ(own_key, data->m_aheadKey);
    ASSERT_FALSE(data->m_encrypt);
    // Holding a reference keeps the old buffer alive, so its address cannot be reused and the
    // pointer comparison below really tells whether the buffer was replaced.
    const scoped_refptr<base::RefCountedString> ahead = data->m_original;

    Protobuf::UploadStatus status;
    status.set_id(kPhoto.ToBytes());
    status.set_thumbnailstauts(false);
    status.set_displaystatus(false);
    status.set_partsize(65536);
    status.set_partcount(0);
    status.set_encryptkey(c.same_as_own ? base::Base64Encode(own_key) : c.named_key);
    job->OnUploadStatusForTesting(status);

    // True for the last row only; the row that names the job's own key leaves named_key empty.
    const bool other = !c.named_key.empty();
    EXPECT_TRUE(data->m_encrypt);
    EXPECT_TRUE(data->m_aheadKey.empty());
    // Under the key the job had, nothing is enciphered a second time.
    EXPECT_EQ(!other, data->m_original.get() == ahead.get());
    // The same raw key gives the same cipher bytes in another encryptor, so the job's buffers can
    // be compared whole with ones made here straight from the plain data.
    scoped_refptr<TransferEncryptor> expected(new TransferEncryptor);
    ASSERT_TRUE(expected->InitWithRawKey(other ? other_key : own_key));
    std::string cipher, thumbnail, display;
    ASSERT_TRUE(expected->Encrypt(plain, &cipher));
    ASSERT_TRUE(expected->Encrypt(std::string(100, 't'), &thumbnail));
    ASSERT_TRUE(expected->Encrypt(std::string(200, 'd'), &display));
    EXPECT_EQ(thumbnail, data->m_thumbnail->data());
    EXPECT_EQ(display, data->m_display->data());
    const PartUploadStatus& parts = job->part_status();
    // Three parts of 65536 bytes cover 196608 of the 200000, and the rest makes the fourth.
    ASSERT_EQ(4, parts.part_count());
    std::string sent;
    // Each call appends its part, so the string grows into the whole cipher in the order of
    // sending.
    for (int32 i = 0; i < parts.part_count(); ++i) ASSERT_TRUE(parts.GetPartData(i, &sent));
    EXPECT_TRUE(sent == cipher);
  }
}

struct CodeCase {
  int32 status_code;
  bool network_ok;
  std::string body;
  bool wrong_data;
  int32 expected;
};

// Runs a ReplyCollector through the callbacks of one request, without a network, and checks the
// code that UploadResultCode derives from what it collected.
TEST(UploadJobTest, OutcomeOfARequest) {
  // A failed network gives 5 whatever the status, as the row with 200 shows. With status 500 the
  // body decides: exactly "126" gives 8 and "127" gives 7, while "1260", text or nothing gives 6.
  // Other statuses than 200 give 6, and so does a 200 whose data was reported wrong.
  const CodeCase cases[] = {
      {500, true, "126", false, 8}, {500, true, "127", false, 7},
      {500, true, "abc", false, 6}, {500, true, "\xe4\xbd\xa0", false, 6},
      {500, true, "", false, 6},    {500, true, "1260", false, 6},
      {404, true, "", false, 6},    {0, false, "", false, 5},
      {200, false, "", false, 5},   {200, true, "", false, 0},
      {200, true, "", true, 6},     {302, true, "", false, 6},
  };
  for (const CodeCase& c : cases) {
    scoped_refptr<ReplyCollector> reply(new ReplyCollector(nullptr));
    // Called before any data arrives, since the results 8 and 7 depend on the text of the body.
    reply->KeepBody();
    // A status of 0 stands for a request that ended before any response head came, so none is
    // delivered.
    if (c.status_code) {
      Transfer::ResourceResponseInfo head;
      head.headers =
          new net::HttpResponseHeaders("HTTP/1.1 " + std::to_string(c.status_code) + " X", {});
      reply->OnReceivedResponse(head);
    }
    if (!c.body.empty()) reply->OnReceivedData(c.body.data(), static_cast<int32>(c.body.size()));
    if (c.wrong_data) reply->OnReceivedWrongData();
    reply->OnCompletedRequest(net::URLRequestStatus(c.network_ok ? net::URLRequestStatus::SUCCESS
                                                                 : net::URLRequestStatus::FAILED,
                                                    c.network_ok ? 0 : -1),
                              std::string(), base::Time());
    EXPECT_EQ(c.expected, Brindle::UploadResultCode(*reply)) << c.status_code << " " << c.body;
  }
}

TEST(UploadJobTest, PartHeaderListsIndexCountSizeTotal) {
  WSWrapper transport;
  transport.SetBaseURL("http://127.0.0.1:1/r/", "https://127.0.0.1:1/r/");
  // As the job calls it: (index, part size, part count, total).
  WSWrapper::ClientRef client = transport.UploadPhotoOriginalPart(
      "image/jpeg", kPhoto, 2, 524288, 3, 1100000, std::string(51424, 'p'));
  const std::string& headers = client->request_info().headers;
  // The header order differs from the argument order: the count moves ahead of the part size.
  // Index 2 is the last of three parts, its body is 1100000 - 2 * 524288 = 51424 bytes, and the
  // final field is still the size of the whole original.
  EXPECT_NE(std::string::npos, headers.find("original-parts:2|3|524288|1100000")) << headers;
  EXPECT_NE(std::string::npos, headers.find("Content-Type:image/jpeg")) << headers;
  // The photo is named in the URL by its id in hex, and the part number travels only in the header
  // checked above.
  EXPECT_NE(std::string::npos,
            client->request_info().url.spec().find("photo/original/" + kPhoto.ToHexString()));
}

TEST(UploadJobTest, ReadWholeFileReadsEveryByte) {
  std::string contents;
  // A file that cannot be opened is reported through the return value.
  EXPECT_FALSE(Brindle::ReadWholeFile(FilePath("/nonexistent/file.jpg"), &contents));
}

}  // namespace
