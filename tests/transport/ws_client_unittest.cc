/*
 * Runs WSClient against the fake service and checks the delegate calls for message replies, raw
 * replies, image packages, redirects and failures. The test thread starts a client and runs its
 * message loop, on which the delegate calls arrive; RecordingDelegate turns them into lines of
 * text and quits the loop at the completion. Comparing the list as a whole makes a missing, extra
 * or misplaced call fail the test. Handlers added to the service shape the replies, and its
 * request log shows what was sent.
 */
#include "core/net/ws_client.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/message_loop.h"
#include "base/once_closure.h"
#include "core/net/image_package_build.h"
#include "core/net/load_flags.h"
#include "core/net/net_errors.h"
#include "core/net/transfer_encryptor.h"
#include "core/proto/message_ref.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/transport/transport_test_util.h"

namespace {

using Transfer::ResourceLoaderBridge;
using Transfer::WSClient;
using transport_test::FlushIOThread;
using transport_test::TransportEnvironment;

fake::FakeService* service() { return TransportEnvironment::service(); }

// Sixteen characters used on both sides: the client's encryptor is made from them, and the service
// gets them to decipher bodies and to build enciphered packages.
const char kKey[] = "0123456789abcdef";
const char kProtobuf[] = "application/vnd.google.protobuf";

// Records every delegate call as a line of text and quits the loop at the end.
class RecordingDelegate final : public Transfer::WSResponseDelegate,
                                public base::RefCountedThreadSafe<RecordingDelegate> {
 public:
  // Just the latest report is kept, so after a run last_progress is the final position.
  void OnUploadProgress(uint64 position, uint64 size) override {
    last_progress = position;
    progress_size = size;
  }
  void OnReceivedResponse(const Transfer::ResourceResponseInfo& info) override {
    events.push_back("response " + std::to_string(info.response_code()));
    // Once cancelled and detached, the client reports no completion, so the loop has to be quit
    // from here.
    if (cancel_on_response && client) {
      client->Cancel();
      client->DetachDelegate();
      MessageLoop::current()->Quit();
    }
  }
  void OnReceivedMessage(const std::string& name,
                         const scoped_refptr<google::protobuf::Message>& message) override {
    events.push_back("message " + name + " " + message->GetTypeName());
    messages.push_back(message);
  }
  void OnReceivedSertor(const std::string& name, const std::string& content_type,
                        int32 length) override {
    events.push_back("sector " + name + " " + content_type + " " + std::to_string(length));
  }
  void OnRawdataCompleted(std::string name) override { events.push_back("rawdone " + name); }
  void OnReceivedData(const char* data, int32 length) override {
    // Neighbouring pieces share one data line, because the number of pieces depends on how the
    // reads split the body. The bytes themselves are added in full to data_.
    if (events.empty() || events.back() != "data") events.push_back("data");
    data_.append(data, static_cast<size_t>(length));
  }
  void OnReceivedWrongData() override { events.push_back("wrong"); }
  void OnCompletedRequest(const net::URLRequestStatus& s, const std::string& security_info,
                          const base::Time& completion_time) override {
    events.push_back(s.is_success() ? "completed ok" : "completed failed");
    status = s;
    MessageLoop::current()->Quit();
  }
  void OnSSLCertificateError(Transfer::SSLErrorHandler* handler) override {
    events.push_back("certificate " + std::to_string(handler->error()));
  }

  std::vector<std::string> events;
  std::vector<scoped_refptr<google::protobuf::Message> > messages;
  std::string data_;
  net::URLRequestStatus status;
  uint64 last_progress = 0;
  uint64 progress_size = 0;
  bool cancel_on_response = false;
  WSClient* client = nullptr;

 private:
  friend class base::RefCountedThreadSafe<RecordingDelegate>;
  // Private, so that the delegate goes by its reference count and can't be put on the stack.
  ~RecordingDelegate() = default;
};

class WSClientTest : public ::testing::Test {
 protected:
  scoped_refptr<TransferEncryptor> MakeKey(const std::string& raw = kKey) {
    scoped_refptr<TransferEncryptor> key(new TransferEncryptor);
    EXPECT_TRUE(key->InitWithRawKey(raw));
    return key;
  }

  scoped_refptr<WSClient> MakeClient(const std::string& method, const std::string& url,
                                     TransferEncryptor* key = nullptr,
                                     const std::string& headers = std::string(),
                                     int load_flags = 0) {
    return new WSClient(transport_test::MakeInfo(method, url, headers, load_flags), key);
  }

  // Starts |client| and runs the loop until the delegate has heard the end.
  scoped_refptr<RecordingDelegate> Run(WSClient* client) {
    scoped_refptr<RecordingDelegate> delegate(new RecordingDelegate);
    delegate->client = client;
    // Start is expected to return true even for an address that can't work; such an error arrives
    // as a failed completion.
    EXPECT_TRUE(client->Start(delegate.get()));
    // A bound so that a lost completion fails the test instead of hanging it.
    loop_.PostDelayedTask(FROM_HERE, MessageLoop::QuitClosure(), 30000);
    loop_.Run();
    // A call made after the completion would be missed if Run stopped here. The network thread is
    // emptied first, since its tasks may post to this loop, and then the loop, so a late call
    // lands in the list and breaks the comparison.
    FlushIOThread();
    loop_.RunAllPending();
    return delegate;
  }

  // A handler that answers with |body| as a message reply of |type|.
  void ServeMessage(const std::string& path, const std::string& type, const std::string& body) {
    // The service keeps the handler after this function returns, so type and body are captured by
    // value.
    service()->AddHandler("", path, [type, body](const fake::FakeRequest&) {
      fake::FakeResponse r = fake::FakeResponse::Bytes(200, kProtobuf, body);
      // An empty type leaves the header out altogether, which the no type case relies on.
      if (!type.empty()) r.Header("protobuf-type", type);
      return r;
    });
  }

  // Created with the fixture, so it is the current loop of the test thread before a client starts.
  MessageLoop loop_;
};

std::string SerializedIdList(int count) {
  Protobuf::IdList list;
  // The ids are sixteen a's, then sixteen b's and so on.
  for (int i = 0; i < count; ++i) list.add_id(std::string(16, static_cast<char>('a' + i)));
  return Protobuf::SerializeMessageAsString(list);
}

TEST_F(WSClientTest, MessageBodyAndReplyWithAndWithoutKey) {
  // The echo returns the body as it came. With a key that is ciphertext, so the reply is readable
  // only if the client deciphers what it had enciphered, and the check of the wire further down
  // confirms the form that was sent.
  for (bool with_key : {false, true}) {
    SCOPED_TRACE(with_key);
    scoped_refptr<TransferEncryptor> key = with_key ? MakeKey() : nullptr;
    scoped_refptr<WSClient> client = MakeClient(
        "PUT",
        service()->http_root() +
            "echo?content_type=application/vnd.google.protobuf&protobuf_type=Protobuf.IdList",
        key.get(), "Accept: */*\nContent-Type:application/vnd.google.protobuf");
    Protobuf::IdList* list = new Protobuf::IdList;
    list->add_id(std::string(16, 'x'));
    list->add_id(std::string(16, 'y'));
    client->SetUploadMessage(list);
    scoped_refptr<RecordingDelegate> d = Run(client.get());
    EXPECT_EQ(std::vector<std::string>(
                  {"response 200", "message Protobuf.IdList Protobuf.IdList", "completed ok"}),
              d->events);
    ASSERT_EQ(1u, d->messages.size());
    const Protobuf::IdList* got = static_cast<const Protobuf::IdList*>(d->messages[0].get());
    ASSERT_EQ(2, got->id_size());
    EXPECT_EQ(std::string(16, 'y'), got->id(1));
    // What went over the wire.
    std::string plain = SerializedIdList(0);
    Protobuf::IdList expected;
    expected.add_id(std::string(16, 'x'));
    expected.add_id(std::string(16, 'y'));
    std::string wire = service()->LastRequest().body;
    if (with_key) {
      std::string deciphered;
      ASSERT_TRUE(service()->Decrypt(kKey, wire, &deciphered));
      EXPECT_EQ(Protobuf::SerializeMessageAsString(expected), deciphered);
    } else {
      EXPECT_EQ(Protobuf::SerializeMessageAsString(expected), wire);
    }
  }
}

TEST_F(WSClientTest, MessageReplyEdgeCases) {
  std::string garbage_cipher(32, '\x5a');
  // A reply that can't be read as its type gives wrong in place of the message, yet completes ok,
  // because the transfer itself worked. An empty body is a valid message with no fields set, with
  // a key as well as without. The three 0xff bytes in the last case are the start of a number
  // whose final byte is missing, so they don't parse.
  struct {
    const char* name;
    std::string type;
    std::string body;
    bool with_key;
    std::vector<std::string> events;
  } cases[] = {
      {"no type", "", SerializedIdList(1), false, {"response 200", "wrong", "completed ok"}},
      {"unknown type",
       "Protobuf.NoSuchThing",
       SerializedIdList(1),
       false,
       {"response 200", "wrong", "completed ok"}},
      {"empty body",
       "Protobuf.IdList",
       "",
       false,
       {"response 200", "message Protobuf.IdList Protobuf.IdList", "completed ok"}},
      {"empty body with key",
       "Protobuf.IdList",
       "",
       true,
       {"response 200", "message Protobuf.IdList Protobuf.IdList", "completed ok"}},
      {"undecipherable",
       "Protobuf.IdList",
       garbage_cipher,
       true,
       {"response 200", "wrong", "completed ok"}},
      {"not the type",
       "Protobuf.Account",
       std::string("\xff\xff\xff", 3),
       false,
       {"response 200", "wrong", "completed ok"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a path of its own, wsreply0 to wsreply5, so no handler of an earlier case
    // answers.
    std::string path = "wsreply" + std::to_string(n++);
    ServeMessage(path, c.type, c.body);
    scoped_refptr<TransferEncryptor> key = c.with_key ? MakeKey() : nullptr;
    scoped_refptr<WSClient> client = MakeClient("GET", service()->http_root() + path, key.get());
    scoped_refptr<RecordingDelegate> d = Run(client.get());
    EXPECT_EQ(c.events, d->events);
  }
}

TEST_F(WSClientTest, FailedEncipheringSendsNothing) {
  service()->ClearRequests();
  scoped_refptr<TransferEncryptor> no_key(new TransferEncryptor);  // never given a key
  scoped_refptr<WSClient> client =
      MakeClient("POST", service()->http_root() + "echo", no_key.get());
  client->SetUploadData("secret body");
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  // There is no response line and the request log stays empty: a body that can't be enciphered is
  // not sent as plain text instead.
  EXPECT_EQ(std::vector<std::string>({"completed failed"}), d->events);
  EXPECT_EQ(net::ERR_FAILED, d->status.os_error());
  EXPECT_TRUE(service()->requests().empty());
}

TEST_F(WSClientTest, RawReplyKeptAndDeciphered) {
  scoped_refptr<TransferEncryptor> key = MakeKey();
  scoped_refptr<WSClient> client = MakeClient("POST", service()->http_root() + "echo", key.get());
  const std::string plain(50000, 'p');
  client->SetUploadData(plain);
  client->SetKeepRawData(true);
  client->SetDecryptRawData(true);
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  // The pieces reach the delegate as they came off the wire, while GetResponseData gives the
  // deciphered whole, so a caller that wants plain text waits for the completion and asks the
  // client.
  EXPECT_EQ(std::vector<std::string>({"response 200", "data", "completed ok"}), d->events);
  EXPECT_NE(plain, d->data_);  // the pieces are the ciphertext
  EXPECT_EQ(plain, client->GetResponseData());
}

TEST_F(WSClientTest, RawReplyThatDoesNotDecipherIsWrongData) {
  ServeMessage("rawgarbage", "", std::string(40, 'g'));
  service()->AddHandler("", "rawgarbage", [](const fake::FakeRequest&) {
    return fake::FakeResponse::Bytes(200, "application/octet-stream", std::string(40, 'g'));
  });
  scoped_refptr<TransferEncryptor> key = MakeKey();
  scoped_refptr<WSClient> client =
      MakeClient("GET", service()->http_root() + "rawgarbage", key.get());
  client->SetKeepRawData(true);
  client->SetDecryptRawData(true);
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  // The pieces were passed on before the whole was found unreadable, so wrong follows data. The
  // kept bytes are not handed out undeciphered either: GetResponseData is empty.
  EXPECT_EQ(std::vector<std::string>({"response 200", "data", "wrong", "completed ok"}), d->events);
  EXPECT_TRUE(client->GetResponseData().empty());
}

TEST_F(WSClientTest, ImagePackages) {
  // An expected line that ends in a space is a prefix, and a raw_bytes of 0 skips the check of the
  // bytes. A message sector gives a sector and a message line, a raw one gives sector, data and
  // rawdone.
  struct {
    const char* query;
    std::vector<std::string> events;
    size_t raw_bytes;
  } cases[] = {
      {"sectors=msg,raw&raw=40000",
       {"response 200", "sector keys application/vnd.google.protobuf ",
        "message keys Protobuf.PhotoEncryptKeyList", "sector photo1 image/jpeg 40000", "data",
        "rawdone photo1", "completed ok"},
       40000},
      // Bytes after the last sector are dropped.
      {"sectors=raw&raw=100&surplus=10",
       {"response 200", "sector photo0 image/jpeg 100", "data", "rawdone photo0", "completed ok"},
       100},
      {"sectors=none", {"response 200", "completed ok"}, 0},
      {"sectors=none&surplus=7", {"response 200", "completed ok"}, 0},
      // Without a usable header length the body is raw.
      {"sectors=raw&raw=100&header_length=omit", {"response 200", "data", "completed ok"}, 0},
      // A bad header: wrong data, then a failed completion, nothing more.
      {"sectors=raw&bad_header=1", {"response 200", "wrong", "completed failed"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    scoped_refptr<WSClient> client =
        MakeClient("GET", service()->http_root() + "package?" + c.query);
    scoped_refptr<RecordingDelegate> d = Run(client.get());
    std::vector<std::string> expected = c.events;
    // The message sector's length depends on the message; compare its prefix.
    for (size_t i = 0; i < expected.size() && i < d->events.size(); ++i) {
      // The loop is bounded by both sizes, so lists of different length are left to the comparison
      // below. A prefix line is checked here and then replaced by the actual line, so that the
      // full comparison can't fail on the number.
      if (expected[i].back() == ' ') {
        EXPECT_EQ(0u, d->events[i].find(expected[i])) << d->events[i];
        expected[i] = d->events[i];
      }
    }
    EXPECT_EQ(expected, d->events);
    if (c.raw_bytes) {
      EXPECT_EQ(c.raw_bytes, d->data_.size());
      EXPECT_EQ(fake::LargeBody(c.raw_bytes), d->data_);
    }
  }
}

TEST_F(WSClientTest, PackageWithEmptySectorsAndEncipheredMessage) {
  scoped_refptr<TransferEncryptor> key = MakeKey();
  service()->AddHandler("", "pkg-empty", [](const fake::FakeRequest&) {
    Protobuf::IdList list;
    list.add_id(std::string(16, 'k'));
    // A sector with no bytes still gives its sector and rawdone lines, with no data between them.
    // The last one is empty too, where no further bytes follow that could prompt its end.
    std::vector<fake::PackageSectorSpec> sectors(4);
    sectors[0].name = "ids";
    sectors[0].content_type = kProtobuf;
    sectors[0].class_name = "Protobuf.IdList";
    sectors[0].data = Protobuf::SerializeMessageAsString(list);
    sectors[1].name = "empty-mid";
    sectors[1].content_type = "image/jpeg";
    sectors[2].name = "bytes";
    sectors[2].content_type = "image/jpeg";
    sectors[2].data = "abc";
    sectors[3].name = "empty-end";
    sectors[3].content_type = "image/jpeg";
    // Given the key, the service enciphers the ids message; the raw bytes abc reach the delegate
    // as they are.
    return fake::PackageResponse(*service(), sectors, kKey);
  });
  scoped_refptr<WSClient> client =
      MakeClient("GET", service()->http_root() + "pkg-empty", key.get());
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  // Guards the reads of events[1] below. That line holds a length not known here, so it is copied
  // into expected and its prefix is checked on its own.
  ASSERT_GE(d->events.size(), 2u);
  std::vector<std::string> expected = {"response 200",
                                       d->events[1],
                                       "message ids Protobuf.IdList",
                                       "sector empty-mid image/jpeg 0",
                                       "rawdone empty-mid",
                                       "sector bytes image/jpeg 3",
                                       "data",
                                       "rawdone bytes",
                                       "sector empty-end image/jpeg 0",
                                       "rawdone empty-end",
                                       "completed ok"};
  EXPECT_EQ(expected, d->events);
  EXPECT_EQ(0u, d->events[1].find("sector ids application/vnd.google.protobuf "));
  EXPECT_EQ("abc", d->data_);
}

TEST_F(WSClientTest, TruncatedPackageIsWrongData) {
  service()->AddHandler("", "pkg-short", [](const fake::FakeRequest&) {
    std::vector<fake::PackageSectorSpec> sectors(1);
    sectors[0].name = "cut";
    sectors[0].content_type = "image/jpeg";
    sectors[0].data = std::string(1000, 'c');
    fake::FakeResponse r = fake::PackageResponse(*service(), sectors, std::string());
    // The package header still promises 1000 bytes but 990 follow, so wrong comes where rawdone
    // would have been. The transfer as such ended normally, hence completed ok.
    r.body.resize(r.body.size() - 10);  // the body ends inside the sector
    return r;
  });
  scoped_refptr<WSClient> client = MakeClient("GET", service()->http_root() + "pkg-short");
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  EXPECT_EQ(std::vector<std::string>(
                {"response 200", "sector cut image/jpeg 1000", "data", "wrong", "completed ok"}),
            d->events);
}

TEST_F(WSClientTest, RedirectRules) {
  const std::string http = service()->http_root();
  const std::string https = service()->https_root();
  // The same service under another host name, which is enough to make it another origin.
  const std::string other = service()->root_on("localhost", false);
  struct {
    const char* name;
    std::string method;
    std::string from;
    std::string to;
    int code;
    bool with_body;
    bool followed;
  } cases[] = {
      {"GET to another origin", "GET", http, other + "echo", 302, false, true},
      {"GET http to https", "GET", http, https + "echo", 302, false, true},
      {"https to http", "GET", https, http + "echo", 302, false, false},
      {"non-http target", "GET", http, "ftp://127.0.0.1/x", 302, false, false},
      {"PUT with body, same origin", "PUT", http, http + "echo", 307, true, true},
      {"PUT with body, other origin", "PUT", http, other + "echo", 307, true, false},
      {"PUT without body, other origin", "PUT", http, other + "echo", 307, false, false},
  };
  // A GET may go to another origin and from http up to https, but not from https down to http. A
  // PUT is sent on within its own origin and refused across origins, with a body or without. Those
  // cases use 307, which keeps the method and the body.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service()->ClearRequests();
    std::string to = fake::PercentDecode(c.to);
    std::string escaped;
    // Escapes the characters that would split the to parameter, so :// becomes %3A%2F%2F. buf has
    // room for the percent sign, two digits and the closing null.
    for (char ch : c.to) {
      if (ch == '?' || ch == '&' || ch == '=' || ch == ':' || ch == '/') {
        char buf[4];
        snprintf(buf, sizeof(buf), "%%%02X", static_cast<unsigned char>(ch));
        escaped += buf;
      } else {
        escaped += ch;
      }
    }
    scoped_refptr<WSClient> client =
        MakeClient(c.method, c.from + "redirect?code=" + std::to_string(c.code) + "&to=" + escaped);
    if (c.with_body) client->SetUploadData("body");
    scoped_refptr<RecordingDelegate> d = Run(client.get());
    if (c.followed) {
      // The echo answers with the body that followed the redirect.
      std::vector<std::string> expected = {"response 200", "data", "completed ok"};
      // An empty echo brings no data call, so the line at index 1 goes.
      if (!c.with_body) expected.erase(expected.begin() + 1);
      EXPECT_EQ(expected, d->events);
      EXPECT_EQ(c.with_body ? "body" : "", d->data_);
      // The redirect and its target make two requests; a refused redirect stops at one.
      EXPECT_EQ(2u, service()->requests().size());
    } else {
      // Refused by the client (cancelled) or, for a foreign scheme, by the stack.
      EXPECT_EQ(std::vector<std::string>({"completed failed"}), d->events);
      EXPECT_FALSE(d->status.is_success());
      EXPECT_EQ(1u, service()->requests().size());
    }
  }
}

TEST_F(WSClientTest, CancelStopsEvents) {
  scoped_refptr<WSClient> client = MakeClient("GET", service()->http_root() + "hang?bytes=10");
  scoped_refptr<RecordingDelegate> d(new RecordingDelegate);
  d->client = client.get();
  // Run isn't used here because this has to be set before Start.
  d->cancel_on_response = true;
  ASSERT_TRUE(client->Start(d.get()));
  loop_.PostDelayedTask(FROM_HERE, MessageLoop::QuitClosure(), 30000);
  loop_.Run();
  FlushIOThread();
  loop_.RunAllPending();
  // The request was cut off with its body unfinished, yet neither data nor a completion is heard
  // after the cancel.
  EXPECT_EQ(std::vector<std::string>({"response 200"}), d->events);
  // The connection was closed: the service sees no hanging request left.
  EXPECT_TRUE(service()->WaitForHangingCount(0));
}

TEST_F(WSClientTest, CancelBeforeStartOnlyRecords) {
  scoped_refptr<WSClient> client = MakeClient("GET", service()->http_root() + "echo");
  client->Cancel();
  client = nullptr;  // no check fires: a cancelled, never started client
}

TEST_F(WSClientTest, InvalidUrlFailsCleanly) {
  ResourceLoaderBridge::RequestInfo info;
  info.method = "GET";  // url left empty
  scoped_refptr<WSClient> client(new WSClient(info, nullptr));
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  EXPECT_EQ(std::vector<std::string>({"completed failed"}), d->events);
  EXPECT_EQ(net::ERR_INVALID_URL, d->status.os_error());
}

TEST_F(WSClientTest, CertificateErrorReachesTheDelegateThenFails) {
  scoped_refptr<WSClient> client =
      MakeClient("GET", service()->cert_error_root(fake::CertError::kSelfSigned) + "echo");
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  // The failure follows without an answer from the delegate, there is no response line, and the
  // same error number comes in both calls.
  EXPECT_EQ(
      std::vector<std::string>(
          {"certificate " + std::to_string(net::ERR_CERT_AUTHORITY_INVALID), "completed failed"}),
      d->events);
  EXPECT_EQ(net::ERR_CERT_AUTHORITY_INVALID, d->status.os_error());
}

TEST_F(WSClientTest, UploadProgressReachesTheOwnerLoop) {
  scoped_refptr<WSClient> client = MakeClient("POST", service()->http_root() + "upload", nullptr,
                                              std::string(), net::LOAD_ENABLE_UPLOAD_PROGRESS);
  client->SetUploadData(std::string(1 << 20, 'z'));
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  // Both are 1048576: the final report has to reach the full size, and the loop must have
  // delivered it before the run ended.
  EXPECT_EQ(static_cast<uint64>(1 << 20), d->progress_size);
  EXPECT_EQ(static_cast<uint64>(1 << 20), d->last_progress);
}

}  // namespace

namespace {

TEST_F(WSClientTest, UploadPackageBody) {
  Protobuf::PackageSector sector;
  sector.set_name("blob");
  sector.set_content_type("image/jpeg");
  scoped_refptr<ImagePackageSource> package(new ImagePackageSource);
  // The sector is given without a length; the package fills it in, as the header checked below
  // says 3.
  ASSERT_TRUE(package->AppendBytes(sector, "xyz"));
  scoped_refptr<WSClient> client = MakeClient("POST", service()->http_root() + "echo");
  client->SetUploadPackage(package.get());
  scoped_refptr<RecordingDelegate> d = Run(client.get());
  EXPECT_EQ(std::vector<std::string>({"response 200", "data", "completed ok"}), d->events);
  fake::FakeRequest r = service()->LastRequest();
  // The length travels as an HTTP header because the body is the serialized package header
  // followed directly by the sector bytes, and this number is what splits the two.
  int header_length = std::stoi(r.Header("Package-header-length"));
  ASSERT_EQ(static_cast<size_t>(header_length) + 3, r.body.size());
  Protobuf::PackageHeader header;
  ASSERT_TRUE(header.ParseFromString(r.body.substr(0, header_length)));
  EXPECT_EQ("1", header.package_id());
  ASSERT_EQ(1, header.sector_list_size());
  EXPECT_EQ(3, header.sector_list(0).length());
  EXPECT_EQ("xyz", r.body.substr(header_length));
}

}  // namespace
