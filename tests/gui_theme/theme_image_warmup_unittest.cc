// Theme images decoded on a thread of their own before the UI thread asks:
// each is handed over once and is the image the provider decodes itself,
// and a warmup ended early (a start quit at once) leaves nothing behind.

#include "brindle/gui/themes/theme_image_warmup.h"

#include <vector>

#include <QImage>

#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// An id the resources hold no image for.
constexpr ThemeImage kMissing{5999};

std::vector<ThemeImage> SomeImages() {
  return {kLoginPicture, kLoginButton, kLoginField, kLoginCheckBox, kDialogCloseButton};
}

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

TEST(ThemeImageWarmup, HandsEachListedImageOverOnceAsTheProviderDecodesIt) {
  // A repeated id and "no image" are listed once and not at all.
  ThemeImageWarmup warmup(
      {kLoginPicture, kNoThemeImage, kLoginButton, kLoginPicture, kMissing, kLoginField});
  warmup.WaitForDecodingForTesting();
  EXPECT_EQ(4, warmup.decoded_count());

  const struct {
    const char* name;
    int id;
    bool answered;
  } cases[] = {
      {"listed", kLoginPicture.id, true},
      {"listed after a repeat", kLoginField.id, true},
      {"listed, no such resource", kMissing.id, true},
      {"not listed", kLoginCheckBox.id, false},
      {"no image", kNoThemeImage.id, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image;
    EXPECT_EQ(c.answered, warmup.Take(c.id, &image));
    if (!c.answered) continue;
    const QImage own = BrindleThemeProvider::DecodeImage(c.id);
    EXPECT_EQ(own.isNull(), image.isNull());
    if (!own.isNull()) EXPECT_EQ(Argb(own), Argb(image));
    // Handed over once.
    QImage again;
    EXPECT_FALSE(warmup.Take(c.id, &again));
  }
}

TEST(ThemeImageWarmup, EndedBeforeAnyImageIsAskedFor) {
  // Ended at once, as by a start quit before the first window: every image
  // is either handed over whole or left to the caller, never waited for.
  ThemeImageWarmup warmup(SomeImages());
  warmup.Finish();
  warmup.Finish();
  for (const ThemeImage& listed : SomeImages()) {
    QImage image;
    if (warmup.Take(listed.id, &image))
      EXPECT_EQ(Argb(BrindleThemeProvider::DecodeImage(listed.id)), Argb(image)) << listed.id;
    EXPECT_FALSE(warmup.Take(listed.id, &image)) << listed.id;
  }
  // Destroyed while decoding, nothing taken.
  for (int i = 0; i < 3; ++i) ThemeImageWarmup dropped(SomeImages());
}

TEST(ThemeImageWarmup, TheProviderTakesItsImagesFromTheWarmup) {
  ThemeImageWarmup warmup({kLoginPicture, kMissing, kLoginButton});
  warmup.WaitForDecodingForTesting();
  BrindleThemeProvider plain([] { return QStringList(); }, 96);
  BrindleThemeProvider theme([] { return QStringList(); }, 96);
  theme.SetImageWarmup(&warmup);

  EXPECT_EQ(Argb(*plain.GetImage(kLoginPicture)), Argb(*theme.GetImage(kLoginPicture)));
  // A listed id without a resource is the empty image, as without a warmup.
  EXPECT_TRUE(theme.GetBitmapNamed(kMissing.id)->isNull());
  // One not listed is decoded by the provider itself.
  EXPECT_EQ(Argb(*plain.GetImage(kLoginField)), Argb(*theme.GetImage(kLoginField)));
  // The test marker paints over an image handed over as over its own.
  theme.SetOneXMarkerForTesting(qRgb(255, 0, 255));
  plain.SetOneXMarkerForTesting(qRgb(255, 0, 255));
  EXPECT_EQ(Argb(*plain.GetImage(kLoginButton)), Argb(*theme.GetImage(kLoginButton)));
  // Everything listed was taken.
  QImage image;
  EXPECT_FALSE(warmup.Take(kLoginPicture.id, &image));
  EXPECT_FALSE(warmup.Take(kLoginButton.id, &image));
  EXPECT_FALSE(warmup.Take(kMissing.id, &image));
}

}  // namespace
