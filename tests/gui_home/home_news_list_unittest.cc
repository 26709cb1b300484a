/*
 * Feeds notification lists to the home page's news list and reads back the widgets of the rows it
 * builds. The fixture loads two albums and shows the page; a test then answers the daily-updates
 * request that the page left with the fake, or calls the list directly. Contacts and albums have
 * to be in their models before an answer or a refresh, because rows take names, links and add
 * buttons from them. Add buttons are freed by deferred deletion, so tests run the deferred deletes
 * before looking for what is left. The order of name sources is tested apart, without a page.
 */
#include "brindle/gui/home/home_news_list_view.h"

#include <QLabel>
#include <QPointer>

#include "brindle/data/albums.h"
#include "brindle/data/daily_update_model.h"
#include "brindle/data/gui_data_manager.h"
#include "brindle/data/gui_data_records.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/link.h"
#include "brindle/gui/frame/person_names.h"
#include "brindle/gui/home/home_page.h"
#include "brindle/gui/plain_tool_tip.h"
#include "brindle/gui/themes/ui_texts.h"
#include "core/proto/Protobuf.pb.h"
#include "gtest/gtest.h"
#include "tests/gui_common/wire_messages.h"
#include "tests/gui_home/home_test_util.h"
#include "tests/gui_theme/qt_printers.h"

namespace home_test {
namespace {

// A row's children as "label:text", "link:text[tooltip]", "button[tooltip]".
std::vector<std::string> ChildrenOf(const HomeNewsItemView* row) {
  std::vector<std::string> texts;
  // children() gives the widgets in the order they were added to the row, so comparing the result
  // also checks that the button comes after the sentence.
  for (QObject* object : row->children()) {
    // Link is tried before QLabel, so a link that is a label as well is still listed as a link.
    if (Link* link = qobject_cast<Link*>(object)) {
      texts.push_back("link:" + link->text().toStdString() + "[" + link->toolTip().toStdString() +
                      "]");
    } else if (QLabel* label = qobject_cast<QLabel*>(object)) {
      // Names and messages come from other people; under Qt's default format a label would render
      // markup found in them.
      EXPECT_EQ(Qt::PlainText, label->textFormat());
      texts.push_back("label:" + label->text().toStdString());
    } else if (BitmapButton* button = qobject_cast<BitmapButton*>(object)) {
      texts.push_back("button[" + button->toolTip().toStdString() + "]");
    }
  }
  return texts;
}

// Null once the row has no add button, which is how the tests see that it was taken away.
BitmapButton* AddButtonOf(const HomeNewsItemView* row) {
  return row->findChild<BitmapButton*>(QString(), Qt::FindDirectChildrenOnly);
}

class HomeNewsListTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // Loaded before the page is shown, since a share makes a row just when its album is held: 5
    // and 6 do, 99 does not.
    LoadAlbums({{5, "Summer"}, {6, "Winter"}});
    HomePage* page = ShowHome();
    ASSERT_TRUE(page);
    content_ = static_cast<HomeContentView*>(page->scroll_view()->GetContents());
    list_ = content_->news_list();
  }

  // May be called again in one test to deliver a newer list. A failed assertion here leaves this
  // helper alone, not the calling test.
  void Answer(const scoped_refptr<PushNotificationList>& updates) {
    ASSERT_TRUE(fake()->get_daily_updates.AnswerLast(updates));
  }

  // Both point into the page made by SetUp and must not be used after a test destroys the pages.
  HomeContentView* content_ = nullptr;
  HomeNewsListView* list_ = nullptr;
};

TEST_F(HomeNewsListTest, RowsOfTheThreeKinds) {
  // Taken while the list is still zero high, so the growth checked below is the height of the rows
  // alone.
  const int separator = content_->last_layout().second_separator_y;
  Answer(NotificationList({Share(Id(5), 7, L"bob"), Share(Id(99), 7, L"bob"),
                           AddedAsContact(8, L"carol@x.cn"), Message(L"<b>x</b>")}));
  ASSERT_EQ(3u, list_->rows().size()) << "no row for an album not held";
  const HomeNewsItemView* share = list_->rows()[0];
  const HomeNewsItemView* contact = list_->rows()[1];
  const HomeNewsItemView* message = list_->rows()[2];

  // The mode tells the kind of row: 2 for a shared album, 3 for being added as a contact, 1 for a
  // plain message. The row id is the user the row is about.
  EXPECT_EQ(2, share->mode());
  EXPECT_EQ(7, share->row_id());
  EXPECT_TRUE(share->can_add());
  EXPECT_FALSE(share->added());
  // bob is no contact: named without "你的联系人".
  const std::string share_tip = "bob分享给你相册“Summer”";
  EXPECT_EQ(share_tip, share->tooltip().toStdString());
  // The sentence first, its add-contact button after it, never inside.
  EXPECT_EQ(
      (std::vector<std::string>{"label:bob", "label:分享给你相册", "link:Summer[" + share_tip + "]",
                                "button[添加“bob”为联系人]"}),
      ChildrenOf(share));

  EXPECT_EQ(3, contact->mode());
  EXPECT_EQ(8, contact->row_id());
  EXPECT_EQ("carol@x.cn将你添加为联系人", contact->tooltip().toStdString());
  EXPECT_EQ((std::vector<std::string>{"label:carol@x.cn", "label:将你添加为联系人",
                                      "button[添加“carol@x.cn”为联系人]"}),
            ChildrenOf(contact));
  EXPECT_EQ(Log{"GetAllNewContacts()"}, fake()->LogOf("GetAllNewContacts"))
      << "the new contacts are loaded once";

  // A message is about no user, so its id is -1 and there is nobody to add.
  EXPECT_EQ(1, message->mode());
  EXPECT_EQ(-1, message->row_id());
  EXPECT_FALSE(message->can_add());
  EXPECT_EQ((std::vector<std::string>{"label:<b>x</b>"}), ChildrenOf(message));
  // The label is plain text and keeps the raw string, but Qt renders a tooltip that looks like
  // markup as rich text, so the tooltip needs the escaped form.
  EXPECT_EQ(PlainToolTip(QStringLiteral("<b>x</b>")), message->toolTip());
  EXPECT_NE(QStringLiteral("<b>x</b>"), message->toolTip()) << "markup is escaped";

  // Stacked rows, as wide as their children need; the page makes room.
  for (size_t i = 0; i < list_->rows().size(); ++i) {
    const HomeNewsItemView* row = list_->rows()[i];
    // Rows are 38 high with no gap: the third starts at 2 * 38 = 76 and the list ends at 114.
    EXPECT_EQ(QRect(0, 38 * static_cast<int>(i), row->GetContentWidth(), 38), row->geometry());
  }
  EXPECT_EQ(3 * 38, list_->height());
  EXPECT_EQ(separator + 3 * 38, content_->last_layout().second_separator_y);

  // A new list replaces every row.
  Answer(NotificationList({Message(L"only")}));
  ASSERT_EQ(1u, list_->rows().size());
  EXPECT_EQ(1, list_->rows()[0]->mode());
}

TEST_F(HomeNewsListTest, SharesWithoutAValidAlbumAreSkipped) {
  // Goes straight to the list. Both (0, 0) and (-1, -1) count as no album, so of three shares just
  // the one for album 6 becomes a row.
  list_->OnUpdates(NotificationList(
      {Share(UniqueID(0, 0), 7, L"a"), Share(UniqueID(-1, -1), 7, L"b"), Share(Id(6), 7, L"c")}));
  ASSERT_EQ(1u, list_->rows().size());
  const std::vector<std::string> children = ChildrenOf(list_->rows()[0]);
  // Name, sentence, link and add button; the count is asserted first because the next line indexes
  // into the list.
  ASSERT_EQ(4u, children.size());
  EXPECT_EQ("link:Winter[c分享给你相册“Winter”]", children[2]);
}

TEST_F(HomeNewsListTest, AddingAUserTakesEveryAddButtonOfThatUser) {
  // Gives the model a contact list that is empty, so neither user is a contact yet. Rows 0, 2 and
  // 3 are about user 7, row 1 about user 8.
  KeepContacts(gui_test::ContactList({}));
  Answer(NotificationList({Share(Id(5), 7, L"bob"), AddedAsContact(8, L"carol"),
                           Share(Id(6), 7, L"bob"), AddedAsContact(7, L"bob")}));
  ASSERT_EQ(4u, list_->rows().size());
  const int width_before = list_->rows()[0]->width();
  // A QPointer turns null when its object is deleted, so the checks below can tell a freed button
  // from a hidden one.
  QPointer<BitmapButton> clicked = AddButtonOf(list_->rows()[0]);
  QPointer<BitmapButton> other = AddButtonOf(list_->rows()[2]);
  clicked->click();
  // The button still exists here, as it is inside its own click, but its command is already gone,
  // so another click could not add the user a second time.
  EXPECT_FALSE(list_->rows()[0]->GetCommand(clicked)) << "the command is forgotten";
  RunDeferredDeletes();
  EXPECT_FALSE(clicked) << "the button is freed, not left hidden";
  EXPECT_FALSE(other);
  // Three buttons vanish for one click, yet the service is asked once.
  EXPECT_EQ(std::vector<int64>{7}, AddedContacts()) << "added once";
  for (int i : {0, 2, 3}) {
    const HomeNewsItemView* row = list_->rows()[i];
    EXPECT_FALSE(AddButtonOf(row)) << i;
    EXPECT_FALSE(row->can_add()) << i;
    EXPECT_TRUE(row->added()) << i;
  }
  // Name, sentence and link remain of the four children.
  EXPECT_EQ(3u, ChildrenOf(list_->rows()[0]).size());
  EXPECT_LT(list_->rows()[0]->width(), width_before) << "the row lays out again";
  EXPECT_TRUE(AddButtonOf(list_->rows()[1])) << "another user keeps the button";
  // The row is about user 7, so a removal for user 8 does nothing and says so.
  EXPECT_FALSE(list_->rows()[0]->RemoveAddButton(8));

  AddButtonOf(list_->rows()[1])->click();
  RunDeferredDeletes();
  EXPECT_EQ((std::vector<int64>{7, 8}), AddedContacts());
}

TEST_F(HomeNewsListTest, AUserWhoBecameAContactElsewhereLosesTheButtonOnRefresh) {
  Answer(NotificationList({Share(Id(5), 7, L"bob"), AddedAsContact(8, L"carol"),
                           AddedAsContact(7, L"bob"), Message(L"hi")}));
  ASSERT_EQ(4u, list_->rows().size());
  // Changes the contacts model alone; the rows still show their buttons until the notification on
  // the next line makes the list refresh.
  KeepContacts(gui_test::ContactList({{7, "bob", ""}}));
  root()->modules()->GetDailyUpdateModel()->NotifyObservers();
  RunDeferredDeletes();
  EXPECT_FALSE(AddButtonOf(list_->rows()[0]));
  EXPECT_FALSE(AddButtonOf(list_->rows()[2]));
  // added() means that the user is a contact now, whether or not this list did the adding.
  EXPECT_TRUE(list_->rows()[2]->added());
  EXPECT_TRUE(AddButtonOf(list_->rows()[1]));
  EXPECT_EQ((std::vector<std::string>{"label:hi"}), ChildrenOf(list_->rows()[3]));
  // The refresh only drops buttons; it must not send an add request of its own.
  EXPECT_TRUE(AddedContacts().empty());

  // A user already a contact when the list is built gets no button.
  Answer(NotificationList({AddedAsContact(7, L"bob")}));
  ASSERT_EQ(1u, list_->rows().size());
  EXPECT_FALSE(list_->rows()[0]->can_add());
  EXPECT_EQ((std::vector<std::string>{"label:bob", "label:将你添加为联系人"}),
            ChildrenOf(list_->rows()[0]));
}

// Every row names a user the same way: the contact's name when the user is a
// contact with one, else the notification's own text; a name given later
// reaches the rows at the next refresh. The names are the contacts model's:
// no contacts page is ever made.
TEST_F(HomeNewsListTest, EveryRowNamesAUserTheSameWay) {
  // The notifications below carry the login id of user 7, so the name in the rows can come from
  // this contact alone.
  KeepContacts(gui_test::ContactList({{7, "lin@x.cn", "小林"}}));
  Answer(NotificationList({Share(Id(5), 7, L"lin@x.cn"), AddedAsContact(7, L"lin@x.cn"),
                           AddedAsContact(8, L"carol@x.cn"), Message(L"小林 上传了 6 张照片")}));
  ASSERT_EQ(4u, list_->rows().size());
  // A share row puts "你的联系人" before a contact's name; the added-as-contact row below shows the
  // bare name.
  EXPECT_EQ((std::vector<std::string>{"label:你的联系人小林", "label:分享给你相册",
                                      "link:Summer[你的联系人小林分享给你相册“Summer”]"}),
            ChildrenOf(list_->rows()[0]));
  EXPECT_EQ((std::vector<std::string>{"label:小林", "label:将你添加为联系人"}),
            ChildrenOf(list_->rows()[1]));
  EXPECT_EQ((std::vector<std::string>{"label:carol@x.cn", "label:将你添加为联系人",
                                      "button[添加“carol@x.cn”为联系人]"}),
            ChildrenOf(list_->rows()[2]));

  // Carol is added from the list, and the service's answer names her: the
  // rows are made again with her name, still without the add button.
  AddButtonOf(list_->rows()[2])->click();
  RunDeferredDeletes();
  // The contact is copied because the list it is read from lives only until the end of this
  // statement.
  scoped_refptr<Protobuf::Contact> carol(
      new Protobuf::Contact(gui_test::ContactList({{8, "carol@x.cn", "卡罗"}})->contacts(0)));
  ASSERT_TRUE(fake()->add_new_contact.AnswerLast(carol));
  // The answer puts her name in the contacts model, but the rows take it up at a refresh, so one
  // is asked for here.
  root()->modules()->GetDailyUpdateModel()->NotifyObservers();
  RunDeferredDeletes();
  // The refresh makes new row objects, so rows are fetched from the list again instead of being
  // kept in variables.
  ASSERT_EQ(4u, list_->rows().size());
  EXPECT_EQ((std::vector<std::string>{"label:卡罗", "label:将你添加为联系人"}),
            ChildrenOf(list_->rows()[2]));
  EXPECT_TRUE(list_->rows()[2]->added());
  EXPECT_EQ("卡罗将你添加为联系人", list_->rows()[2]->tooltip().toStdString());
  EXPECT_EQ((std::vector<int64>{8}), AddedContacts());
  EXPECT_EQ(nullptr, root()->navigator()->GetPage(kContactPageId));
}

TEST_F(HomeNewsListTest, ARowWiderThanTheListIsCut) {
  Answer(NotificationList({Share(Id(5), 7, L"a-rather-long-owner-name")}));
  ASSERT_EQ(1u, list_->rows().size());
  HomeNewsItemView* row = list_->rows()[0];
  const int wanted = row->GetContentWidth();
  // The row follows the list's width, so it is now 40 px short of what its children want and the
  // texts have to give that up.
  list_->resize(wanted - 40, list_->height());
  EXPECT_EQ(wanted - 40, row->width());
  const QWidget* link = row->findChild<Link*>();
  ASSERT_TRUE(link);
  EXPECT_LE(link->x() + link->width(), row->width()) << "the last text is shortened";
  // The add button after it keeps its size, inside the row.
  const BitmapButton* button = AddButtonOf(row);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->sizeHint().width(), button->width());
  EXPECT_LE(button->x() + button->width(), row->width());
  // The shortened link must end before the button begins; otherwise the two would overlap although
  // both fit the row.
  EXPECT_GE(button->x(), link->x() + link->width());
}

// A known log with nothing to show says so on a line of its own, as high
// as a row; before the log is known, and once a row shows, it does not.
TEST_F(HomeNewsListTest, AnEmptyLogSaysSo) {
  // isVisibleTo() asks whether the label would show if the list did, so the check does not depend
  // on the host window being on screen.
  EXPECT_FALSE(list_->empty_label()->isVisibleTo(list_)) << "said before the log is known";
  const int separator = content_->last_layout().second_separator_y;
  Answer(NotificationList({}));
  EXPECT_TRUE(list_->rows().empty());
  EXPECT_TRUE(list_->empty_label()->isVisibleTo(list_));
  EXPECT_EQ(UiText(IDS_HOME_NEWS_EMPTY), list_->empty_label()->text());
  EXPECT_EQ(38, list_->height());
  // The line counts in the page layout like one row: the separator moves down by 38.
  EXPECT_EQ(separator + 38, content_->last_layout().second_separator_y);
  // Shares of albums not held show nothing: still empty.
  Answer(NotificationList({Share(Id(99), 7, L"bob")}));
  EXPECT_TRUE(list_->empty_label()->isVisibleTo(list_));
  Answer(NotificationList({Message(L"hi")}));
  EXPECT_FALSE(list_->empty_label()->isVisibleTo(list_));
  // The row takes the place of the empty line; 76 would mean that the line still had its height.
  EXPECT_EQ(38, list_->height());
}

// A user the user has no name for is named as the left panel names the
// sharer of his album, on every row, before his login id.
TEST_F(HomeNewsListTest, ASharerIsNamedAsTheLeftPanelNamesHim) {
  Protobuf::Collection collection;
  collection.set_id(Id(9).ToBytes());
  collection.set_name("Beach");
  collection.set_type(Protobuf::LINKED_IN);
  // The owner ties the sharer's name to user 7. The notifications carry his login id, so the name
  // can come from this album alone.
  collection.set_owner_id(7);
  collection.set_shared_from("小演");
  root()->modules()->GetAlbumsModel()->OnAlbumAdded(AlbumRecordFromCollection(collection));
  Answer(NotificationList({Share(Id(9), 7, L"demo@x.cn"), AddedAsContact(7, L"demo@x.cn")}));
  ASSERT_EQ(2u, list_->rows().size());
  EXPECT_EQ("label:小演", ChildrenOf(list_->rows()[0]).front());
  // This row has no album at all, so the sharer's name has to be found by the user id.
  EXPECT_EQ("label:小演", ChildrenOf(list_->rows()[1]).front());
}

// The order of the names a window knows a person by.
TEST(PersonNames, TheFirstSourceThatKnowsANameWins) {
  const UniqueID album = Id(5);
  const struct {
    const char* contact;
    const char* sharer;
    const char* new_contact;
    const char* name;
  } cases[] = {
      {"阿林", "小林", "Lin", "阿林"},
      {"", "小林", "Lin", "小林"},
      {"", "", "Lin", "Lin"},
      {"", "", "", "lin@x.cn"},
  };
  for (const auto& c : cases) {
    PersonNameSources sources;
    sources.contact = [&](int64 user) {
      return user == 7 ? QString::fromUtf8(c.contact) : QString();
    };
    sources.sharer = [&](int64 user, const UniqueID& shared) {
      // The album is handed through to the source unchanged, since a sharer's name is looked up
      // for a user and an album.
      EXPECT_EQ(album, shared);
      return user == 7 ? QString::fromUtf8(c.sharer) : QString();
    };
    sources.new_contact = [&](int64 user) {
      return user == 7 ? QString::fromUtf8(c.new_contact) : QString();
    };
    EXPECT_EQ(QString::fromUtf8(c.name), PersonName(sources, 7, album, QStringLiteral("lin@x.cn")));
    EXPECT_EQ(QStringLiteral("x"), PersonName(sources, -1, album, QStringLiteral("x")))
        << "no user, no name but the notice's";
  }
  // Sources that were never set are passed over, so a caller may fill in just the ones it has.
  EXPECT_EQ(QStringLiteral("t"), PersonName(PersonNameSources(), 7, album, QStringLiteral("t")));
}

TEST_F(HomeNewsListTest, TheAlbumLinkOpensItsPhotos) {
  Answer(NotificationList({Share(Id(5), 7, L"bob")}));
  ASSERT_EQ(1u, list_->rows().size());
  HomeNewsItemView* row = list_->rows()[0];
  Link* link = row->findChild<Link*>();
  ASSERT_TRUE(link);
  pages_log_.clear();
  // The whole way is checked: the link's command carries album 5, the photos page receives it as a
  // parameter first and is shown after.
  row->LinkClicked(link, 0);
  EXPECT_EQ((Log{"w4k.photos(display album=5|0)", "w4k.photos shown"}), pages_log_);
  // Navigating away leaves the old page to deferred deletion, because the link's handler was still
  // running in it.
  RunDeferredDeletes();
}

TEST_F(HomeNewsListTest, CommandsWithoutAValidAlbumDoNothing) {
  Answer(NotificationList({Share(Id(5), 7, L"bob")}));
  HomeNewsItemView* row = list_->rows()[0];
  pages_log_.clear();
  // Four commands that must be dropped: display without an album, display with the null album, an
  // unknown command, and no parameters at all.
  NavigationParams no_album(kDisplayCommand);
  list_->OnItemCommand(row, &no_album);
  NavigationParams null_album(kDisplayCommand);
  null_album.SetUniqueID(kAlbumParamKey, UniqueID(0, 0));
  list_->OnItemCommand(row, &null_album);
  NavigationParams other("open");
  list_->OnItemCommand(row, &other);
  list_->OnItemCommand(row, nullptr);
  EXPECT_TRUE(pages_log_.empty());
}

TEST_F(HomeNewsListTest, AnswersAfterThePageIsGoneAreDropped) {
  root()->navigator()->DestroyAllPages();
  // The request outlives the page and can still be answered. Nothing is compared afterwards; the
  // test passes when neither the answer nor the notification touches the destroyed list.
  Answer(NotificationList({Message(L"late")}));
  root()->modules()->GetDailyUpdateModel()->NotifyObservers();
}

}  // namespace
}  // namespace home_test
