// The generated theme constants against the manifest and the images, the
// named skins, and the generator's refusal of a bad manifest.

#include "brindle/gui/themes/theme_constants.h"

#include <map>
#include <string>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_common/test_theme.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// An image row of the manifest as written.
struct Row {
  int id = 0;
  int frames = 0;
  int width = 0;
  int height = 0;
  // All four insets stay 0 when the manifest writes "-" in the insets column.
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The image rows by name.
std::map<std::string, Row> ReadImageRows() {
  // Keyed by constant name, so a test can look up the row of a table entry by entry.name.
  std::map<std::string, Row> rows;
  QFile file(QStringLiteral(BRINDLE_THEME_MANIFEST));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Splits on runs of blanks, because the manifest pads its columns. Read here are f[0] id, f[1]
    // name, f[3] frames, f[4] width, f[5] height and f[6] insets. Free text at the end may add
    // columns, so only fewer than 10 counts as an error.
    const QStringList f = line.split(QRegularExpression("\\s+"));
    // Skin lines must be skipped before the length check: "skin ScrollSkin kBar kOne kOne kOne
    // kTwo" has only 7 columns and would be reported as a short image row.
    if (f[0] == "skin") continue;
    if (f.size() < 10) {
      ADD_FAILURE() << "short row: " << line.toStdString();
      continue;
    }
    Row row;
    row.id = f[0].toInt();
    row.frames = f[3].toInt();
    row.width = f[4].toInt();
    row.height = f[5].toInt();
    // The column runs left, right, top, bottom: "8,6,1,2" gives left 8, right 6, top 1, bottom 2.
    if (f[6] != "-") {
      const QStringList insets = f[6].split(',');
      EXPECT_EQ(insets.size(), 4) << line.toStdString();
      // EXPECT_EQ above does not stop the function, so the size is tested again before indexing.
      if (insets.size() == 4) {
        row.left = insets[0].toInt();
        row.right = insets[1].toInt();
        row.top = insets[2].toInt();
        row.bottom = insets[3].toInt();
      }
    }
    // A repeated name replaces the earlier row, leaving one row per name.
    rows[f[1].toStdString()] = row;
  }
  return rows;
}

TEST(ThemeConstants, EachImageRowIsItsConstant) {
  const std::map<std::string, Row> rows = ReadImageRows();
  ASSERT_FALSE(rows.empty());
  // The loop below only shows that each constant has a row. The equal count covers the other
  // direction, a row that has no constant.
  EXPECT_EQ(std::size(kAllThemeImages), rows.size());
  for (const ThemeEntry<ThemeImage>& entry : kAllThemeImages) {
    auto it = rows.find(entry.name);
    // Fatal, since the iterator is dereferenced next.
    ASSERT_NE(it, rows.end()) << entry.name;
    const Row& row = it->second;
    const ThemeImage& image = *entry.value;
    EXPECT_EQ(image.id, row.id) << entry.name;
    EXPECT_EQ(image.frames, row.frames) << entry.name;
    // The manifest writes left, right, top, bottom.
    EXPECT_EQ(image.insets, QMargins(row.left, row.top, row.right, row.bottom)) << entry.name;
  }
  // Spot checks of the generated text itself.
  EXPECT_EQ(kButtonDefault.id, 6027);
  // Goes round the parser above. Manifest order passed straight to QMargins would give (25, 25,
  // 42, 15), so this value shows whether the generator reorders the sides.
  EXPECT_EQ(kDialogBackground.insets, QMargins(25, 42, 25, 15));
}

// The constants carry no frame size, so the loaded image is measured and compared with the width
// and height in the manifest row.
TEST(ThemeConstants, EachConstantFitsItsImage) {
  const std::map<std::string, Row> rows = ReadImageRows();
  BrindleThemeProvider* theme = &TestTheme();
  for (const ThemeEntry<ThemeImage>& entry : kAllThemeImages) {
    const ThemeImage& constant = *entry.value;
    ASSERT_TRUE(BrindleThemeProvider::HasImage(constant.id)) << entry.name;
    const QImage& image = *theme->GetImage(constant);
    ASSERT_FALSE(image.isNull()) << entry.name;
    // Must be fatal: frames is the divisor in the two steps that follow.
    ASSERT_GE(constant.frames, 1) << entry.name;
    // The frames split the strip evenly into frames of the manifest's size.
    EXPECT_EQ(image.width() % constant.frames, 0) << entry.name;
    // A strip 96 pixels wide with 4 frames gives a frame width of 24, which is what the manifest's
    // width column holds, not the strip's width.
    const int frame_width = image.width() / constant.frames;
    // Checked first because rows.at() throws on a missing name.
    ASSERT_EQ(rows.count(entry.name), 1u) << entry.name;
    EXPECT_EQ(frame_width, rows.at(entry.name).width) << entry.name;
    EXPECT_EQ(image.height(), rows.at(entry.name).height) << entry.name;
    const QMargins& m = constant.insets;
    EXPECT_TRUE(m.left() >= 0 && m.right() >= 0 && m.top() >= 0 && m.bottom() >= 0) << entry.name;
    // The unscaled parts fit in one frame.
    EXPECT_LE(m.left() + m.right(), frame_width) << entry.name;
    // Equality passes here: insets may use up the whole frame. The scroll skins are held to a
    // stricter rule in the next test.
    EXPECT_LE(m.top() + m.bottom(), image.height()) << entry.name;
  }
}

TEST(ThemeConstants, EachScrollSkinMatchesWhatTheBarPaints) {
  // With an empty table the loop would check nothing and the test would still pass.
  ASSERT_GT(std::size(kAllScrollSkins), 0u);
  for (const ThemeEntry<ScrollSkin>& entry : kAllScrollSkins) {
    ASSERT_NE(entry.value, nullptr);
    const ScrollSkin& skin = *entry.value;
    const ThemeImage* parts[] = {&skin.prev_arrow, &skin.next_arrow, &skin.thumb, &skin.track};
    for (const ThemeImage* part : parts) {
      EXPECT_FALSE(part->is_none()) << entry.name;
      EXPECT_TRUE(BrindleThemeProvider::HasImage(part->id)) << entry.name << " " << part->id;
    }
    // The arrows and the thumb are 4-state strips, the track one frame.
    EXPECT_EQ(skin.prev_arrow.frames, 4) << entry.name;
    EXPECT_EQ(skin.next_arrow.frames, 4) << entry.name;
    EXPECT_EQ(skin.thumb.frames, 4) << entry.name;
    EXPECT_EQ(skin.track.frames, 1) << entry.name;
    // All parts of a (vertical) bar are as wide as the bar.
    BrindleThemeProvider* theme = &TestTheme();
    // The bar's width is taken from one state of the previous arrow: a strip of 48 pixels means a
    // bar of 12. The next arrow and the thumb are divided by 4 in the same way, while the track
    // has one frame and is compared whole.
    const int width = theme->GetImage(skin.prev_arrow)->width() / 4;
    EXPECT_EQ(theme->GetImage(skin.next_arrow)->width() / 4, width) << entry.name;
    EXPECT_EQ(theme->GetImage(skin.thumb)->width() / 4, width) << entry.name;
    EXPECT_EQ(theme->GetImage(skin.track)->width(), width) << entry.name;
    // The caps along the bar leave a middle to stretch.
    EXPECT_LT(skin.thumb.insets.top() + skin.thumb.insets.bottom(),
              theme->GetImage(skin.thumb)->height())
        << entry.name;
    // Strictly less, so at least one row of pixels remains between the two caps.
    EXPECT_LT(skin.track.insets.top() + skin.track.insets.bottom(),
              theme->GetImage(skin.track)->height())
        << entry.name;
  }
}

// The generator run on a manifest of its own: exit code and header text.
struct GeneratorRun {
  int exit_code = -1;
  // Stays empty when the generator leaves no header behind, which the refusal test relies on.
  QString header;
  QString errors;
};

// Writes the text to a temporary directory, runs the generator with the manifest and header paths
// as its two arguments, and collects the results. The directory is deleted on return, so the
// header is read into memory first.
GeneratorRun RunGenerator(const QString& manifest_text) {
  GeneratorRun run;
  QTemporaryDir dir;
  EXPECT_TRUE(dir.isValid());
  const QString manifest = dir.filePath("manifest.txt");
  const QString header = dir.filePath("theme_constants.h");
  QFile file(manifest);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(manifest_text.toUtf8());
  // Closing flushes the text to disk before the child process reads it.
  file.close();
  QProcess process;
  process.start(QStringLiteral(BRINDLE_THEME_CONSTANTS_GEN), {manifest, header});
  // Waits up to 60 seconds. The exit code and the error output are read only after this.
  EXPECT_TRUE(process.waitForFinished(60000));
  run.exit_code = process.exitCode();
  run.errors = QString::fromUtf8(process.readAllStandardError());
  QFile out(header);
  // A missing header is no failure here, because a refused manifest is expected to yield none.
  if (out.open(QIODevice::ReadOnly)) run.header = QString::fromUtf8(out.readAll());
  return run;
}

// The insets 8,6,1,2 all differ and must come out as QMargins(8, 1, 6, 2). The second row covers
// "-" as zero margins and a last column of two words.
TEST(ThemeConstantsGenerator, WritesConstantsAndSkins) {
  const GeneratorRun run = RunGenerator(
      "# comment\n"
      "10 kOne  button 4 24 24 8,6,1,2 grey - -\n"
      "11 kTwo  fill   1 12 32 -       grey - some text\n"
      "skin ScrollSkin kBar kOne kOne kOne kTwo\n");
  ASSERT_EQ(run.exit_code, 0) << run.errors.toStdString();
  EXPECT_TRUE(run.header.contains("inline constexpr ThemeImage kOne{10, 4, QMargins(8, 1, 6, 2)};"))
      << run.header.toStdString();
  EXPECT_TRUE(
      run.header.contains("inline constexpr ThemeImage kTwo{11, 1, QMargins(0, 0, 0, 0)};"));
  EXPECT_TRUE(run.header.contains(
      "inline constexpr ScrollSkin kBar{.prev_arrow = kOne, .next_arrow = kOne, "
      ".thumb = kOne, .track = kTwo};"));
  EXPECT_TRUE(run.header.contains("{\"kBar\", &kBar}"));
}

TEST(ThemeConstantsGenerator, RefusesABadManifestWithItsLine) {
  const char kGood[] = "10 kOne button 4 24 24 8,8,0,0 grey - -\n";
  struct Case {
    const char* what;
    std::string manifest;
    const char* error;
  } cases[] = {
      {"id twice", std::string(kGood) + "10 kTwo fill 1 8 8 - grey - -\n",
       ":2: id 10 listed twice"},
      {"name twice", std::string(kGood) + "11 kOne fill 1 8 8 - grey - -\n",
       ":2: kOne named twice"},
      {"bad name", "10 one button 4 24 24 - grey - -\n", ":1: bad name one"},
      {"short row", "10 kOne button 4 24 24 - grey\n", ":1: expected 10 columns"},
      {"no frames", "10 kOne button 0 24 24 - grey - -\n", ":1: bad frame count"},
      {"insets too wide", "10 kOne button 4 24 24 13,12,0,0 grey - -\n",
       ":1: insets wider than the frame"},
      {"three insets", "10 kOne button 4 24 24 1,2,3 grey - -\n", ":1: bad insets"},
      {"unknown image", std::string(kGood) + "skin ScrollSkin kBar kOne kOne kOne kNone\n",
       ":2: kBar: no image named kNone"},
      {"unknown type", std::string(kGood) + "skin TabSkin kTab kOne\n",
       ":2: unknown skin type TabSkin"},
      {"too few images", std::string(kGood) + "skin ScrollSkin kBar kOne kOne kOne\n",
       ":2: ScrollSkin takes 4 images"},
      {"empty", "# only a comment\n", "no image rows"},
  };
  // Each case must exit with 1, name the line or the fault on standard error, and leave no header
  // text. In "insets too wide", 13 + 12 = 25 exceeds the frame width of 24.
  for (const Case& c : cases) {
    const GeneratorRun run = RunGenerator(QString::fromStdString(c.manifest));
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.error)))
        << c.what << ": " << run.errors.toStdString();
    EXPECT_TRUE(run.header.isEmpty()) << c.what;
  }
}

}  // namespace
