/*
 * Checks how the fields of a photo record become the labelled text rows of the camera data panel.
 * Nearly all cases fill a Protobuf::Photo, pass it to BuildExifRows and look a row up by its
 * label, so a test does not depend on the rows around the one it is about. A field with nothing
 * fit to show is expected to leave its row out, which the lookup reports as a fixed marker text.
 * The remaining cases call the helpers for degrees, code tables and fractions directly. No state
 * is shared between tests, but several reuse one record, so fields set earlier still stand in
 * later checks.
 */
#include "brindle/gui/photo_view/exif_rows.h"

#include <cmath>
#include <limits>
#include <string>

#include "brindle/gui/themes/ui_texts.h"
#include "core/image/exif_text.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"

namespace {

// The value of the row labelled `label`, or "(none)".
QString ValueOf(const std::vector<ExifRow>& rows, UiTextId label) {
  // Only item rows count, so a header or note can never be taken for a value. With two rows of one
  // label the first would win.
  for (const ExifRow& row : rows)
    if (row.kind == ExifRow::kItem && row.label == UiText(label)) return row.value;
  // The marker lets a test tell a missing row from one with an empty value, which a plain empty
  // string would not.
  return QStringLiteral("(none)");
}

// The header, name and size are all that a record without camera data gives. The count is asserted
// before the rows are indexed, so a shorter list ends the test instead of being read past its end.
TEST(ExifRowsTest, PhotoWithoutExif) {
  Protobuf::Photo photo;
  // Markup in a file name has to come through letter for letter, neither escaped nor stripped.
  photo.set_name("a <b>photo</b>.jpg");
  photo.set_width(640);
  photo.set_height(480);
  const std::vector<ExifRow> rows = BuildExifRows(photo);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, ExifRow::kHeader);
  EXPECT_EQ(rows[0].label, UiText(IDS_EXIF_TITLE));
  EXPECT_EQ(rows[1], (ExifRow{ExifRow::kItem, UiText(IDS_EXIF_NAME), "a <b>photo</b>.jpg"}));
  EXPECT_EQ(rows[2], (ExifRow{ExifRow::kItem, UiText(IDS_EXIF_SIZE), "640 × 480"}));

  // Without a height there is no size row.
  photo.clear_height();
  // The width of 640 is still set here, so one dimension alone is not enough for a size.
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_SIZE), "(none)");
}

// Neither name nor size is set, so only two rows remain: the note, then the header, which is there
// even with no items below it. The line break inside the note is kept.
TEST(ExifRowsTest, NoteComesFirst) {
  Protobuf::Photo photo;
  photo.set_comment("第一行\nline two");
  const std::vector<ExifRow> rows = BuildExifRows(photo);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, ExifRow::kNote);
  EXPECT_EQ(rows[0].value, QString::fromUtf8("第一行\nline two"));
  EXPECT_EQ(rows[1].kind, ExifRow::kHeader);
}

// Fractions are shown reduced: 10/1000 shares the factor 10 and becomes 1/100. A zero on either
// side leaves the fraction as recorded, so 0/5 does not turn into 0/1 and 5/0 is printed without
// dividing. A denominator of 1 is still written out, as in 30/1.
TEST(ExifRowsTest, ShutterSpeed) {
  const struct {
    uint32 num, denum;
    const char* text;
  } cases[] = {
      {10, 1000, "1/100秒"}, {0, 5, "0/5秒"}, {5, 0, "5/0秒"}, {3, 7, "3/7秒"}, {30, 1, "30/1秒"}};
  for (const auto& c : cases) {
    Protobuf::Photo photo;
    photo.mutable_exposuretime()->set_num(c.num);
    photo.mutable_exposuretime()->set_denum(c.denum);
    EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_SHUTTER), c.text);
  }
}

TEST(ExifRowsTest, Positions) {
  Protobuf::Photo photo;
  photo.set_latitude(-33.8675);
  photo.set_longitude(30.5);
  const std::vector<ExifRow> rows = BuildExifRows(photo);
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_LATITUDE),
            UiText(IDS_EXIF_SOUTH) + QString::fromUtf8("33°52'3.0000\""));
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_LONGITUDE),
            UiText(IDS_EXIF_EAST) + QString::fromUtf8("30°30'0.0000\""));
  // The whole degrees are 0 here, so the sign has to be taken from the full value; an integer part
  // of 0 would have lost the west.
  photo.set_longitude(-0.25);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_LONGITUDE),
            UiText(IDS_EXIF_WEST) + QString::fromUtf8("0°15'0.0000\""));
}

// Codes fall into three groups: those with a text of their own, those shown as unknown, and those
// that give no row at all. The flash table tests only whether a row exists, with 95 and 96 on the
// two sides of a boundary.
TEST(ExifRowsTest, FlashAndExposureProgram) {
  const struct {
    int32 flash;
    bool row;
  } flashes[] = {{0, true}, {1, true}, {2, true}, {16, false}, {95, false}, {96, true}};
  for (const auto& c : flashes) {
    Protobuf::Photo photo;
    photo.set_flash(c.flash);
    EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_FLASH) != "(none)", c.row) << c.flash;
  }
  Protobuf::Photo photo;
  photo.set_flash(2);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_FLASH), UiText(IDS_EXIF_UNKNOWN));
  // Program 5 drops the row while 9 keeps it with the unknown text, so the two outcomes must not
  // be merged.
  photo.set_exposureprogram(5);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_EXPOSURE_PROGRAM), "(none)");
  photo.set_exposureprogram(9);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_EXPOSURE_PROGRAM), UiText(IDS_EXIF_UNKNOWN));
  photo.set_exposureprogram(3);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_EXPOSURE_PROGRAM),
            UiText(IDS_EXIF_PROGRAM_APERTURE));
}

TEST(ExifRowsTest, FocalLengthApertureAndBias) {
  Protobuf::Photo photo;
  // The float is widened to double before printing, so 4.3f shows the digits it really holds,
  // 4.300000190734863. A whole number such as 50 prints without decimals.
  photo.set_focallength(4.3f);
  const QString mm = UiText(IDS_EXIF_MILLIMETRES);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_FOCAL_LENGTH), "4.300000190734863" + mm);
  photo.set_focallength(50);
  // A 35 mm equivalent of 0 counts as not recorded and adds nothing after the focal length.
  photo.set_focallengthin35mmfilm(0);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_FOCAL_LENGTH), "50" + mm);
  photo.set_focallengthin35mmfilm(75);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_FOCAL_LENGTH),
            "50" + mm + UiText(IDS_EXIF_35MM_EQUIVALENT) + "75" + mm);

  // Unlike the focal length, the aperture is rounded for display: 2.8f is slightly below 2.8 as a
  // double and still reads 2.8.
  photo.set_fnumber(2.8f);
  photo.set_isospeedratings(400);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_APERTURE), "f/2.8");
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_ISO), "400");

  // -2/3 is -0.666..., shown with two decimals as -0.67.
  photo.mutable_exposurebiasvalue()->set_num(-2);
  photo.mutable_exposurebiasvalue()->set_denum(3);
  EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_EXPOSURE_BIAS), "-0.67");
  // Over 0 there is no value: no row (not "inf" or "nan").
  for (int32 num : {1, 0, -1}) {
    photo.mutable_exposurebiasvalue()->set_num(num);
    photo.mutable_exposurebiasvalue()->set_denum(0);
    EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_EXPOSURE_BIAS), "(none)") << num;
  }
}

TEST(ExifRowsTest, TimeRowOnlyForADateToShow) {
  const struct {
    int64 seconds;
    bool row;
  } cases[] = {
      {0, false},                // no time
      {1300000000, true},        // March 2011
      {-1, true},                // 1969, a date all the same
      {1700000000000LL, false},  // milliseconds by mistake: year 55843
      {-99999999999LL, false},   // before the year 100
      {INT64_MAX, false},
      {INT64_MIN, false},
  };
  for (const auto& c : cases) {
    Protobuf::Photo photo;
    // A make counts as camera data. Without it the time would go into the file time row and every
    // case would find this row missing.
    photo.set_make("Camera");
    photo.set_originaldatatime(c.seconds);
    const QString value = ValueOf(BuildExifRows(photo), IDS_EXIF_TIME);
    EXPECT_EQ(value != "(none)", c.row) << c.seconds << ": " << value.toStdString();
    // Never a placeholder of the date library's own.
    EXPECT_FALSE(value.contains(QStringLiteral("Invalid"))) << c.seconds;
  }
}

// A time beside no camera data is the file's (the import's stand-in for a
// photo without a date of its own): never shown as the time it was taken.
TEST(ExifRowsTest, ATimeWithoutCameraDataIsTheFilesTime) {
  // Each case adds one thing to the same dated photo. The blank make is built with an explicit
  // length of 3, so that its zero byte is part of the string rather than its end.
  const struct {
    const char* what;
    void (*fill)(Protobuf::Photo*);
    bool camera;
  } cases[] = {
      {"no camera data", [](Protobuf::Photo*) {}, false},
      {"an orientation only", [](Protobuf::Photo* p) { p->set_orientation(6); }, false},
      {"a make of blanks", [](Protobuf::Photo* p) { p->set_make(std::string("  \0", 3)); }, false},
      {"a model", [](Protobuf::Photo* p) { p->set_model("DC-5"); }, true},
      {"an exposure", [](Protobuf::Photo* p) { p->mutable_exposuretime()->set_num(1); }, true},
      {"an ISO", [](Protobuf::Photo* p) { p->set_isospeedratings(100); }, true},
      {"a position", [](Protobuf::Photo* p) { p->set_latitude(30.5); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Protobuf::Photo photo;
    photo.set_name("IMG_0001.JPG");
    photo.set_originaldatatime(1300000000);
    c.fill(&photo);
    const std::vector<ExifRow> rows = BuildExifRows(photo);
    // HasCameraData and the rows have to agree: the one time lands in exactly one of the two rows,
    // so the last two checks are opposites.
    EXPECT_EQ(c.camera, HasCameraData(photo));
    EXPECT_EQ(c.camera, ValueOf(rows, IDS_EXIF_TIME) != "(none)");
    EXPECT_EQ(!c.camera, ValueOf(rows, IDS_EXIF_FILE_TIME) != "(none)");
  }
}

// The size is given as the photo stands on screen: a photo stored 1200 x
// 1600 with an orientation that turns it shows 1600 x 1200.
TEST(ExifRowsTest, SizeAsShown) {
  // Orientations 5, 6 and 8 swap the sides, while 3 and 4 leave them. 9 lies outside the EXIF
  // range of 1 to 8 and is treated like no orientation.
  const struct {
    int orientation;  // 0: none recorded
    const char* size;
  } cases[] = {
      {0, "1200 × 1600"}, {1, "1200 × 1600"}, {3, "1200 × 1600"}, {4, "1200 × 1600"},
      {5, "1600 × 1200"}, {6, "1600 × 1200"}, {8, "1600 × 1200"}, {9, "1200 × 1600"},
  };
  for (const auto& c : cases) {
    Protobuf::Photo photo;
    photo.set_width(1200);
    photo.set_height(1600);
    // For 0 the field stays unset, which is a different record from one holding an explicit 0.
    if (c.orientation) photo.set_orientation(c.orientation);
    EXPECT_EQ(ValueOf(BuildExifRows(photo), IDS_EXIF_SIZE), QString::fromUtf8(c.size))
        << c.orientation;
  }
}

// What a hostile or sloppy file puts into the camera data never reaches the
// panel as raw text: no "nan", "inf", padding or impossible positions.
TEST(ExifRowsTest, ValuesWithNothingToShowHaveNoRow) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  Protobuf::Photo photo;
  photo.set_focallength(static_cast<float>(nan));
  photo.set_fnumber(static_cast<float>(inf));
  photo.set_latitude(nan);
  photo.set_longitude(-inf);
  // The explicit lengths, 4 here and 7 for the model, carry the trailing zero bytes into the
  // record. Blanks and zeros alone leave no make, while the model loses only its padding.
  photo.set_make(std::string("  \0\0", 4));
  photo.set_model(std::string("DC-5 \0\0", 7));
  std::vector<ExifRow> rows = BuildExifRows(photo);
  for (UiTextId label : {IDS_EXIF_FOCAL_LENGTH, IDS_EXIF_APERTURE, IDS_EXIF_LATITUDE,
                         IDS_EXIF_LONGITUDE, IDS_EXIF_MAKE})
    EXPECT_EQ(ValueOf(rows, label), "(none)") << UiText(label).toStdString();
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_MODEL), "DC-5");

  // Both values lie just past the limits of 90 and 180 degrees; the limits themselves, set next,
  // are valid and must be shown.
  photo.set_latitude(91);
  photo.set_longitude(180.5);
  rows = BuildExifRows(photo);
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_LATITUDE), "(none)");
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_LONGITUDE), "(none)");
  photo.set_latitude(-90);
  photo.set_longitude(180);
  photo.set_focallength(35);
  // A bad 35 mm equivalent costs only its own part of the text; the focal length of 35 stays.
  photo.set_focallengthin35mmfilm(static_cast<float>(nan));
  rows = BuildExifRows(photo);
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_LATITUDE),
            UiText(IDS_EXIF_SOUTH) + QString::fromUtf8("90°0'0.0000\""));
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_LONGITUDE),
            UiText(IDS_EXIF_EAST) + QString::fromUtf8("180°0'0.0000\""));
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_FOCAL_LENGTH), "35" + UiText(IDS_EXIF_MILLIMETRES));
}

// A make or model from the service shows as text that reads as it is:
// no escapes, no direction overrides, nothing after a zero byte, no more
// than a line's worth.
TEST(ExifRowsTest, CameraTextIsShownCleaned) {
  Protobuf::Photo photo;
  // The length of 27 takes in the zero byte and the text after it. The escape byte goes but the
  // printable "[2J" behind it stays, and the three bytes E2 80 AE, the right-to-left override
  // U+202E, vanish as one character.
  photo.set_make(std::string("Canon\x1b[2J \xE2\x80\xAEgnp.exe\0hidden", 27));
  photo.set_model(std::string(65000, 'M'));
  const std::vector<ExifRow> rows = BuildExifRows(photo);
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_MAKE), "Canon[2J gnp.exe");
  EXPECT_EQ(ValueOf(rows, IDS_EXIF_MODEL), QString(kMaxExifTextBytes, QLatin1Char('M')));
}

// 29.99999999 is 0.000036 seconds short of 30 degrees, which four decimals round to 60.0000, so
// the carry runs through minutes into degrees. 12.99999 is 0.036 seconds short and stays at
// 59.9640.
TEST(ExifRowsTest, DegreesRoundIntoTheNextMinute) {
  const struct {
    double degrees;
    const char* text;
  } cases[] = {
      {30.5, "30°30'0.0000\""},
      {33.8675, "33°52'3.0000\""},
      {114.2567, "114°15'24.1200\""},
      // Seconds that round up carry: never 60 seconds or 60 minutes.
      {29.99999999, "30°0'0.0000\""},
      {12.99999, "12°59'59.9640\""},
      {0, "0°0'0.0000\""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDegrees(c.degrees), QString::fromUtf8(c.text));
}

TEST(ExifRowsTest, TablesAndReduction) {
  EXPECT_EQ(MeteringModeText(0), UiText(IDS_EXIF_UNKNOWN));
  EXPECT_EQ(MeteringModeText(5), UiText(IDS_EXIF_METERING_PATTERN));
  EXPECT_EQ(MeteringModeText(255), UiText(IDS_EXIF_OTHER));
  EXPECT_EQ(WhiteBalanceText(0), UiText(IDS_EXIF_WB_AUTO));
  EXPECT_EQ(WhiteBalanceText(2), UiText(IDS_EXIF_OTHER));
  // This is the largest uint32, which a signed 32-bit integer could not hold. Equal parts reduce
  // to 1/1, written back through the pointers.
  uint32 n = 4294967295u, d = 4294967295u;
  ReduceRational(&n, &d);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(d, 1u);
}

}  // namespace
