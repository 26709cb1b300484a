// What the program leaves for later at its start still comes right when it
// is needed: a theme picture is decoded when its view first needs it, and is
// then the theme's own image; the login view's hidden form decodes its
// picture only once its tab is chosen; the application's window icon is
// made after the first window has painted.

#include <memory>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "brindle/data/gui_data_manager.h"
#include "brindle/gui/controls/image_view.h"
#include "brindle/gui/login/login_form.h"
#include "brindle/gui/login/login_rules.h"
#include "brindle/gui/login/new_login_view.h"
#include "brindle/gui/themes/brindle_theme_provider.h"
#include "brindle/gui/themes/theme_constants.h"
#include "brindle/shell/deferred_app_icon.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"

namespace {

// The view drawn alone, `size` large.
QImage Drawn(ImageView* view, const QSize& size) {
  view->resize(size);
  QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  view->render(&drawn);
  return drawn;
}

// Whether `image` was decoded while the theme painted its images over in
// `kMarker`: a picture decoded when the view was given it is not.
const QRgb kMarker = qRgb(255, 0, 255);
bool DecodedWhileMarked(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return image.pixel(x, y) == kMarker;
  return false;
}

TEST(StartUp, ThemePictureIsDecodedWhenFirstNeeded) {
  // Each first use of the view: asked for its image, measured, drawn.
  const struct {
    const char* use;
    void (*first_use)(ImageView* view);
  } cases[] = {
      {"image", [](ImageView* view) { (void)view->image(); }},
      {"size hint", [](ImageView* view) { (void)view->sizeHint(); }},
      {"drawn", [](ImageView* view) { (void)Drawn(view, QSize(200, 150)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use);
    {
      // Given the picture, then the marker: decoded at its first use.
      BrindleThemeProvider theme([] { return QStringList(); }, 96);
      ImageView lazy(theme);
      lazy.SetImage(kLoginPicture);
      theme.SetOneXMarkerForTesting(kMarker);
      c.first_use(&lazy);
      theme.SetOneXMarkerForTesting(0);
      EXPECT_TRUE(DecodedWhileMarked(lazy.image()));
    }
    // Decoded then, the theme's own image (its twin found through it),
    // sized and drawn as a view given the decoded image at once.
    BrindleThemeProvider theme([] { return QStringList(); }, 96);
    ImageView lazy(theme);
    lazy.SetImage(kLoginPicture);
    c.first_use(&lazy);
    const QImage* own = theme.GetImage(kLoginPicture);
    ASSERT_FALSE(own->isNull());
    EXPECT_EQ(lazy.image().cacheKey(), own->cacheKey());
    EXPECT_NE(theme.HiDpiTwin(lazy.image()), nullptr);
    ImageView eager(theme);
    eager.SetImage(*own);
    EXPECT_EQ(lazy.sizeHint(), eager.sizeHint());
    EXPECT_EQ(lazy.sizeHint(), own->size());
    EXPECT_EQ(Drawn(&lazy, QSize(200, 150)), Drawn(&eager, QSize(200, 150)));
  }
}

TEST(StartUp, ThemePictureReplacedBeforeUseIsNeverDecoded) {
  BrindleThemeProvider theme([] { return QStringList(); }, 96);
  ImageView view(theme);
  view.SetImage(kLoginPicture);
  theme.SetOneXMarkerForTesting(kMarker);
  QImage given(4, 3, QImage::Format_ARGB32);
  given.fill(Qt::red);
  view.SetImage(given);
  EXPECT_EQ(view.image(), given);
  EXPECT_EQ(view.sizeHint(), QSize(4, 3));
  // And none at all: an empty image.
  view.SetImage(kNoThemeImage);
  EXPECT_TRUE(view.image().isNull());
  EXPECT_EQ(view.sizeHint(), QSize(0, 0));
  // The picture the view was first given was never decoded: the theme
  // decodes it only now, marked.
  EXPECT_TRUE(DecodedWhileMarked(*theme.GetImage(kLoginPicture)));
}

class StartUpLoginViewTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    root()->modules()->InitModules();
  }
  void TearDown() override {
    view_.reset();
    root()->modules()->ShutdownModules();
    FakeDataLayerTest::TearDown();
  }

  std::unique_ptr<NewLoginView> view_;
};

TEST_F(StartUpLoginViewTest, HiddenFormDecodesItsPictureWhenItsTabIsChosen) {
  BrindleThemeProvider* theme = root()->theme();
  view_ = std::make_unique<NewLoginView>(page_context(), [] {});
  view_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
  (void)view_->grab();
  ImageView* partner_picture = view_->form(LOGIN_KIND_PARTNER)->findChild<ImageView*>();
  ASSERT_NE(partner_picture, nullptr);
  ASSERT_FALSE(view_->form(LOGIN_KIND_PARTNER)->isVisible());
  // Only images decoded from now on are marked.
  theme->SetOneXMarkerForTesting(kMarker);

  view_->SelectKind(LOGIN_KIND_PARTNER);
  ASSERT_TRUE(view_->form(LOGIN_KIND_PARTNER)->isVisible());
  (void)view_->grab();
  theme->SetOneXMarkerForTesting(0);
  // The partner picture, decoded once shown, is the theme's.
  EXPECT_TRUE(DecodedWhileMarked(partner_picture->image()));
  EXPECT_EQ(partner_picture->image().cacheKey(), theme->GetImage(kPartnerLoginPicture)->cacheKey());
  // The own form's was decoded for the first paint.
  ImageView* own_picture = view_->form(LOGIN_KIND_OWN)->findChild<ImageView*>();
  ASSERT_NE(own_picture, nullptr);
  EXPECT_FALSE(DecodedWhileMarked(own_picture->image()));
}

}  // namespace

namespace {

// An icon of one colour, told apart by its pixel.
QIcon ColourIcon(QRgb colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(QColor::fromRgb(colour));
  return QIcon(pixmap);
}

QRgb IconColour(const QIcon& icon) {
  if (icon.isNull()) return 0;
  return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

// The application's icon as each case found it, given back after.
class DeferredAppIconTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(QIcon());
  }
  void TearDown() override { QGuiApplication::setWindowIcon(saved_); }

  // A window painting itself once, as the first frame does.
  static void PaintAWindow() {
    QWidget window;
    window.resize(40, 30);
    (void)window.grab();
  }

  QIcon saved_;
};

TEST_F(DeferredAppIconTest, IconIsMadeOnceAfterTheFirstPaint) {
  const QRgb kIconColour = qRgb(10, 200, 30);
  int made = 0;
  DeferredAppIcon deferred([&made, kIconColour] {
    ++made;
    return ColourIcon(kIconColour);
  });
  // Events before any paint: nothing made.
  QCoreApplication::processEvents();
  EXPECT_EQ(0, made);
  EXPECT_TRUE(QGuiApplication::windowIcon().isNull());

  // The paint itself does not make it: the turn after it does.
  PaintAWindow();
  EXPECT_EQ(0, made);
  QCoreApplication::processEvents();
  EXPECT_EQ(1, made);
  EXPECT_EQ(kIconColour, IconColour(QGuiApplication::windowIcon()));

  // A window shown then has it; later paints make no other.
  QWidget later;
  EXPECT_EQ(kIconColour, IconColour(later.windowIcon()));
  PaintAWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(1, made);
}

TEST_F(DeferredAppIconTest, GoneBeforeItsTurnMakesNoIcon) {
  // Gone before any paint, and gone between the paint and its turn.
  for (const bool painted : {false, true}) {
    SCOPED_TRACE(painted ? "after the paint" : "before any paint");
    int made = 0;
    {
      DeferredAppIcon deferred([&made] {
        ++made;
        return ColourIcon(qRgb(200, 0, 0));
      });
      if (painted) PaintAWindow();
    }
    PaintAWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(0, made);
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
  }
}

TEST_F(DeferredAppIconTest, NullIconLeavesTheApplicationsIcon) {
  const QRgb kOwn = qRgb(0, 0, 250);
  QGuiApplication::setWindowIcon(ColourIcon(kOwn));
  int made = 0;
  DeferredAppIcon deferred([&made] {
    ++made;
    return QIcon();
  });
  PaintAWindow();
  QCoreApplication::processEvents();
  EXPECT_EQ(1, made);
  EXPECT_EQ(kOwn, IconColour(QGuiApplication::windowIcon()));
}

}  // namespace
