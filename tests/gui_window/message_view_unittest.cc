/*
 * Tests the message bar that shows push notifications one at a time, from its text rules up to its
 * clicks. The table test calls the text and paging functions with no widget. The fixture tests
 * feed notifications from the small builders into a real bar over a fake data layer, then press
 * its links and compare the flattened line text, the hidden state and the pages the navigator
 * reported. The last test drives the text line alone with a recording delegate. The fixture must
 * start the modules before it fills their models, and destroy the bar before it shuts them down.
 */
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QTest>

#include "brindle/data/albums.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/new_contacts_model.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/frame/message_view.h"
#include "brindle/gui/frame/navigation_params.h"
#include "brindle/gui/frame/page_navigator.h"
#include "brindle/gui/home/item_command_delegate.h"
#include "brindle/gui/home/message_line_view.h"
#include "brindle/gui/view_ids.h"
#include "brindle/gui/view_registry.h"
#include "brindle/shell/program_root.h"
#include "core/account/notification.h"
#include "gtest/gtest.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_window/window_test_util.h"

namespace {

// The number ends up in the low half, which the navigation recorder prints, so Id(5) reads as "5"
// in the expected pages.
UniqueID Id(int64 n) { return UniqueID(n, 0); }

// The sender's name is looked up by the user id; the owner string is what the bar shows when that
// lookup finds nothing.
scoped_refptr<PushNotification> Share(int64 user, const std::wstring& owner,
                                      const UniqueID& album) {
  scoped_refptr<SharedAlbumNotification> share = new SharedAlbumNotification();
  share->event = PUSH_EVENT_SHARE;
  share->user_id = user;
  share->owner_id = owner;
  share->album_id = album;
  return share;
}

// Here the owner is the person who did the adding: the id is tried for a name first, then the
// login id stands in.
scoped_refptr<PushNotification> Added(int64 owner, const std::wstring& login) {
  scoped_refptr<ContactNotification> added = new ContactNotification();
  added->event = PUSH_EVENT_ADDED_AS_CONTACT;
  added->owner_id = owner;
  added->owner_login_id = login;
  return added;
}

// An event the bar has no wording for, used to check the not-shown case.
scoped_refptr<PushNotification> Other() {
  scoped_refptr<PushNotification> other = new PushNotification();
  other->event = PUSH_EVENT_NOVICE;
  return other;
}

// The texts of the line's children, links in brackets.
std::string LineText(MessageLineView* line) {
  std::string text;
  // Direct children come in the order they were added, so the text reads as the line was built;
  // widgets nested inside a child are left out.
  for (QWidget* child : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Link is tried before QLabel, so that a link which is also a label still gets its brackets.
    if (Link* link = qobject_cast<Link*>(child))
      text += "[" + link->text().toStdString() + "]";
    else if (QLabel* label = qobject_cast<QLabel*>(child))
      text += label->text().toStdString();
  }
  return text;
}

TEST(MessageBarTextTest, Table) {
  AlbumRecord named;
  named.id = Id(5);
  named.name = L"<b>x</b>";
  AlbumRecord unnamed;
  // The name stays empty, which makes the link fall back to its general wording.
  unnamed.id = Id(6);
  // User 7 alone has a name; the empty string for the others triggers the fallback to the
  // message's own id.
  auto names = [](int64 user) { return user == 7 ? QStringLiteral("Ann") : QString(); };
  auto albums = [&](const UniqueID& id) -> const AlbumRecord* {
    if (id == named.id) return &named;
    if (id == unnamed.id) return &unnamed;
    return nullptr;
  };
  // A null link means that no link is expected. An unknown album still counts as shown, with empty
  // text, unlike an event of another kind.
  struct Case {
    scoped_refptr<PushNotification> message;
    bool shown;
    const char* text;
    const char* link;
  } cases[] = {
      {Share(7, L"ann@x", Id(5)), true, "Ann 分享给你相册", "<b>x</b>"},
      // An unknown sender: the message's own owner id.
      {Share(8, L"bob@x", Id(5)), true, "bob@x 分享给你相册", "<b>x</b>"},
      {Share(7, L"ann@x", Id(6)), true, "Ann 分享给你相册", "进入该相册"},
      // An unknown or invalid album: no text, no link.
      {Share(7, L"ann@x", Id(9)), true, "", nullptr},
      {Share(7, L"ann@x", UniqueID()), true, "", nullptr},
      {Added(7, L"ann"), true, "Ann 将你添加为联系人", nullptr},
      {Added(8, L"bob"), true, "bob 将你添加为联系人", nullptr},
      {Other(), false, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MessageBarText text = BuildMessageBarText(*c.message, names, albums);
    EXPECT_EQ(c.shown, text.shown);
    EXPECT_EQ(c.text, text.text.toStdString());
    EXPECT_EQ(c.link != nullptr, text.has_link);
    // A null expected link must not reach the comparison, which would read it as a string.
    if (c.link) {
      EXPECT_EQ(c.link, text.link_text.toStdString());
    }
  }
  // Arguments are index, count and step; the result is the new index, or -1 when it would leave
  // the range. From 1 of 3, a step of 1 gives 2; from 2 it would give 3, which equals the count,
  // so -1.
  EXPECT_EQ(-1, GetMessageBarTarget(0, 1, 1));
  EXPECT_EQ(-1, GetMessageBarTarget(0, 3, -1));
  EXPECT_EQ(2, GetMessageBarTarget(1, 3, 1));
  EXPECT_EQ(-1, GetMessageBarTarget(2, 3, 1));
}

class MessageViewTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    gui_test::FakeDataLayerTest::SetUp();
    ASSERT_TRUE(root()->modules()->InitModules());
    AlbumRecord album;
    album.id = Id(5);
    album.name = L"<b>x</b>";
    root()->modules()->GetAlbumsModel()->OnAllAlbums({album});
    // User 7 becomes a known contact; user 8 stays unknown, so messages from 8 show their own id.
    NewContactRecord ann;
    ann.userId = 7;
    ann.loginId = L"ann@x";
    ann.name = L"Ann";
    root()->modules()->GetNewContactsModel()->OnNewContacts({ann});
    parent_ = std::make_unique<QWidget>();
    // The parent widget owns the bar, so bar_ dangles once parent_ is reset.
    bar_ = new MessageView(page_context(), parent_.get());
    root()->navigator()->RegisterFactory(kHomePageId, &pages_);
    root()->navigator()->RegisterFactory(kPhotosPageId, &pages_);
    root()->navigator()->SetHost(&host_);
    root()->navigator()->AddObserver(&navigations_);
  }
  void TearDown() override {
    // The observer and the host are members of this fixture, so the navigator has to let go of
    // both before they go away.
    root()->navigator()->RemoveObserver(&navigations_);
    root()->navigator()->SetHost(nullptr);
    parent_.reset();
    root()->modules()->ShutdownModules();
    gui_test::FakeDataLayerTest::TearDown();
  }

  void Arrive(const scoped_refptr<PushNotification>& message) {
    root()->modules()->GetPushMessageModel();
    bar_->OnNotificationReady(message);
  }
  std::string Text() { return LineText(bar_->text_view()); }
  // Null unless the line holds exactly one link, so a test asserts on it before clicking.
  Link* AlbumLink() {
    QList<Link*> links = bar_->text_view()->findChildren<Link*>(Qt::FindDirectChildrenOnly);
    return links.size() == 1 ? links[0] : nullptr;
  }

  DefaultAppPageFactory<window_test::BlankPage> pages_;
  window_test::NullHost host_;
  window_test::NavigationRecorder navigations_;
  std::unique_ptr<QWidget> parent_;
  MessageView* bar_ = nullptr;
};

TEST_F(MessageViewTest, ShowsOnlyWhileHoldingMessages) {
  EXPECT_EQ(bar_, root()->views()->GetView(VIEW_ID_MESSAGE_BAR));
  // The parent is never shown, so isVisible() would be false throughout; isHidden() tells the
  // bar's own state.
  EXPECT_TRUE(bar_->isHidden());
  EXPECT_EQ(26, bar_->sizeHint().height());
  bar_->setVisible(true);
  EXPECT_TRUE(bar_->isHidden());
  bar_->OnNotificationReady(nullptr);
  EXPECT_TRUE(bar_->isHidden());

  Arrive(Share(7, L"ann@x", Id(5)));
  EXPECT_FALSE(bar_->isHidden());
  EXPECT_EQ("Ann 分享给你相册[<b>x</b>]", Text());
  // Service text stays text.
  EXPECT_EQ(Qt::PlainText, AlbumLink()->textFormat());
  EXPECT_FALSE(bar_->previous_link()->isEnabled());
  EXPECT_FALSE(bar_->next_link()->isEnabled());
  EXPECT_TRUE(bar_->separator()->isHidden());

  // A second message only enables "下一条".
  Arrive(Added(8, L"bob"));
  EXPECT_EQ(0, bar_->index());
  EXPECT_EQ("Ann 分享给你相册[<b>x</b>]", Text());
  EXPECT_FALSE(bar_->previous_link()->isEnabled());
  EXPECT_TRUE(bar_->next_link()->isEnabled());
  EXPECT_FALSE(bar_->separator()->isHidden());

  bar_->LinkClicked(bar_->next_link(), 0);
  EXPECT_EQ(1, bar_->index());
  EXPECT_EQ("bob 将你添加为联系人", Text());
  EXPECT_TRUE(bar_->previous_link()->isEnabled());
  EXPECT_FALSE(bar_->next_link()->isEnabled());
  // Calling the handler directly gets past the disabled link, which would not take a mouse click,
  // and so tests the range check itself.
  bar_->LinkClicked(bar_->next_link(), 0);  // Past the last: nothing.
  EXPECT_EQ(1, bar_->index());
  bar_->LinkClicked(bar_->previous_link(), 0);
  EXPECT_EQ(0, bar_->index());
  bar_->LinkClicked(bar_->previous_link(), 0);
  EXPECT_EQ(0, bar_->index());

  bar_->ButtonPressed(bar_->close_button());
  EXPECT_TRUE(bar_->isHidden());
  EXPECT_EQ(0, bar_->message_count());
  // A hidden, empty bar stays hidden (returning from the photo detail).
  bar_->setVisible(true);
  EXPECT_TRUE(bar_->isHidden());

  // After a close the next message is message 0 again.
  Arrive(Added(7, L"ann"));
  EXPECT_FALSE(bar_->isHidden());
  EXPECT_EQ(0, bar_->index());
  EXPECT_EQ("Ann 将你添加为联系人", Text());
}

TEST_F(MessageViewTest, TheAlbumLinkOpensTheAlbum) {
  Arrive(Share(7, L"ann@x", Id(5)));
  Arrive(Share(8, L"bob@x", Id(5)));
  ASSERT_TRUE(AlbumLink());
  // With several messages the bar stays.
  QTest::mouseClick(AlbumLink(), Qt::LeftButton);
  EXPECT_FALSE(bar_->isHidden());
  // The recorder writes page, command and album, here the low half of Id(5).
  EXPECT_EQ(std::vector<std::string>{"w4k.photos display 5"}, navigations_.pages);

  // The only message's album closes the bar first.
  bar_->Close();
  Arrive(Share(8, L"bob@x", Id(5)));
  EXPECT_EQ("bob@x 分享给你相册[<b>x</b>]", Text());
  QTest::mouseClick(AlbumLink(), Qt::LeftButton);
  EXPECT_TRUE(bar_->isHidden());
  EXPECT_EQ(2u, navigations_.pages.size());
  EXPECT_EQ("w4k.photos display 5", navigations_.pages.back());

  // Without a message a click does nothing.
  NavigationParams params("display");
  params.SetUniqueID(kAlbumParamKey, Id(5));
  // The params are valid, so it is the empty bar that stops the navigation: the count stays at the
  // two earlier clicks.
  bar_->OnItemCommand(bar_->text_view(), &params);
  EXPECT_EQ(2u, navigations_.pages.size());
}

TEST_F(MessageViewTest, ViewAllClosesAndOpensTheHomePage) {
  Arrive(Added(7, L"ann"));
  Arrive(Added(8, L"bob"));
  bar_->LinkClicked(bar_->view_all_link(), 0);
  EXPECT_TRUE(bar_->isHidden());
  EXPECT_EQ(0, bar_->message_count());
  EXPECT_EQ(std::vector<std::string>{"w4k.home"}, navigations_.pages);
}

TEST_F(MessageViewTest, OtherEventsAreKeptButNotShown) {
  Arrive(Other());
  EXPECT_FALSE(bar_->isHidden());
  EXPECT_EQ("", Text());
  Arrive(Added(7, L"ann"));
  // The new message does not move the index, so the blank first message stays in view until "next"
  // is pressed.
  EXPECT_EQ("", Text());
  bar_->LinkClicked(bar_->next_link(), 0);
  EXPECT_EQ("Ann 将你添加为联系人", Text());
}

// Records the line's commands.
class RecordingDelegate : public ItemCommandDelegate {
 public:
  void OnItemCommand(QWidget* view, const NavigationParams* params) override {
    // The command is copied before the line is cleared, because clearing drops the commands the
    // line holds.
    commands.push_back(params->command());
    if (clear_line) static_cast<MessageLineView*>(view)->Clear();
  }
  std::vector<std::string> commands;
  bool clear_line = false;
};

TEST_F(MessageViewTest, LineHandsLinkParamsToItsDelegate) {
  MessageLineView line(*page_context().theme());
  RecordingDelegate delegate;
  line.AddLabel(QStringLiteral("<i>a</i>"));
  NavigationParams params("display");
  Link* with = line.AddLink(QStringLiteral("b"), &params);
  Link* without = line.AddLink(QStringLiteral("c"), nullptr);
  EXPECT_EQ("<i>a</i>[b][c]", LineText(&line));
  EXPECT_EQ(Qt::NoFocus, with->focusPolicy());
  line.LinkClicked(with, 0);  // No delegate yet.
  line.SetDelegate(&delegate);
  line.LinkClicked(without, 0);
  line.LinkClicked(with, 0);
  // Of the three clicks one is recorded: the first had no delegate and the second link has no
  // command.
  EXPECT_EQ(std::vector<std::string>{"display"}, delegate.commands);
  // A delegate may clear the line from the click.
  delegate.clear_line = true;
  QPointer<Link> link = with;
  QTest::mouseClick(with, Qt::LeftButton);
  EXPECT_EQ(2u, delegate.commands.size());
  // Cleared links leave the line at once, before they are deleted.
  EXPECT_EQ("", LineText(&line));
  EXPECT_FALSE(line.GetCommand(with));
  // Deferred deletions wait for an event loop, which this test does not run, so they are delivered
  // by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(link);
}

}  // namespace
