// Tests of the loopback fake service itself, through libcurl's easy API.

#include "tests/fake_service/fake_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#if defined(BRINDLE_FAKE_HAVE_PROTO)
#include "core/proto/Protobuf.pb.h"
#include "tests/fake_service/handler_util.h"
#include "tests/fake_service/message_handlers.h"
#include "tests/fake_service/sync_handlers.h"
#include "tests/fake_service/upload_handlers.h"
#endif

namespace fake {
namespace {

// Drives a real FakeService over loopback and compares what the client received with what the
// service logged or stored. For the fixture tests SetUp starts a fresh service; Client::Fetch
// makes one libcurl request, whose callbacks fill a Reply, and the test then reads the request log
// or handler state. RawExchange bypasses libcurl to send bytes it would not produce. Tests that
// wait on a held or hanging request put the client in its own thread, wait for the service to
// report it, and join before reading the reply. Tests that need the protobuf messages are compiled
// only with BRINDLE_FAKE_HAVE_PROTO.
struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  long connects = 0;
};

// libcurl may deliver a body in many pieces, not NUL-terminated, so each is appended by length.
// Returning anything but the full count would abort the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(c));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
  }
  // Skipped lines are reported as consumed too, or libcurl would end the transfer with a write
  // error.
  return size * count;
}

// The body still to be uploaded; offset never passes data.size(). Fetch keeps it on its stack,
// which lasts as long as the transfer does.
struct ChunkedSource {
  std::string data;
  size_t offset = 0;
};

size_t ReadChunked(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<ChunkedSource*>(user);
  // Small pieces, so the body crosses several chunks.
  size_t n =
      std::min({size * count, source->data.size() - source->offset, static_cast<size_t>(1000)});
  // At the end of the data n is 0, and a return of 0 is how libcurl learns that the upload is
  // complete. A 70000-byte body thus takes at least 70 calls with data and one without.
  std::memcpy(buffer, source->data.data() + source->offset, n);
  source->offset += n;
  return n;
}

// One easy handle, reused for each Fetch so that its open connections carry over. A handle must
// not be used by two threads at once, so tests with threads build a Client in each thread.
class Client {
 public:
  explicit Client(const std::string& ca_bundle) : ca_bundle_(ca_bundle) {
    curl_ = curl_easy_init();
  }
  ~Client() { curl_easy_cleanup(curl_); }

  // Performs one blocking request. HEAD, chunked upload, a body of known length and other bodiless
  // methods each need different options; a plain GET needs none. A transport failure shows in
  // reply.code, with status left at 0 when no response head arrived.
  Reply Fetch(const std::string& method, const std::string& url,
              const std::string& body = std::string(), std::vector<std::string> headers = {},
              bool chunked = false) {
    Reply reply;
    // Clears the options of the previous request but keeps live connections, which the keep-alive
    // checks depend on. Everything else therefore has to be set again below.
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, ca_bundle_.c_str());
    // Keeps libcurl from using signals for timeouts, since some tests fetch from several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply.headers);
    ChunkedSource source{body, 0};
    if (method == "HEAD") {
      // Setting only the method name to HEAD would leave libcurl waiting for a body that never
      // comes.
      curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    } else if (chunked) {
      // Upload mode would send PUT by itself, so the method is named explicitly below. No size is
      // set; the added header makes libcurl send chunks until ReadChunked returns 0.
      curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl_, CURLOPT_READFUNCTION, ReadChunked);
      curl_easy_setopt(curl_, CURLOPT_READDATA, &source);
      curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
      headers.push_back("Transfer-Encoding: chunked");
    } else if (!body.empty() || method == "PUT" || method == "POST") {
      // libcurl does not copy these bytes; body outlives the transfer because perform returns
      // before Fetch does. The explicit size lets the body contain NUL bytes, and an empty PUT or
      // POST comes this way too, announcing a length of 0.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
      curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (!cookie_.empty()) curl_easy_setopt(curl_, CURLOPT_COOKIE, cookie_.c_str());
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    // The list is not copied either, so it is freed only after perform. With no extra headers it
    // is null, which leaves libcurl's default headers.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    reply.code = curl_easy_perform(curl_);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    // Counts the new connections this transfer had to open, so 0 means that an existing one was
    // reused.
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &reply.connects);
    curl_slist_free_all(list);
    return reply;
  }

  // Takes the bare "name=value" pair and sends it with every later Fetch; an empty string sends no
  // cookie.
  void set_cookie(const std::string& cookie) { cookie_ = cookie; }

 private:
  std::string ca_bundle_;
  std::string cookie_;
  CURL* curl_;
};

// Each test gets its own service, and so an empty log and no handlers left over from another test.
// The service's destructor stops it if the test did not.
class FakeServiceTest : public ::testing::Test {
 protected:
  // Global set-up is done once, before any test starts a thread that uses libcurl.
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }
  // A fatal failure here makes googletest skip the test body, so no test runs against a service
  // that is not listening.
  void SetUp() override { ASSERT_TRUE(service_.Start()); }

  FakeService service_;
};

TEST_F(FakeServiceTest, ServesHttpAndHttpsOnOnePort) {
  EXPECT_NE(0, service_.port());
  EXPECT_EQ("http://127.0.0.1:" + std::to_string(service_.port()) + "/brindle/",
            service_.http_root());
  EXPECT_EQ("https://127.0.0.1:" + std::to_string(service_.port()) + "/brindle/",
            service_.https_root());
  EXPECT_EQ("127.0.0.1:" + std::to_string(service_.port()) + "/brindle/", service_.server_path());

  Client client(service_.ca_bundle_path());
  for (const std::string& root :
       {service_.http_root(), service_.https_root(), service_.root_on("localhost", true)}) {
    SCOPED_TRACE(root);
    Reply reply = client.Fetch("POST", root + "echo?x=1", "hello", {"Content-Type: text/x-test"});
    ASSERT_EQ(CURLE_OK, reply.code) << curl_easy_strerror(reply.code);
    EXPECT_EQ(200, reply.status);
    EXPECT_EQ("hello", reply.body);
    EXPECT_EQ("POST", reply.headers["x-method"]);
    EXPECT_EQ("text/x-test", reply.headers["content-type"]);
    FakeRequest logged = service_.LastRequest();
    EXPECT_EQ("echo", logged.path);
    EXPECT_EQ("1", logged.Query("x"));
    // The rfind call with position 0 is a prefix test: the log must say TLS exactly for the https
    // roots.
    EXPECT_EQ(root.rfind("https", 0) == 0, logged.tls);
    EXPECT_EQ("hello", logged.body);
    EXPECT_EQ("text/x-test", logged.Header("content-type"));
  }
  EXPECT_EQ(3u, service_.RequestsFor("echo").size());
}

TEST_F(FakeServiceTest, KeepsConnectionsAlive) {
  Client client(service_.ca_bundle_path());
  // The https pass must open a connection of its own even though the port is the same, because a
  // plain connection cannot carry a TLS request. That is why first.connects is 1 in both passes.
  for (const std::string& root : {service_.http_root(), service_.https_root()}) {
    Reply first = client.Fetch("GET", root + "echo");
    Reply second = client.Fetch("GET", root + "large?size=100");
    ASSERT_EQ(CURLE_OK, second.code);
    EXPECT_EQ(1, first.connects);
    EXPECT_EQ(0, second.connects) << "the second request reuses the connection";
  }
}

TEST_F(FakeServiceTest, PacesAndClosesWhenAsked) {
  service_.AddHandler("GET", "paced", [](const FakeRequest& request) {
    FakeResponse response = FakeResponse::Bytes(200, "application/octet-stream", LargeBody(5000));
    response.chunk_delay_ms = 1;
    // The 5000 bytes go out as five pieces, so the body has to survive being split and delayed
    // under each kind of framing.
    response.piece_size = 1000;
    response.chunked = request.Query("chunked") == "1";
    response.close = request.Query("close") == "1";
    return response;
  });
  Client client(service_.ca_bundle_path());
  // The closing variant has to stay last: the check after the loop counts on the latest response
  // having ended its connection.
  for (const char* query : {"", "?chunked=1", "?close=1"}) {
    SCOPED_TRACE(query);
    Reply reply = client.Fetch("GET", service_.https_root() + "paced" + query);
    ASSERT_EQ(CURLE_OK, reply.code);
    EXPECT_TRUE(LargeBody(5000) == reply.body);
  }
  // After a response that closed its connection, the next one needs a new one.
  EXPECT_EQ(1, client.Fetch("GET", service_.https_root() + "echo").connects);
}

TEST_F(FakeServiceTest, GenericEndpoints) {
  // One request and its expected answer; a null header means that no header is checked for that
  // row.
  struct Case {
    const char* method;
    std::string path;
    long status;
    std::string body;
    const char* header;
    const char* header_value;
  } cases[] = {
      {"GET", "status/404", 404, "status 404", nullptr, nullptr},
      {"DELETE", "status/503", 503, "status 503", nullptr, nullptr},
      {"GET", "status/401", 401, "status 401", "www-authenticate", "Basic realm=\"fake\""},
      {"GET", "auth", 401, "status 401", "www-authenticate", "Basic realm=\"fake\""},
      {"GET", "large?size=0", 200, "", "content-length", "0"},
      {"GET", "large?size=16384", 200, LargeBody(16384), "content-length", "16384"},
      {"GET", "large?size=600000", 200, LargeBody(600000), "content-length", "600000"},
      {"GET", "large?size=40000&chunked=1", 200, LargeBody(40000), "transfer-encoding", "chunked"},
      {"PUT", "upload", 200, "5", nullptr, nullptr},
      {"GET", "slow?ms=1", 200, "slow", nullptr, nullptr},
      {"GET", "setcookie?c=a%3Db%3B%20Path%3D%2F", 200, "cookie", "set-cookie", "a=b; Path=/"},
      {"GET", "nothing/here", 404, "no handler", nullptr, nullptr},
      {"GET", "/outside/root", 404, "no handler", nullptr, nullptr},
  };
  Client client(service_.ca_bundle_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A path with a leading slash is put straight after the port and so leaves the service root;
    // the others are appended to the root.
    std::string url = c.path[0] == '/'
                          ? "http://127.0.0.1:" + std::to_string(service_.port()) + c.path
                          : service_.http_root() + c.path;
    // The PUT row is the only one with a body, five bytes long, which is why its expected answer
    // is "5".
    Reply reply = client.Fetch(c.method, url, std::string(c.method) == "PUT" ? "12345" : "");
    ASSERT_EQ(CURLE_OK, reply.code) << curl_easy_strerror(reply.code);
    EXPECT_EQ(c.status, reply.status);
    EXPECT_EQ(c.body.size(), reply.body.size());
    // The sizes are compared first and the content only as true or false, so a mismatch does not
    // print up to 600000 bytes.
    EXPECT_TRUE(c.body == reply.body);
    if (c.header) {
      EXPECT_EQ(c.header_value, reply.headers[c.header]);
    }
  }
  // The upload endpoint counted the body and kept none of it.
  FakeRequest upload = service_.RequestsFor("upload").at(0);
  EXPECT_EQ(5u, upload.body_size);
  EXPECT_TRUE(upload.body.empty());
}

// Fetch does not turn on redirect following, so the 3xx reply itself is what gets checked. A bare
// path is completed with the root the request came in on, https included, a full URL is passed on
// unchanged, and without a code the answer is 302.
TEST_F(FakeServiceTest, RedirectsToPathsAndUrls) {
  Client client(service_.ca_bundle_path());
  Reply relative = client.Fetch("GET", service_.https_root() + "redirect?to=echo&code=307");
  EXPECT_EQ(307, relative.status);
  EXPECT_EQ(service_.https_root() + "echo", relative.headers["location"]);

  std::string target = service_.root_on("localhost", false) + "echo";
  Reply absolute = client.Fetch("GET", service_.http_root() + "redirect?to=" + target);
  EXPECT_EQ(302, absolute.status);
  EXPECT_EQ(target, absolute.headers["location"]);
}

TEST_F(FakeServiceTest, ReadsChunkedAndLargeRequestBodies) {
  Client client(service_.ca_bundle_path());
  // Sent in pieces of at most 1000 bytes, so the service has to join many chunks. The echoed copy
  // proves the content, body_size the count.
  std::string body = LargeBody(70000);
  Reply chunked = client.Fetch("PUT", service_.https_root() + "echo", body, {}, /*chunked=*/true);
  ASSERT_EQ(CURLE_OK, chunked.code);
  EXPECT_TRUE(body == chunked.body);
  EXPECT_TRUE(service_.LastRequest().chunked_body);
  EXPECT_EQ(body.size(), service_.LastRequest().body_size);

  // Above a megabyte curl asks "Expect: 100-continue" first.
  std::string big = LargeBody(3 * 1024 * 1024 + 7);
  Reply upload = client.Fetch("POST", service_.http_root() + "upload", big);
  ASSERT_EQ(CURLE_OK, upload.code);
  EXPECT_EQ(std::to_string(big.size()), upload.body);
}

// A sink that asks for the digest gets the SHA-256 of every body byte,
// whether it keeps the body or not and however it came.
TEST_F(FakeServiceTest, DigestsBodiesForSinksThatAskForIt) {
  HandlerOptions keep;
  keep.digest_body = true;
  // Copied after digest_body was set, so both sinks digest and differ only in whether the body is
  // kept.
  HandlerOptions drop = keep;
  drop.discard_body = true;
  auto count = [](const FakeRequest& request) {
    return FakeResponse::Text(200, std::to_string(request.body_size));
  };
  service_.AddHandler("PUT", "sink/keep", count, keep);
  service_.AddHandler("PUT", "sink/drop", count, drop);
  // Computes the expected digest independently of the service, as 32 raw bytes rather than hex.
  auto sha256 = [](const std::string& bytes) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), value, &size, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(value), size);
  };
  // The sizes cover the edges: an empty body still has a digest, 70000 and 200001 bytes arrive
  // chunked (the latter leaving one odd byte after 200 full pieces), and 3 MiB + 7 is a large body
  // with a declared length.
  struct Case {
    const char* path;
    size_t size;
    bool chunked;
  } cases[] = {
      {"sink/keep", 0, false},     {"sink/keep", 70000, true},
      {"sink/drop", 1, false},     {"sink/drop", 3 * 1024 * 1024 + 7, false},
      {"sink/drop", 200001, true},
  };
  Client client(service_.ca_bundle_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.size));
    const std::string body = LargeBody(c.size);
    Reply reply = client.Fetch("PUT", service_.https_root() + c.path, body, {}, c.chunked);
    ASSERT_EQ(CURLE_OK, reply.code);
    EXPECT_EQ(std::to_string(c.size), reply.body);
    const FakeRequest logged = service_.LastRequest();
    EXPECT_TRUE(logged.body_sha256 == sha256(body));
    // The kept body has its full length in the log and the discarded one is empty, while the
    // digest above is right in both cases.
    EXPECT_EQ(std::string(c.path) == "sink/keep" ? c.size : 0u, logged.body.size());
  }
  // Without the option no digest is made.
  client.Fetch("PUT", service_.http_root() + "upload", "abc");
  EXPECT_TRUE(service_.LastRequest().body_sha256.empty());
}

// Sends |bytes| on a plain connection and returns all that comes back until
// the service closes the connection.
std::string RawExchange(int port, const std::string& bytes) {
  // The read loop ends only when the service closes the connection, so callers must send something
  // that makes it close: a malformed request or "Connection: close". MSG_NOSIGNAL turns a write to
  // an already closed connection into an error instead of SIGPIPE.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    // This text cannot equal an expected status line, so the caller's comparison fails visibly.
    return "connect failed";
  }
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  long n;
  while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) reply.append(buffer, n);
  ::close(fd);
  return reply;
}

TEST_F(FakeServiceTest, AnswersMalformedRequestsAndCloses) {
  // Each header is valid by itself; it is the 300 together that draw status 431.
  std::string many_headers = "GET /brindle/echo HTTP/1.1\r\n";
  for (int i = 0; i < 300; ++i) many_headers += "X-" + std::to_string(i) + ": 1\r\n";
  many_headers += "\r\n";
  // The first rows break the request line or a header line, the next two the body framing: a
  // negative length, and a chunk size "zz" that is not hexadecimal.
  struct Case {
    std::string request;
    std::string status_line;
  } cases[] = {
      {"NONSENSE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET /brindle/echo SPDY/3\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET /brindle/echo HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"PUT /brindle/echo HTTP/1.1\r\nContent-Length: -3\r\n\r\nabc", "HTTP/1.1 400 Bad Request"},
      {"PUT /brindle/echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       "HTTP/1.1 400 Bad Request"},
      {many_headers, "HTTP/1.1 431 Request Header Fields Too Large"},
      // Two pipelined requests, the second closing the connection.
      {"GET /brindle/status/204 HTTP/1.1\r\n\r\n"
       "PUT /brindle/echo HTTP/1.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\nhi",
       "HTTP/1.1 204 No Content"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 40));
    std::string reply = RawExchange(service_.port(), c.request);
    // Only the first status line is compared, so for the pipelined row this checks the 204 and not
    // the reply after it.
    EXPECT_EQ(c.status_line, reply.substr(0, reply.find("\r\n")));
  }
  // The same pair again, now for the second answer: "hi" at the very end shows that the PUT was
  // read from the bytes following the first request and was answered after it.
  std::string pipelined =
      RawExchange(service_.port(),
                  "GET /brindle/status/204 HTTP/1.1\r\n\r\n"
                  "PUT /brindle/echo HTTP/1.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\nhi");
  EXPECT_NE(std::string::npos, pipelined.find("HTTP/1.1 200 OK"));
  EXPECT_EQ("hi", pipelined.substr(pipelined.size() - 2));
}

TEST_F(FakeServiceTest, HandlersOverrideAndMatchTheLongestPath) {
  // Three overlapping registrations: for "album" the GET handler beats the one for any method, and
  // "album/photos" beats both because its path is longer.
  service_.AddHandler("", "album",
                      [](const FakeRequest&) { return FakeResponse::Text(200, "any album"); });
  service_.AddHandler("GET", "album",
                      [](const FakeRequest&) { return FakeResponse::Text(200, "get album"); });
  service_.AddHandler("", "album/photos", [](const FakeRequest& request) {
    return FakeResponse::Text(200, "photos " + request.path);
  });
  service_.AddHandler("", "echo",
                      [](const FakeRequest&) { return FakeResponse::Text(200, "overridden"); });
  // "album/0102" continues the path after a slash and so matches "album"; "albums" merely shares
  // its first letters and finds no handler.
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  } cases[] = {
      {"GET", "album", "get album"},
      {"POST", "album", "any album"},
      {"DELETE", "album/0102", "any album"},
      {"GET", "album/photos/AB?path=x", "photos album/photos/AB"},
      {"GET", "albums", "no handler"},
      {"GET", "echo", "overridden"},
  };
  Client client(service_.ca_bundle_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.body, client.Fetch(c.method, service_.http_root() + c.path).body);
  }
  // Removes only the entry registered for GET; the one for any method stays and answers GET again.
  service_.RemoveHandler("GET", "album");
  EXPECT_EQ("any album", client.Fetch("GET", service_.http_root() + "album").body);
}

// Calls FillTarget directly, with no request sent. The query is split before it is decoded, so the
// %26 in contactName becomes an "&" inside the value instead of starting a new key; "+" stays a
// plus sign, and the malformed "%zz" is left alone.
TEST_F(FakeServiceTest, DecodesQueries) {
  FakeRequest request;
  service_.FillTarget(
      "/brindle/users/default/contacts?ownerId=7&contactName=a%26b%20c+d&"
      "empty=&flag&bad=%zz",
      &request);
  EXPECT_EQ("users/default/contacts", request.path);
  EXPECT_EQ("/brindle/users/default/contacts", request.full_path);
  EXPECT_EQ("7", request.Query("ownerId"));
  EXPECT_EQ("a&b c+d", request.Query("contactName"));
  // Query returns "" both for an empty value and for a missing key, so presence has to be checked
  // in the map itself.
  EXPECT_EQ(1u, request.query.count("empty"));
  EXPECT_EQ(1u, request.query.count("flag"));
  EXPECT_EQ("%zz", request.Query("bad"));
  EXPECT_EQ("", request.Query("missing"));
}

TEST_F(FakeServiceTest, BadCertificatesFailVerification) {
  Client client(service_.ca_bundle_path());
  for (CertError kind : {CertError::kSelfSigned, CertError::kWrongHost, CertError::kExpired}) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_NE(service_.port(), service_.cert_error_port(kind));
    Reply reply = client.Fetch("GET", service_.cert_error_root(kind) + "echo");
    EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, reply.code) << curl_easy_strerror(reply.code);
    // The handshake fails before any HTTP is exchanged, so there is no status at all.
    EXPECT_EQ(0, reply.status);
    // The same listener answers plain HTTP: only the certificate is wrong.
    Reply plain =
        client.Fetch("GET", "http://127.0.0.1:" + std::to_string(service_.cert_error_port(kind)) +
                                "/brindle/echo");
    EXPECT_EQ(CURLE_OK, plain.code);
  }
}

// The slow request would take ten minutes and the hanging one would never finish, so both threads
// can be joined soon only because Stop ends them.
TEST_F(FakeServiceTest, StopEndsHangingAndSlowRequests) {
  Reply hang_reply;
  Reply slow_reply;
  std::string ca = service_.ca_bundle_path();
  std::string hang_url = service_.https_root() + "hang?bytes=10";
  std::string slow_url = service_.http_root() + "slow?ms=600000";
  std::thread hang([&] { hang_reply = Client(ca).Fetch("GET", hang_url); });
  std::thread slow([&] { slow_reply = Client(ca).Fetch("GET", slow_url); });
  // Both waits are needed before Stop. The first shows that the two requests arrived, the second
  // that the hanging response has sent its head and first 10 bytes; stopping earlier could lose
  // the status and body checked below.
  ASSERT_TRUE(service_.WaitForRequestCount(2));
  ASSERT_TRUE(service_.WaitForHangingCount(1));
  service_.Stop();
  hang.join();
  slow.join();
  // The head announced a longer body than was sent, so libcurl reports an error although status
  // 200 and 10 bytes did arrive.
  EXPECT_NE(CURLE_OK, hang_reply.code);
  EXPECT_EQ(200, hang_reply.status);
  EXPECT_EQ(LargeBody(10), hang_reply.body);
  EXPECT_NE(CURLE_OK, slow_reply.code);
  EXPECT_FALSE(service_.running());
  service_.Stop();  // twice is fine
}

TEST_F(FakeServiceTest, CipherMatchesTheTransferEncryption) {
  const std::string key = "0123456789abcdef";
  std::string cipher, plain;
  ASSERT_TRUE(service_.Encrypt(key, "", &cipher));
  // PKCS#7 always adds between 1 and 16 bytes: an empty text becomes one block, and 16 bytes,
  // already a full block, become 32.
  EXPECT_EQ(16u, cipher.size());
  ASSERT_TRUE(service_.Encrypt(key, std::string(16, 'x'), &cipher));
  EXPECT_EQ(32u, cipher.size());
  ASSERT_TRUE(service_.Decrypt(key, cipher, &plain));
  EXPECT_EQ(std::string(16, 'x'), plain);
  // Cipher text is never empty and its length is a multiple of 16, so 0 and 15 bytes are both
  // refused.
  EXPECT_FALSE(service_.Decrypt(key, "", &plain));
  EXPECT_FALSE(service_.Decrypt(key, std::string(15, 'a'), &plain));
  EXPECT_FALSE(service_.Decrypt("0123456789abcdeX", cipher, &plain));
  EXPECT_FALSE(service_.Encrypt("short", "x", &cipher));
  EXPECT_EQ(16u, service_.transfer_iv().size());
  // The IV is 16 decimal digit characters, not arbitrary bytes.
  for (char c : service_.transfer_iv()) EXPECT_TRUE(c >= '0' && c <= '9');
}

#if defined(BRINDLE_FAKE_HAVE_PROTO)

TEST_F(FakeServiceTest, LogInHandsOutAKeyAndASession) {
  FakeAccount account;
  account.login_id = "user@example.com";
  account.password = "secret1";
  account.user_id = 42;
  account.nick_name = "Ming";
  service_.AddAccount(account);
  // Copied from the first account, so password and user id are the same; the name and the locked
  // flag alone account for the "122".
  FakeAccount locked = account;
  locked.login_id = "locked@example.com";
  locked.locked = true;
  service_.AddAccount(locked);
  service_.RefuseVersion("0.1");

  // Builds the request message with just the three fields the log-in is given. The partial form
  // serializes without insisting that required fields are set.
  auto login_body = [](const std::string& login, const std::string& password) {
    Protobuf::Account asked;
    asked.set_login_id(login);
    asked.set_account_type("mail");
    asked.set_password(password);
    std::string body;
    asked.SerializePartialToString(&body);
    return body;
  };
  Client client(service_.ca_bundle_path());
  const std::vector<std::string> content = {"Content-Type: application/vnd.google.protobuf"};

  // Each row departs from the working log-in in one respect. An unknown name and a wrong password
  // get the same "120"; these refusals come with status 200 and a code as text, whereas plain HTTP
  // is turned away with 403.
  struct Case {
    std::string root;
    std::string version;
    std::string login;
    std::string password;
    long status;
    std::string body;
  } failures[] = {
      {service_.https_root(), "1.0", "user@example.com", "wrong", 200, "120"},
      {service_.https_root(), "1.0", "nobody", "secret1", 200, "120"},
      {service_.https_root(), "1.0", "locked@example.com", "secret1", 200, "122"},
      {service_.https_root(), "0.1", "user@example.com", "secret1", 200, "125"},
      {service_.http_root(), "1.0", "user@example.com", "secret1", 403, "https required"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.login + " " + c.root);
    Reply reply = client.Fetch("PUT", c.root + "login?version=" + c.version,
                               login_body(c.login, c.password), content);
    EXPECT_EQ(c.status, reply.status);
    EXPECT_EQ(c.body, reply.body);
  }
  // A request without a cookie falls back to the current user, so -1 shows that none of the failed
  // attempts signed anyone in.
  EXPECT_EQ(-1, service_.UserOf(FakeRequest()));

  Reply reply = client.Fetch("PUT", service_.https_root() + "login?version=1.0",
                             login_body("user@example.com", "secret1"), content);
  ASSERT_EQ(200, reply.status);
  EXPECT_EQ("application/vnd.google.protobuf", reply.headers["content-type"]);
  EXPECT_EQ("Protobuf.Account", reply.headers["protobuf-type"]);
  Protobuf::Account answer;
  ASSERT_TRUE(answer.ParseFromString(reply.body));
  EXPECT_EQ(42, answer.user_id());
  EXPECT_EQ("Ming", answer.nick_name());
  // The account's login_code is 0, and then the field is left out rather than sent as 0.
  EXPECT_FALSE(answer.has_login_code());
  std::string key;
  // The reply carries the key as Base64 text; decoded, it must be the same 16 raw bytes the
  // service holds for the user.
  ASSERT_TRUE(Base64Decode(answer.encrypt_key(), &key));
  EXPECT_EQ(16u, key.size());
  EXPECT_EQ(key, service_.UserKey(42));

  // The task list comes enciphered under that key, for the session's user.
  service_.SetUserTasks(42, "[{\"status\":true,\"taskName\":\"a\"}]");
  std::string cookie = reply.headers["set-cookie"];
  // Only the part before the first semicolon goes back to the service; the rest of a Set-Cookie
  // value is attributes meant for the client.
  client.set_cookie(cookie.substr(0, cookie.find(';')));
  Reply tasks = client.Fetch("GET", service_.http_root() + "users/default/task");
  ASSERT_EQ(200, tasks.status);
  std::string json;
  ASSERT_TRUE(service_.Decrypt(key, tasks.body, &json));
  EXPECT_EQ("[{\"status\":true,\"taskName\":\"a\"}]", json);
  EXPECT_EQ(42, service_.UserOf(service_.LastRequest()));
}

TEST_F(FakeServiceTest, ServesImagePackages) {
  Client client(service_.ca_bundle_path());
  const std::string key = "0123456789abcdef";
  std::string key_hex;
  for (char c : key) {
    // Two hex digits and the terminating NUL. The cast below keeps a negative char from printing
    // as more than two digits.
    char two[3];
    std::snprintf(two, sizeof(two), "%02x", static_cast<unsigned char>(c));
    key_hex += two;
  }
  Reply reply =
      client.Fetch("GET", service_.http_root() + "package?raw=1000&surplus=10&key=" + key_hex);
  ASSERT_EQ(200, reply.status);
  EXPECT_EQ("image/package", reply.headers["content-type"]);
  // The body is laid out as header, key sector, image sector, then surplus. This length is the
  // only way to tell where the header ends, and the sector lengths inside it locate the rest.
  int header_length = std::stoi(reply.headers["package-header-length"]);
  Protobuf::PackageHeader header;
  ASSERT_TRUE(header.ParseFromString(reply.body.substr(0, header_length)));
  ASSERT_EQ(2, header.sector_list_size());
  EXPECT_EQ("1", header.package_id());
  const Protobuf::PackageSector& keys = header.sector_list(0);
  EXPECT_EQ("Protobuf.PhotoEncryptKeyList", keys.class_name());
  EXPECT_EQ(1000, header.sector_list(1).length());
  // The 10 surplus bytes belong to no sector but still count towards the body.
  EXPECT_EQ(static_cast<size_t>(header_length + keys.length() + 1000 + 10), reply.body.size());
  std::string plain;
  // The key sector is enciphered under the key from the query, while the image sector compared
  // below arrives as plain bytes.
  ASSERT_TRUE(service_.Decrypt(key, reply.body.substr(header_length, keys.length()), &plain));
  Protobuf::PhotoEncryptKeyList list;
  ASSERT_TRUE(list.ParseFromString(plain));
  EXPECT_EQ(1, list.encryptkeys_size());
  EXPECT_TRUE(reply.body.substr(header_length + keys.length(), 1000) == LargeBody(1000));

  // With no sectors and no length header the whole body is the package header, so it can be parsed
  // without cutting.
  Reply empty =
      client.Fetch("GET", service_.http_root() + "package?sectors=none&header_length=omit");
  EXPECT_EQ(0u, empty.headers.count("package-header-length"));
  Protobuf::PackageHeader no_sectors;
  ASSERT_TRUE(no_sectors.ParseFromString(empty.body));
  EXPECT_EQ(0, no_sectors.sector_list_size());
}

TEST(FakeBase64Test, DecodesStrictly) {
  // The refused texts have a length that is not a multiple of four, padding in the middle, a
  // space, or a trailing newline. The last row is the size of a transfer key: 24 characters stand
  // for 18 bytes, less 2 for the padding, which is 16.
  struct Case {
    const char* text;
    bool ok;
    size_t size;
  } cases[] = {
      {"", true, 0},      {"QUJD", true, 3},    {"QUI=", true, 2},
      {"QQ==", true, 1},  {"QQ=", false, 0},    {"Q=Q=", false, 0},
      {"QU I", false, 0}, {"QUJD\n", false, 0}, {"AAAAAAAAAAAAAAAAAAAAAA==", true, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string bytes;
    EXPECT_EQ(c.ok, Base64Decode(c.text, &bytes));
    if (c.ok) {
      EXPECT_EQ(c.size, bytes.size());
      // Encoding the result must give back the same text, which checks the decoded content and not
      // just its size.
      EXPECT_EQ(c.text, Base64Encode(bytes));
    }
  }
}

// Originals are kept, or only counted and digested; either way a part of
// the wrong length is refused and a photo's parts are known complete.
TEST_F(FakeServiceTest, UploadKeepsOrDigestsOriginals) {
  const std::string hex = "00112233445566778899aabbccddeeff";
  std::string id;
  ASSERT_TRUE(HexToBytes(hex, &id));
  const std::string body = LargeBody(1500);
  // The 1500 bytes split into a full part of 1024 and a last part of 476.
  const std::string parts[] = {body.substr(0, 1024), body.substr(1024)};
  for (UploadService::Originals mode :
       {UploadService::Originals::kKept, UploadService::Originals::kDigested}) {
    const bool kept = mode == UploadService::Originals::kKept;
    SCOPED_TRACE(kept ? "kept" : "digested");
    UploadService upload(&service_, nullptr, mode);
    Client client(service_.ca_bundle_path());
    const std::string url = service_.http_root() + "photo/original/" + hex;
    // Part 1 should hold 476 bytes, so the five sent here are refused. The same part is accepted
    // afterwards, which shows that the refusal does not block a correct resend.
    EXPECT_EQ(400, client.Fetch("POST", url, "short", {"original-parts: 1|2|1024|1500"}).status);
    for (int i = 0; i < 2; ++i) {
      const std::string header = "original-parts: " + std::to_string(i) + "|2|1024|1500";
      EXPECT_EQ(200, client.Fetch("POST", url, parts[i], {header}).status);
    }
    FakeUpload state;
    ASSERT_TRUE(upload.Upload(id, &state));
    // In digest mode both parts are still listed, with empty content, so the count tells that the
    // photo is complete in either mode.
    ASSERT_EQ(2u, state.parts.size());
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(kept ? parts[i] : std::string(), state.parts[i]);
      if (kept) {
        EXPECT_EQ(0u, state.part_sha256.count(i));
      } else {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_Digest(parts[i].data(), parts[i].size(), value, &size, EVP_sha256(), nullptr);
        EXPECT_TRUE(state.part_sha256[i] == std::string(reinterpret_cast<char*>(value), size));
      }
    }
  }
}

#endif  // BRINDLE_FAKE_HAVE_PROTO

// Request log without bodies; held upload requests.

TEST_F(FakeServiceTest, LogKeepsBodiesUnlessAskedNotTo) {
  Client client(service_.ca_bundle_path());
  // The larger body crosses the step the listener grows a body by.
  for (size_t size : {size_t{5000}, size_t{16 * 1024 * 1024 + 5}}) {
    // The setting changes what the log stores, not what the handler receives: echo returns the
    // full body both times. body_size keeps the real size, so a dropped body can be told from an
    // empty one.
    for (bool keep : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (keep ? " kept" : " dropped"));
      service_.set_log_bodies(keep);
      const std::string body = LargeBody(size);
      Reply reply = client.Fetch("POST", service_.http_root() + "echo?x=1", body);
      ASSERT_EQ(CURLE_OK, reply.code);
      EXPECT_TRUE(reply.body == body) << "the handler sees the body either way";
      FakeRequest logged = service_.LastRequest();
      EXPECT_EQ("POST", logged.method);
      EXPECT_EQ("echo", logged.path);
      EXPECT_EQ("1", logged.Query("x"));
      EXPECT_EQ(size, logged.body_size);
      EXPECT_EQ(keep ? size : 0u, logged.body.size());
    }
  }
}

#if defined(BRINDLE_FAKE_HAVE_PROTO)

TEST_F(FakeServiceTest, HeldUploadRequestWaitsUntilReleased) {
  UploadService upload(&service_);
  const std::string held_hex = "00112233445566778899aabbccddeeff";
  const std::string other_hex = "ffeeddccbbaa99887766554433221100";
  std::string held_id, other_id;
  ASSERT_TRUE(HexToBytes(held_hex, &held_id));
  ASSERT_TRUE(HexToBytes(other_hex, &other_id));
  // The hold is tied to this photo id, which is what lets the other photo's request through
  // further down.
  upload.HoldNext(UploadRequest::kThumbnail, held_id);

  Reply held_reply;
  // A held request blocks its client, so it needs a thread of its own while the test goes on.
  std::thread held([&] {
    held_reply = Client(service_.ca_bundle_path())
                     .Fetch("POST", service_.http_root() + "photo/thumbnail/" + held_hex, "held");
  });
  // Without this wait the next check could pass merely because the request had not arrived yet.
  ASSERT_TRUE(upload.WaitForHeld(1));
  FakeUpload state;
  EXPECT_FALSE(upload.Upload(held_id, &state)) << "handled before the release";

  // Another photo's request is not held.
  Reply other = Client(service_.ca_bundle_path())
                    .Fetch("POST", service_.http_root() + "photo/thumbnail/" + other_hex, "other");
  // Answered while the first request is still waiting, so a held request does not stall the
  // service for other clients.
  EXPECT_EQ(200, other.status);
  ASSERT_TRUE(upload.Upload(other_id, &state));
  EXPECT_EQ("other", state.thumbnail);

  upload.ReleaseHeld();
  // The thread writes held_reply, so it must be joined before the reply is read.
  held.join();
  EXPECT_EQ(200, held_reply.status);
  ASSERT_TRUE(upload.Upload(held_id, &state));
  EXPECT_EQ("held", state.thumbnail);
  // Holding delays the request but does not run it twice.
  EXPECT_EQ(1, state.thumbnail_sends);

  // A request held when the service stops is let go.
  upload.HoldNext(UploadRequest::kThumbnail);
  std::thread stopped([&] {
    Client(service_.ca_bundle_path())
        .Fetch("POST", service_.http_root() + "photo/thumbnail/" + held_hex, "again");
  });
  // The count includes the request already released, so the second hold is reached at 2, not 1.
  ASSERT_TRUE(upload.WaitForHeld(2));
  // Nothing calls ReleaseHeld this time; if Stop did not wake the held handler, the join would
  // never return. The reply is ignored because stopping may cut it off.
  service_.Stop();
  stopped.join();
}

// The changed-photo lists split the user's photos: own albums' photos and
// photos no album holds go to the own list, shared-in albums' photos to the
// shared one, and a photo held both ways to both.
TEST(PhotoHoldersTest, SplitsPhotosBetweenOwnAndSharedAlbums) {
  // Two own and two shared-in albums, with "both" placed in one of each kind and not in the first
  // shared one, so that finding it takes a look at every album.
  FakeUserWorld world;
  world.albums.resize(2);
  world.albums[0].photo_ids = {"own-a", "both"};
  world.albums[1].photo_ids = {"own-b"};
  world.shared_albums.resize(2);
  world.shared_albums[0].photo_ids = {"shared-a"};
  world.shared_albums[1].photo_ids = {"both", "shared-b"};
  const PhotoHolders holders(world);
  const struct {
    const char* photo;
    bool own;
    bool shared;
  } kCases[] = {
      {"own-a", true, false},    {"own-b", true, false}, {"shared-a", false, true},
      {"shared-b", false, true}, {"both", true, true},   {"in-no-album", true, false},
  };
  // "in-no-album" appears nowhere in the world above and must still count as the user's own, and
  // not as shared.
  for (const auto& c : kCases) {
    EXPECT_EQ(c.own, holders.IsOwn(c.photo)) << c.photo;
    EXPECT_EQ(c.shared, holders.IsShared(c.photo)) << c.photo;
  }
}

#endif  // BRINDLE_FAKE_HAVE_PROTO

}  // namespace
}  // namespace fake
