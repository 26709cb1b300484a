// Wire-message helpers of the fake service: image packages, message replies
// and Base64. Available when the library is built with the wire messages.

#ifndef TESTS_FAKE_SERVICE_MESSAGE_HANDLERS_H_
#define TESTS_FAKE_SERVICE_MESSAGE_HANDLERS_H_

#include <string>
#include <vector>

#include "tests/fake_service/fake_service.h"

namespace google {
namespace protobuf {
class MessageLite;
class Message;
}  // namespace protobuf
}  // namespace google

namespace fake {

inline constexpr char kProtobufContentType[] = "application/vnd.google.protobuf";
inline constexpr char kPackageContentType[] = "image/package";

// One sector of an image package.
struct PackageSectorSpec {
  std::string name;
  std::string content_type;  // kProtobufContentType marks a message sector
  std::string class_name;    // message sectors: "Protobuf.PhotoEncryptKeyList"
  std::string data;          // the sector's bytes as they go on the wire
};

// Writes the package (serialised Protobuf.PackageHeader, then each sector's
// data) to |body|; returns the header length, or -1 when the header cannot
// be serialised.
int BuildPackage(const std::vector<PackageSectorSpec>& sectors, std::string* body);

// A 200 "image/package" reply with "Package-header-length". Message sectors
// are enciphered under |key| when it is not empty.
FakeResponse PackageResponse(const FakeService& service, std::vector<PackageSectorSpec> sectors,
                             const std::string& key);

// A 200 message reply: Content-Type kProtobufContentType, "protobuf-type"
// the message's full type name, the body enciphered under |key| when it is
// not empty.
FakeResponse MessageResponse(const FakeService& service, const google::protobuf::Message& message,
                             const std::string& key);

// Parses a request body into |message|, deciphering it under |key| first
// when |key| is not empty.
bool ParseRequestMessage(const FakeService& service, const FakeRequest& request,
                         const std::string& key, google::protobuf::MessageLite* message);

std::string Base64Encode(const std::string& bytes);
// Strict standard Base64; false on anything else.
bool Base64Decode(const std::string& text, std::string* bytes);

}  // namespace fake

#endif  // TESTS_FAKE_SERVICE_MESSAGE_HANDLERS_H_
