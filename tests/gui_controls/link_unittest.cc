/*
 * Sends mouse and key events to links and checks who hears of an activation, how colour and
 * underline follow the state, and which addresses are opened. The fixture replaces the static URL
 * opener with one that records, so an opening shows up as an entry in a list. A test that sets its
 * own listener receives the clicks there and expects no opening. A test that leaves the default
 * listener in place follows the click through the address check to the recorder.
 */
#include "brindle/gui/controls/link.h"

#include <vector>

#include <QTest>

#include "brindle/gui/themes/brindle_theme_provider.h"
#include "gtest/gtest.h"
#include "tests/gui_theme/qt_printers.h"

namespace {

// The two vectors grow together, so flags[i] belongs to clicks[i].
class RecordingLinkListener : public LinkListener {
 public:
  void LinkClicked(Link* source, int event_flags) override {
    clicks.push_back(source);
    flags.push_back(event_flags);
  }
  std::vector<Link*> clicks;
  std::vector<int> flags;
};

// Records the URLs the default listener opens.
class LinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // The opener is static and so shared by all links, and the lambda captures the fixture. It
    // therefore has to be taken out again in TearDown, or later links would call into a destroyed
    // object.
    Link::SetUrlOpenerForTesting([this](const QUrl& url) {
      opened.push_back(url.toString());
      return true;
    });
  }
  void TearDown() override { Link::SetUrlOpenerForTesting(nullptr); }

  // A shown link of `text`.
  std::unique_ptr<Link> MakeLink(const QString& text) {
    auto link = std::make_unique<Link>(theme, text);
    // Sizing to the hint before showing gives the link a real area, so that positions such as (2,
    // 2) used by the tests lie inside it.
    link->resize(link->sizeHint());
    link->show();
    return link;
  }

  // Links are made from this provider and live as locals of the test bodies, so they are gone
  // before it is.
  BrindleThemeProvider theme;
  std::vector<QString> opened;
};

// Left and middle buttons activate, the right one does not, which is why the count stays at 2
// after the third click. Setting a listener replaces the default one, hence no opening, and
// clicking also moves the focus to the link.
TEST_F(LinkTest, MouseClickTellsTheListener) {
  RecordingLinkListener listener;
  auto link = MakeLink(QStringLiteral("查看全部"));
  link->set_listener(&listener);
  QTest::mouseClick(link.get(), Qt::LeftButton, Qt::ControlModifier);
  ASSERT_EQ(listener.clicks.size(), 1u);
  EXPECT_EQ(listener.clicks[0], link.get());
  // The event flags carry Qt's modifier bits, so they can be tested against Qt::ControlModifier
  // directly.
  EXPECT_TRUE(listener.flags[0] & Qt::ControlModifier);
  QTest::mouseClick(link.get(), Qt::MiddleButton);
  EXPECT_EQ(listener.clicks.size(), 2u);
  QTest::mouseClick(link.get(), Qt::RightButton);
  EXPECT_EQ(listener.clicks.size(), 2u);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(link->window()->focusWidget(), link.get());
}

TEST_F(LinkTest, KeyboardActivates) {
  RecordingLinkListener listener;
  auto link = MakeLink(QStringLiteral("上一条"));
  link->set_listener(&listener);
  link->setFocus();
  // Three keys but two clicks: Space and Return activate, a letter does not.
  QTest::keyClick(link.get(), Qt::Key_Space);
  QTest::keyClick(link.get(), Qt::Key_Return);
  QTest::keyClick(link.get(), Qt::Key_A);
  EXPECT_EQ(listener.clicks.size(), 2u);
}

TEST_F(LinkTest, DraggingOffAndReleasingOutsideDoesNotClick) {
  RecordingLinkListener listener;
  auto link = MakeLink(QStringLiteral("下一条"));
  link->set_listener(&listener);
  QTest::mousePress(link.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_TRUE(link->pressed());
  EXPECT_TRUE(link->underlined());
  EXPECT_EQ(link->current_color(), link->highlighted_color());
  // Built by hand to put the pointer outside with the button still down. For a move Qt reports no
  // changed button, so the held one goes in the second button argument. sendEvent delivers it
  // before returning, which lets the checks follow at once.
  QMouseEvent drag(QEvent::MouseMove, QPointF(500, 500), QPointF(500, 500), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(link.get(), &drag);
  EXPECT_FALSE(link->pressed());
  EXPECT_FALSE(link->underlined());
  EXPECT_EQ(link->current_color(), link->normal_color());
  // The release still reaches the link, but dragging off has already cleared the pressed state, so
  // it does not count as a click.
  QTest::mouseRelease(link.get(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
  EXPECT_TRUE(listener.clicks.empty());
}

// Disabling has to act on four things together: the colour, the mouse, the keyboard and the
// cursor. Enabling the link again must bring the hand cursor back.
TEST_F(LinkTest, DisabledLinkIgnoresInputAndUsesTheDisabledColour) {
  RecordingLinkListener listener;
  auto link = MakeLink(QStringLiteral("管理"));
  link->set_listener(&listener);
  link->SetDisabledColor(0xffdcdcdc);
  link->setEnabled(false);
  EXPECT_EQ(link->current_color(), 0xffdcdcdcu);
  QTest::mouseClick(link.get(), Qt::LeftButton);
  link->setFocus();
  QTest::keyClick(link.get(), Qt::Key_Return);
  EXPECT_TRUE(listener.clicks.empty());
  EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
  link->setEnabled(true);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkTest, ColoursRestyle) {
  auto link = MakeLink(QStringLiteral("登出"));
  link->SetNormalColor(0xff5a5434);
  link->SetHighlightedColor(0xffff6600);
  EXPECT_EQ(link->current_color(), 0xff5a5434u);
  // The palette's WindowText is what the label draws its text with, so it has to change along with
  // current_color(), both when a colour is set and when the link is pressed.
  EXPECT_EQ(link->palette().color(QPalette::WindowText).rgba(), 0xff5a5434u);
  QTest::mousePress(link.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_EQ(link->palette().color(QPalette::WindowText).rgba(), 0xffff6600u);
  QTest::mouseRelease(link.get(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
}

TEST_F(LinkTest, DefaultListenerOpensOnlyWebAddresses) {
  struct Case {
    QString text;
    QString url;  // set with SetURL when not empty
    bool opens;
  } cases[] = {
      {QStringLiteral("帮助"), QStringLiteral("https://example.com/help"), true},
      {QStringLiteral("http://example.com/a"), QString(), true},
      {QStringLiteral("calc.exe"), QString(), false},
      {QStringLiteral("帮助"), QStringLiteral("file:///etc/passwd"), false},
      {QStringLiteral("帮助"), QStringLiteral("javascript:alert(1)"), false},
      {QStringLiteral("帮助"), QStringLiteral("/bin/sh"), false},
      {QStringLiteral("帮助"), QStringLiteral("http://"), false},
  };
  for (const Case& c : cases) {
    // The list belongs to the fixture, so without this the openings of earlier cases would add to
    // the count.
    opened.clear();
    auto link = MakeLink(c.text);
    // SetURL is skipped for an empty entry so that GetURL() falls back to the text.
    if (!c.url.isEmpty()) link->SetURL(c.url);
    QTest::mouseClick(link.get(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u)
        << c.text.toStdString() << " " << c.url.toStdString();
    if (c.opens) {
      EXPECT_EQ(opened[0], link->GetURL());
    }
  }
}

TEST_F(LinkTest, KeyboardOpensTheAddressThroughTheDefaultListener) {
  auto link = MakeLink(QStringLiteral("注册帐号"));
  link->SetURL(QStringLiteral("https://example.com/register"));
  link->setFocus();
  QTest::keyClick(link.get(), Qt::Key_Return);
  QTest::keyClick(link.get(), Qt::Key_Space);
  EXPECT_EQ(opened, std::vector<QString>({QStringLiteral("https://example.com/register"),
                                          QStringLiteral("https://example.com/register")}));
}

TEST_F(LinkTest, EmptyAddressOpensNothing) {
  Link link(theme);
  EXPECT_FALSE(Link::OpenUrl(QString()));
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkTest, UrlIsTheTextUntilSet) {
  Link link(theme, QStringLiteral("https://example.com"));
  EXPECT_EQ(link.GetURL(), QStringLiteral("https://example.com"));
  link.SetURL(QStringLiteral("https://example.org"));
  EXPECT_EQ(link.GetURL(), QStringLiteral("https://example.org"));
}

// Plain text format makes markup in a caption appear literally instead of being interpreted.
TEST_F(LinkTest, TextIsPlain) {
  Link link(theme, QStringLiteral("<a href='x'>y</a>"));
  EXPECT_EQ(link.textFormat(), Qt::PlainText);
  EXPECT_EQ(std::string(link.GetClassName()), "views/Link");
}

// A plain Link is underlined while pressed and loses the line when the pointer leaves. Link2 has
// to keep it through each restyling, here a new colour and disabling.
TEST_F(LinkTest, Link2IsAlwaysUnderlined) {
  Link2 link(theme);
  link.setText(QStringLiteral("修改头像"));
  EXPECT_TRUE(link.underlined());
  link.SetNormalColor(0xffe39545);
  EXPECT_TRUE(link.underlined());
  link.setEnabled(false);
  EXPECT_TRUE(link.underlined());
  EXPECT_EQ(std::string(link.GetClassName()), "views/Link2");
}

}  // namespace
