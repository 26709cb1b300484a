// The wire schema: field numbers and names, required fields, extensions,
// unknown fields and unknown enum values.

#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include "core/proto/message_ref.h"
#include "gtest/gtest.h"
#include "tests/wire/wire_test_util.h"

namespace {

using wire_test::Bytes16;
using wire_test::BytesField;
using wire_test::VarintField;

// Supplies a photo with plain fields, submessages and all four extensions set, so that a value
// lost in a round trip changes the output.
Protobuf::Photo FullPhoto() {
  Protobuf::Photo photo;
  photo.set_id(Bytes16(0x11));
  photo.set_name("IMG_0001.JPG");
  photo.set_md5(Bytes16(0x22));
  photo.set_lastmodify(1300000000);
  photo.set_tag("tag");
  photo.set_encryptkey("AAECAwQFBgcICQoLDA0ODw==");
  photo.set_comment("备注");
  photo.set_collectionid(Bytes16(0x33));
  photo.set_orientation(6);
  photo.set_width(4000);
  photo.set_height(3000);
  photo.set_make("Maker");
  photo.set_model("Model");
  photo.set_originaldatatime(1328005230);
  photo.set_exposureprogram(2);
  // Both halves are set because a rational with only one of them makes the whole photo fail to
  // parse.
  photo.mutable_exposuretime()->set_num(1);
  photo.mutable_exposuretime()->set_denum(250);
  photo.set_focallength(5.4f);
  photo.set_focallengthin35mmfilm(28.0f);
  photo.set_fnumber(2.8f);
  photo.set_isospeedratings(100);
  photo.mutable_exposurebiasvalue()->set_num(-1);
  photo.mutable_exposurebiasvalue()->set_denum(3);
  photo.set_flash(16);
  photo.set_meteringmode(5);
  // An explicit 0 still counts as set and is written, unlike a field that was not touched.
  photo.set_whitebalance(0);
  photo.set_longitude(116.39);
  photo.set_latitude(39.9);
  photo.set_share_flag(Protobuf::LINKED_OUT);
  photo.set_shared_path("share/path");
  photo.set_displaysize(1366);
  photo.set_uploadedtime(1400000000);
  photo.set_photo_size(1234567);
  photo.set_photo_type("image/jpeg");
  photo.SetExtension(Protobuf::PhotoExtend::id2, -42);
  photo.SetExtension(Protobuf::PhotoExtend::src_file, "/home/u/图片/IMG_0001.JPG");
  photo.SetExtension(Protobuf::PhotoExtend::original_file, "/home/u/图片/IMG_0001.JPG");
  photo.SetExtension(Protobuf::PhotoExtend::not_upload, true);
  return photo;
}

Protobuf::Collection FullCollection() {
  Protobuf::Collection c;
  c.set_name("相册");
  c.set_id(Bytes16(0x44));
  c.set_create_time(1);
  c.set_photo_count(2);
  c.set_last_modify(3);
  c.set_face_photoid(Bytes16(0x55));
  c.set_type(Protobuf::FROM_QUE_LORA);
  c.set_shared_from("friend");
  c.set_shared_path("p");
  c.set_collection_size(99);
  c.set_owner_id(7);
  c.SetExtension(Protobuf::CollectionExtend::src_folder, "/home/u/图片");
  c.SetExtension(Protobuf::CollectionExtend::not_upload, true);
  c.SetExtension(Protobuf::CollectionExtend::shared_count, 3);
  return c;
}

// Serialises, parses into a fresh message of the same type and compares the
// bytes of both (which covers every field, extension and unknown field).
template <class M>
void ExpectRoundTrip(const M& original) {
  std::string bytes;
  // ASSERT leaves only this helper, not the calling test, so later messages are still tried.
  ASSERT_TRUE(Protobuf::SerializeMessage(original, &bytes));
  M parsed;
  ASSERT_TRUE(Protobuf::ParseMessage(&parsed, bytes)) << original.GetTypeName();
  EXPECT_EQ(Protobuf::SerializeMessageAsString(parsed), bytes) << original.GetTypeName();
  // Equal bytes alone would also result if a known field had been kept as an unknown one; the text
  // form prints field names and so tells the two apart.
  EXPECT_EQ(parsed.DebugString(), original.DebugString());
}

TEST(WireSchemaTest, MessagesRoundTripWithExtensions) {
  Protobuf::Photo photo = FullPhoto();
  ExpectRoundTrip(photo);
  ExpectRoundTrip(FullCollection());

  Protobuf::PhotoList photos;
  *photos.add_photos() = photo;
  *photos.add_photos() = photo;
  ExpectRoundTrip(photos);

  Protobuf::CollectionList collections;
  *collections.add_collection() = FullCollection();
  ExpectRoundTrip(collections);

  Protobuf::CollectionPhotoList cpl;
  cpl.set_collection_id(Bytes16(1));
  cpl.add_photo_ids(Bytes16(2));
  cpl.add_photo_ids(Bytes16(3));
  ExpectRoundTrip(cpl);

  Protobuf::ShareToList share;
  share.set_id(Bytes16(9));
  Protobuf::User* user = share.add_share_to();
  user->set_login_id("a@b.c");
  user->set_account_type("email");
  user->set_mobile_verified(true);
  // The explicit length is needed because the data starts with a NUL byte; built from the literal
  // alone the string would be empty. The account token below is written the same way.
  user->set_picture_upload(std::string("\0\1\2", 3));
  ExpectRoundTrip(share);

  Protobuf::Account account;
  account.set_login_id("13800000000");
  account.set_token(std::string("\0tok", 4));
  account.set_login_code(Protobuf::VER_INCOMPATIBLE);
  account.set_changedtime(5);
  ExpectRoundTrip(account);

  Protobuf::ContactList contacts;
  Protobuf::Contact* contact = contacts.add_contacts();
  contact->set_ownerid(1);
  contact->set_contractid(2);
  contact->set_memo("m");
  ExpectRoundTrip(contacts);

  Protobuf::PackageHeader header;
  header.set_package_id("pkg");
  header.set_number_sectors(1);
  Protobuf::PackageSector* sector = header.add_sector_list();
  sector->set_name("thumbnail");
  sector->set_length(10);
  sector->set_encrypted(true);
  ExpectRoundTrip(header);

  Protobuf::UploadStatus status;
  status.set_id(Bytes16(7));
  status.set_displaystatus(true);
  status.set_thumbnailstauts(false);
  status.set_partsize(65536);
  status.set_partcount(3);
  status.set_encryptkey("k");
  status.add_originalstatus(0);
  status.add_originalstatus(2);
  status.set_originalcomplected(false);
  ExpectRoundTrip(status);

  Protobuf::IncomingEntity entity;
  entity.set_id(Bytes16(3));
  entity.set_fromname("f");
  entity.set_accounttype("t");
  entity.set_status(Protobuf::SHARE_CANCELED);
  entity.set_enitypath("p");
  ExpectRoundTrip(entity);

  Protobuf::SpaceHistoryList history;
  Protobuf::SpaceHistory* h = history.add_historys();
  h->set_historyid(1);
  h->set_ownerid(2);
  h->set_changedsize(3);
  h->set_totalsize(4);
  ExpectRoundTrip(history);

  Protobuf::TaskList tasks;
  Protobuf::Task* task = tasks.add_tasks();
  task->set_id(Bytes16(1));
  task->set_collection_id(Bytes16(2));
  task->set_photo(Bytes16(3));
  task->set_type(Protobuf::TASK_DOWNLOADTOFILE);
  task->set_param("/tmp/x.jpg");
  task->set_status(Protobuf::Task::ST_Runing);
  task->set_error_code(4);
  ExpectRoundTrip(tasks);
}

// Compares with hand-built bytes, so renumbering an extension or changing its wire type fails here
// even though a round trip would still pass.
TEST(WireSchemaTest, ExtensionsUseTheirOwnNumbers) {
  Protobuf::Photo photo;
  photo.SetExtension(Protobuf::PhotoExtend::id2, 5);
  photo.SetExtension(Protobuf::PhotoExtend::src_file, "s");
  photo.SetExtension(Protobuf::PhotoExtend::original_file, "o");
  photo.SetExtension(Protobuf::PhotoExtend::not_upload, true);
  EXPECT_EQ(Protobuf::SerializeMessageAsString(photo),
            VarintField(50, 5) + BytesField(51, "s") + BytesField(52, "o") + VarintField(53, 1));

  Protobuf::Collection c;
  c.set_name("n");
  c.SetExtension(Protobuf::CollectionExtend::src_folder, "f");
  c.SetExtension(Protobuf::CollectionExtend::not_upload, true);
  c.SetExtension(Protobuf::CollectionExtend::shared_count, 2);
  // Fields go out in number order, so the name at 1 comes before the extensions at 30 to 32.
  EXPECT_EQ(Protobuf::SerializeMessageAsString(c),
            BytesField(1, "n") + BytesField(30, "f") + VarintField(31, 1) + VarintField(32, 2));

  // The two not_upload identifiers are different fields of different messages.
  EXPECT_EQ(Protobuf::PhotoExtend::not_upload.number(), 53);
  EXPECT_EQ(Protobuf::CollectionExtend::not_upload.number(), 31);
  Protobuf::Photo parsed;
  ASSERT_TRUE(Protobuf::ParseMessage(&parsed, VarintField(53, 1)));
  EXPECT_TRUE(parsed.GetExtension(Protobuf::PhotoExtend::not_upload));
  EXPECT_FALSE(parsed.HasExtension(Protobuf::PhotoExtend::id2));
  // An unset extension reads as its default; only HasExtension tells unset from set to that same
  // value.
  EXPECT_EQ(parsed.GetExtension(Protobuf::PhotoExtend::src_file), "");
}

// A message that is read and written again must not drop numbers it doesn't know, whether they
// fall in a gap, inside the extension range without a declaration, or beyond it.
TEST(WireSchemaTest, UnknownFieldsAndUnknownExtensionNumbersAreKept) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case kPhotoCases[] = {
      {"undeclared field 25", VarintField(25, 7)},
      {"unused number in extension range", VarintField(60, 9)},
      {"field beyond the range", BytesField(200, "zz")},
  };
  for (const Case& c : kPhotoCases) {
    SCOPED_TRACE(c.what);
    Protobuf::Photo photo;
    // The known name comes first in the input because unknown fields are written after the known
    // ones; in the other order the bytes compared below would differ.
    ASSERT_TRUE(Protobuf::ParseMessage(&photo, BytesField(2, "n") + c.bytes));
    EXPECT_EQ(photo.name(), "n");
    EXPECT_EQ(photo.GetReflection()->GetUnknownFields(photo).field_count(), 1);
    EXPECT_EQ(Protobuf::SerializeMessageAsString(photo), BytesField(2, "n") + c.bytes);
  }
  Protobuf::Collection c;
  ASSERT_TRUE(Protobuf::ParseMessage(&c, BytesField(1, "n") + VarintField(69, 1)));
  EXPECT_EQ(Protobuf::SerializeMessageAsString(c), BytesField(1, "n") + VarintField(69, 1));
}

TEST(WireSchemaTest, UnknownEnumValuesStayUnsetButAreWrittenBack) {
  struct Case {
    int value;
    bool known;
  };
  // The valid values are 0 to 3, 10 and 11; 4, 9 and 12 probe the numbers just outside each run.
  const Case kCases[] = {{0, true},  {1, true},  {2, true},  {3, true},  {4, false},
                         {9, false}, {10, true}, {11, true}, {12, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    std::string bytes = BytesField(1, "n") + VarintField(7, c.value);
    Protobuf::Collection collection;
    ASSERT_TRUE(Protobuf::ParseMessage(&collection, bytes));
    // The parser moves an unlisted value into the unknown fields, so the parse succeeds but
    // has_type() is false. Serialising still writes it: a 4 that came in as field 7 goes out as
    // field 7.
    EXPECT_EQ(collection.has_type(), c.known);
    if (c.known) {
      EXPECT_EQ(collection.type(), c.value);
    }
    EXPECT_EQ(Protobuf::SerializeMessageAsString(collection), bytes);
  }
  Protobuf::Task task;
  // Fields 1 and 2 are there to satisfy the required check; the 7 in field 6 is no listed status.
  std::string bytes = BytesField(1, Bytes16(1)) + BytesField(2, Bytes16(2)) + VarintField(6, 7);
  ASSERT_TRUE(Protobuf::ParseMessage(&task, bytes));
  EXPECT_FALSE(task.has_status());
  // A caller that reads status() without has_status() sees a waiting task, not an unknown one.
  EXPECT_EQ(task.status(), Protobuf::Task::ST_Wait);
  EXPECT_EQ(Protobuf::SerializeMessageAsString(task), bytes);
}

TEST(WireSchemaTest, RequiredFieldsDecideWhetherAParseSucceeds) {
  struct Case {
    const char* type;
    std::string bytes;
    bool ok;
  };
  const std::string user_ok = BytesField(1, "l") + BytesField(2, "t");
  const std::string sector_ok = BytesField(1, "s") + VarintField(2, 3);
  // Several rows come in pairs, first lacking a required field and then complete: a sector with
  // just a name fails its PackageHeader, name plus length passes. So a gap in a nested element
  // fails the whole parse. The last row differs: its bytes are malformed, so it fails before
  // required fields matter.
  const Case kCases[] = {
      {"Protobuf.Collection", BytesField(2, Bytes16(1)), false},
      {"Protobuf.Collection", BytesField(1, "n"), true},
      {"Protobuf.CollectionList", BytesField(1, BytesField(1, "a")) + BytesField(1, ""), false},
      {"Protobuf.CollectionList", BytesField(1, BytesField(1, "a")), true},
      {"Protobuf.User", BytesField(1, "l"), false},
      {"Protobuf.User", user_ok, true},
      {"Protobuf.ShareToList", BytesField(1, Bytes16(1)) + BytesField(2, BytesField(1, "l")),
       false},
      {"Protobuf.ShareToList", BytesField(1, Bytes16(1)) + BytesField(2, user_ok), true},
      {"Protobuf.PackageHeader",
       BytesField(1, "p") + VarintField(2, 1) + BytesField(3, BytesField(1, "s")), false},
      {"Protobuf.PackageHeader", BytesField(1, "p") + VarintField(2, 1) + BytesField(3, sector_ok),
       true},
      {"Protobuf.UploadStatus",
       BytesField(1, Bytes16(1)) + VarintField(2, 1) + VarintField(3, 1) + VarintField(4, 1) +
           VarintField(5, 1),
       false},
      {"Protobuf.UploadStatus",
       BytesField(1, Bytes16(1)) + VarintField(2, 1) + VarintField(3, 1) + VarintField(4, 1) +
           VarintField(5, 1) + BytesField(6, "k"),
       true},
      {"Protobuf.SpaceInfo",
       VarintField(1, 1) + VarintField(2, 1) + VarintField(4, 0) + VarintField(5, 1), false},
      {"Protobuf.Photo", BytesField(16, VarintField(1, 1)), false},
      {"Protobuf.Photo", BytesField(16, VarintField(1, 1) + VarintField(2, 2)), true},
      {"Protobuf.Photo", BytesField(21, VarintField(2, 1)), false},
      {"Protobuf.Task", BytesField(1, Bytes16(1)), false},
      {"Protobuf.TaskList", BytesField(1, BytesField(2, Bytes16(1))), false},
      {"Protobuf.Contact", VarintField(1, 1), false},
      {"Protobuf.Contact", VarintField(1, 1) + VarintField(2, 2), true},
      {"Protobuf.IdList", std::string("\xff\xff", 2), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + " " + (c.ok ? "complete" : "incomplete"));
    scoped_refptr<google::protobuf::Message> message = Protobuf::CreateMessageByTypeName(c.type);
    ASSERT_NE(message.get(), nullptr);
    EXPECT_EQ(Protobuf::ParseMessage(message.get(), c.bytes), c.ok);
  }
}

// A false result doesn't mean an untouched message: the name, field 1, is missing, but the id and
// the photo count of 12 are already stored. Callers have to go by the result, not by whether
// fields are filled.
TEST(WireSchemaTest, FailedParseKeepsWhatWasRead) {
  Protobuf::Collection c;
  EXPECT_FALSE(Protobuf::ParseMessage(&c, BytesField(2, Bytes16(5)) + VarintField(4, 12)));
  EXPECT_EQ(c.id(), Bytes16(5));
  EXPECT_EQ(c.photo_count(), 12);
}

TEST(WireSchemaTest, PhotoHasNoField25) {
  const google::protobuf::Descriptor* d = Protobuf::Photo::descriptor();
  EXPECT_EQ(d->FindFieldByNumber(25), nullptr);
  // Checking 24 and 26 as well shows that the gap is really at 25 and that the later fields
  // haven't moved down into it. The unknown-field test relies on 25 being free.
  EXPECT_EQ(d->FindFieldByNumber(24)->name(), "whiteBalance");
  EXPECT_EQ(d->FindFieldByNumber(26)->name(), "longitude");
}

// Descriptor names keep the schema's case and spelling, while the C++ accessors are lower case:
// MD5 is read with md5(). Code that looks fields up by name depends on these exact strings, so odd
// spellings must stay.
TEST(WireSchemaTest, DescriptorNamesKeepTheirSpelling) {
  struct Case {
    const char* message;
    int number;
    const char* name;
  };
  const Case kCases[] = {
      {"Protobuf.URational", 2, "denum"},
      {"Protobuf.Contact", 2, "contractId"},
      {"Protobuf.IncomingEntity", 5, "enityPath"},
      {"Protobuf.SpaceInfo", 4, "eventUsedsize"},
      {"Protobuf.SpaceHistory", 4, "totalsize"},
      {"Protobuf.SpaceHistoryList", 1, "historys"},
      {"Protobuf.UploadStatus", 3, "thumbnailStauts"},
      {"Protobuf.UploadStatus", 8, "originalComplected"},
      {"Protobuf.Photo", 18, "focalLengthin35mmfilm"},
      {"Protobuf.Photo", 3, "MD5"},
      {"Protobuf.Photo", 4, "lastModify"},
      {"Protobuf.Collection", 5, "last_modify"},
  };
  const google::protobuf::DescriptorPool* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const google::protobuf::Descriptor* d = pool->FindMessageTypeByName(c.message);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->FindFieldByNumber(c.number), nullptr);
    EXPECT_EQ(d->FindFieldByNumber(c.number)->name(), c.name);
  }
  EXPECT_NE(pool->FindEnumTypeByName("Protobuf.IncommingStatus"), nullptr);
  // Enum values are encoded as numbers, so these lines pin the number behind each name, not just
  // that the name exists.
  EXPECT_EQ(Protobuf::VARIFY_CODE_HIGH_FREQUENCY, 124);
  EXPECT_EQ(Protobuf::PHOTO_ALREADY_EXIST, 128);
  EXPECT_EQ(Protobuf::Task::ST_Runing, 1);
  EXPECT_EQ(Protobuf::TASK_DOWNLOADTOFILE, 2);
  EXPECT_EQ(Protobuf::LINKED_IN, 10);
  EXPECT_FALSE(Protobuf::CollectionType_IsValid(4));
}

// Dependencies run one way: the client file, which declares Task, imports the wire file, and the
// wire file imports nothing. The counts take in top-level types only, so a nested enum doesn't
// change them.
TEST(WireSchemaTest, FilesAreRegisteredUnderTheirNames) {
  const google::protobuf::DescriptorPool* pool = google::protobuf::DescriptorPool::generated_pool();
  const google::protobuf::FileDescriptor* wire = pool->FindFileByName("Protobuf.proto");
  const google::protobuf::FileDescriptor* client = pool->FindFileByName("ClientExtend.proto");
  ASSERT_NE(wire, nullptr);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(wire->package(), "Protobuf");
  EXPECT_EQ(wire->message_type_count(), 26);
  EXPECT_EQ(wire->enum_type_count(), 4);
  EXPECT_EQ(wire->dependency_count(), 0);
  EXPECT_EQ(client->message_type_count(), 4);
  ASSERT_EQ(client->dependency_count(), 1);
  EXPECT_EQ(client->dependency(0), wire);
  EXPECT_EQ(Protobuf::Task::descriptor()->file(), client);
}

TEST(WireSchemaTest, ExtensionRanges) {
  struct Case {
    const google::protobuf::Descriptor* d;
    int start;
    int end;  // exclusive
  };
  // Photo's 50 and 100 set aside 50 to 99, which covers its extensions at 50 to 53; Collection's
  // 30 to 69 covers 30 to 32. Shrinking a range below a number in use would break the schema.
  const Case kCases[] = {{Protobuf::Photo::descriptor(), 50, 100},
                         {Protobuf::Collection::descriptor(), 30, 70},
                         {Protobuf::User::descriptor(), 30, 70}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.d->full_name());
    ASSERT_EQ(c.d->extension_range_count(), 1);
    EXPECT_EQ(c.d->extension_range(0)->start, c.start);
    EXPECT_EQ(c.d->extension_range(0)->end, c.end);
  }
}

TEST(WireSchemaTest, SpaceInfoDefaultsAndNewTask) {
  Protobuf::SpaceInfo space;
  // The accessor gives 0 for a field that was not set, so a usage of 0 and a missing usage look
  // alike unless has_albumusedsize() is asked.
  EXPECT_EQ(space.albumusedsize(), 0);
  EXPECT_EQ(space.eventusedsize(), 0);
  EXPECT_FALSE(space.has_albumusedsize());
  // A new Task reads as a waiting upload before anything is set.
  Protobuf::Task task;
  EXPECT_EQ(task.type(), Protobuf::TASK_UPLOAD);
  EXPECT_EQ(task.status(), Protobuf::Task::ST_Wait);
}

TEST(WireSchemaTest, RepeatedScalarsAreWrittenUnpackedAndReadInBothForms) {
  // Supplies fields 1 to 6, so that the parse gets past the required check and field 7 is the only
  // thing tested.
  const std::string head = BytesField(1, Bytes16(1)) + VarintField(2, 1) + VarintField(3, 0) +
                           VarintField(4, 10) + VarintField(5, 2) + BytesField(6, "k");
  Protobuf::UploadStatus packed;
  // In the packed form one field 7 holds both varints, 0 and 1, and yields two entries. Writing
  // produces two separate fields instead, so packed input doesn't come back byte for byte.
  ASSERT_TRUE(Protobuf::ParseMessage(
      &packed, head + BytesField(7, wire_test::Varint(0) + wire_test::Varint(1))));
  ASSERT_EQ(packed.originalstatus_size(), 2);
  EXPECT_EQ(packed.originalstatus(1), 1);
  EXPECT_EQ(Protobuf::SerializeMessageAsString(packed),
            head + VarintField(7, 0) + VarintField(7, 1));
}

// Writing an incomplete message succeeds, so the gap shows only when the reader calls
// ParseMessage; a sender has to fill the required fields itself.
TEST(WireSchemaTest, SerialisationSkipsTheRequiredFieldCheck) {
  Protobuf::Photo photo;
  // Calling mutable_exposuretime() is enough to create the submessage. It is written as field 16
  // with length 0, and then fails to parse because num and denum are missing.
  photo.mutable_exposuretime();
  std::string bytes;
  ASSERT_TRUE(Protobuf::SerializeMessage(photo, &bytes));
  EXPECT_EQ(bytes, BytesField(16, ""));
  Protobuf::Photo parsed;
  EXPECT_FALSE(Protobuf::ParseMessage(&parsed, bytes));

  Protobuf::Collection nameless;
  nameless.set_id(Bytes16(1));
  EXPECT_EQ(Protobuf::SerializeMessageAsString(nameless), BytesField(2, Bytes16(1)));
}

TEST(WireSchemaTest, PartialParseAcceptsWhatTheCheckingParseRejects) {
  // Field 2 is one photo id and nothing else is given. The partial parse accepts that and keeps
  // the id, while ParseMessage refuses the same bytes, so users of the partial form must check
  // completeness themselves.
  const std::string bytes = BytesField(2, Bytes16(1));
  Protobuf::CollectionPhotoList list;
  EXPECT_TRUE(Protobuf::ParseMessagePartial(&list, bytes.data(), bytes.size()));
  EXPECT_EQ(list.photo_ids_size(), 1);
  EXPECT_FALSE(Protobuf::ParseMessage(&list, bytes));
  // A null message, or null data with a length above 0, returns false instead of being read.
  EXPECT_FALSE(Protobuf::ParseMessagePartial(nullptr, bytes.data(), bytes.size()));
  EXPECT_FALSE(Protobuf::ParseMessagePartial(&list, nullptr, 3));
}

// Reading an unset submessage gives the shared default object, not null, so chained reads such as
// exposuretime().num() work on an empty photo. The 0 read there doesn't mean that it was set;
// has_exposuretime() tells.
TEST(WireSchemaTest, DefaultPhotoAnswersWithDefaultSubMessages) {
  const Protobuf::Photo& photo = Protobuf::Photo::default_instance();
  EXPECT_FALSE(photo.has_exposuretime());
  EXPECT_EQ(&photo.exposuretime(), &Protobuf::URational::default_instance());
  EXPECT_EQ(photo.exposuretime().num(), 0u);
  EXPECT_FALSE(photo.exposuretime().has_denum());
}

}  // namespace
