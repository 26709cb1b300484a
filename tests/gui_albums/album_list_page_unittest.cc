// The album list pages on the fake data layer: what they list, their
// buttons, keys, menus, confirmations, creation and rename.
#include "brindle/gui/albums/album_list_page.h"

#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "brindle/gui/albums/title_views.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/file_dialog.h"
#include "brindle/gui/dialogs/alert_box_view.h"
#include "brindle/gui/dialogs/constrained_view.h"
#include "brindle/gui/frame/main_ui_hub.h"
#include "brindle/gui/frame/view_makers.h"
#include "brindle/gui/themes/ui_texts.h"
#include "brindle/shell/program_root.h"
#include "gtest/gtest.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_models/models_test.h"
#include "tests/gui_nav/nav_test_util.h"
#include "tests/gui_theme/fake_clock_timer.h"

namespace {

using gui_test::Collection;
using gui_test::Id;

// The commands' fixed numbers.
std::vector<int> Numbers(const std::vector<AlbumMenuCommand>& commands) {
  // The range constructor turns each command into an int by implicit conversion, so the
  // expectations compare plain numbers in menu order.
  return std::vector<int>(commands.begin(), commands.end());
}

// The first argument is false for the own albums page and the second is true over an item, as
// ContextMenusByPlace bears out with six entries there and create alone beside the items. Whole
// vectors are compared, so a changed order fails as surely as a missing command.
TEST(AlbumListPageRules, MenusByPageAndPlace) {
  EXPECT_EQ((std::vector<int>{200, 201, 203, 204, 205, 206}),
            Numbers(GetAlbumMenuCommands(false, true)));
  EXPECT_EQ((std::vector<int>{207}), Numbers(GetAlbumMenuCommands(false, false)));
  EXPECT_EQ((std::vector<int>{200, 205, 208}), Numbers(GetAlbumMenuCommands(true, true)));
  // Beside the items the other page has no commands at all, so an empty vector is a regular result
  // that callers must expect.
  EXPECT_TRUE(GetAlbumMenuCommands(true, false).empty());
}

// Share and download need exactly one selected album, remove takes one or more, and the other flag
// switches off remove alone. One album with the flag set therefore gives share and download
// without remove, while two with the flag set give nothing.
TEST(AlbumListPageRules, ButtonsBySelectionCount) {
  struct Case {
    int selected;
    bool other;
    bool share, download, remove;
  } cases[] = {
      {0, false, false, false, false}, {1, false, true, true, true}, {2, false, false, false, true},
      {5, false, false, false, true},  {1, true, true, true, false}, {2, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " other " << c.other);
    const AlbumButtonStates states = GetAlbumButtonStates(c.selected, c.other);
    EXPECT_EQ(c.share, states.share);
    EXPECT_EQ(c.download, states.download);
    EXPECT_EQ(c.remove, states.remove);
  }
}

class FileDialogRecorder : public FileDialogRunner {
 public:
  // Returning an empty list leaves the page without any path to work on, so a test sees which
  // dialog was asked for and nothing is read from disk.
  QStringList Run(QWidget* owner, const FileDialogRequest& request) override {
    requests.push_back(request);
    return QStringList();
  }
  std::vector<FileDialogRequest> requests;
};

class AlbumListPageTest : public gui_test::ModelsTest {
 protected:
  // The base comes first because root() and the fake data layer are used by every later step. The
  // world and the navigator hooks must stand before MakePage builds a page on them.
  void SetUp() override {
    gui_test::ModelsTest::SetUp();
    // From here on a page asking for files reaches the recorder and no dialog blocks the test. The
    // runner is handed over as a bare pointer into the fixture, so TearDown has to put nullptr
    // back.
    SetFileDialogRunnerForTesting(&dialogs_);
    world_ = std::make_unique<nav_test::ProgramPageWorld>(root(), &log_);
    // Opening an album navigates to the photos page; this fake gives that navigation a target,
    // which DeleteAndEnterKeys relies on.
    root()->navigator()->RegisterFactory(kPhotosPageId, &photos_);
    root()->navigator()->AddObserver(&navigations_);
    // The album lists here are the service's: a synchronisation completed
    // (until then an empty page says the albums are on their way).
    fake()->Raise(&Brindle::DataEventObserver::OnSyncCompleted);
  }
  // Runs roughly opposite to SetUp: the observer leaves while the navigator still exists, the
  // widgets go next, then the world, and the base last.
  void TearDown() override {
    root()->navigator()->RemoveObserver(&navigations_);
    // The page must go before its parent. It is a Qt child of parent_, so deleting the parent
    // first would delete the page too and page_ would then delete it a second time.
    page_.reset();
    parent_.reset();
    // Objects queued with deleteLater are destroyed here, while the world and the models they may
    // refer to still exist.
    nav_test::RunDeferredDeletes();
    world_.reset();
    SetFileDialogRunnerForTesting(nullptr);
    root()->modules()->ShutdownModules();
    gui_test::ModelsTest::TearDown();
    // A second pass picks up whatever the world, the module shutdown and the base queued after the
    // first one.
    nav_test::RunDeferredDeletes();
  }

  // A page in a shown parent, 800 x 600 (children built).
  template <class Page>
  Page* MakePage() {
    // Call this once per test: assigning a new parent_ deletes the old parent together with the
    // old page, which page_ would still point to.
    parent_ = std::make_unique<QWidget>();
    parent_->resize(800, 600);
    Page* page = new Page(page_context());
    // Both page_ and the Qt parent refer to the page as its owner. That works because a widget
    // being destroyed takes itself off its parent, so after page_.reset() the parent has nothing
    // left to delete.
    page_.reset(page);
    page->setParent(parent_.get());
    page->resize(800, 600);
    // The cancel delay runs on clock_, so time passes only when a test calls Advance.
    page->set_cancel_timer(clock_.CreateTimer());
    // Shown last on purpose: showing a parent shows its children too, while a child added to a
    // parent already on screen stays hidden until it is shown itself.
    parent_->show();
    return page;
  }

  // Replaces the selection in the list only. A test that goes on to look at the buttons calls
  // OnSelectionChanged itself.
  void Select(AlbumListPage* page, std::initializer_list<int> indices) {
    page->list()->ClearSelection();
    for (int index : indices) page->list()->SetItemSelected(index, true);
  }

  // Gives null both when no dialog is open and when the topmost one holds something other than a
  // confirmation. Only the top of the stack is looked at, so a box beneath another dialog is not
  // found.
  ConfirmBoxView* TopConfirm() {
    ConstrainedView* top = world_->window()->client->stack()->top();
    return top ? dynamic_cast<ConfirmBoxView*>(top->contents()) : nullptr;
  }

  // The ASSERT leaves only this helper, so a test goes on after a missing box and fails again at
  // its own checks.
  void AnswerConfirm(bool ok) {
    ConfirmBoxView* box = TopConfirm();
    ASSERT_TRUE(box);
    QTest::mouseClick(ok ? box->ok_button() : box->cancel_button(), Qt::LeftButton);
    // Deletions queued by the closing box happen now, so the next TopConfirm call does not meet
    // leftovers of this one.
    nav_test::RunDeferredDeletes();
  }

  // Reads the names from the tiles in list order and converts them to UTF-8, so a comparison
  // checks the order and the number of tiles as well as the titles.
  std::vector<std::string> Titles(AlbumListPage* page) {
    std::vector<std::string> names;
    for (int i = 0; i < page->list()->GetItemCount(); ++i)
      names.push_back(QString::fromStdWString(page->GetItem(i)->name()).toStdString());
    return names;
  }

  // The event goes straight to the given widget, whichever one has the focus.
  void Key(QWidget* target, Qt::Key key) { QTest::keyClick(target, key); }

  FileDialogRecorder dialogs_;
  // Declared before world_ and photos_ because both are given its address.
  nav_test::Log log_;
  std::unique_ptr<nav_test::ProgramPageWorld> world_;
  nav_test::FakePageFactory photos_{"photos", false, &log_};
  nav_test::RecordingNavigatorObserver navigations_;
  FakeClock clock_;
  std::unique_ptr<QWidget> parent_;
  // Declared after parent_, so destruction in reverse order keeps the rule that the page goes
  // before its parent.
  std::unique_ptr<AlbumListPage> page_;
};

TEST_F(AlbumListPageTest, OwnPageListsOwnAlbumsAndItsButtonsFollowTheSelection) {
  // One album of each kind: the plain one and the one shared out belong on the own page, while the
  // LINKED_IN and FROM_QUE_LORA ones must be left out.
  LoadAlbums({Collection(1, "a"), Collection(2, "b", Protobuf::LINKED_OUT),
              Collection(3, "f", Protobuf::LINKED_IN),
              Collection(4, "q", Protobuf::FROM_QUE_LORA)});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Titles(page));
  // There is no tip object at all while the list has tiles; the null also tells a test that the
  // page is not in its empty state.
  EXPECT_EQ(nullptr, page->empty_tip());
  EXPECT_TRUE(page->GetItem(1)->shared_out());
  EXPECT_TRUE(page->create_button()->isEnabled());

  struct Case {
    std::vector<int> selected;
    bool share, download, remove;
  } cases[] = {{{}, false, false, false}, {{0}, true, true, true}, {{0, 1}, false, false, true}};
  // These are the rows of ButtonsBySelectionCount for 0, 1 and 2 albums, now read from the real
  // buttons to show that the page applies the rule.
  for (const Case& c : cases) {
    page->list()->ClearSelection();
    for (int index : c.selected) page->list()->SetItemSelected(index, true);
    // The handler is called directly, so the buttons are computed for exactly this selection,
    // whatever the list reports by itself.
    page->OnSelectionChanged(page->list());
    EXPECT_EQ(c.share, page->share_button()->isEnabled());
    EXPECT_EQ(c.download, page->download_button()->isEnabled());
    EXPECT_EQ(c.remove, page->delete_button()->isEnabled());
  }
  // Arrow keys move the selection without telling the page; the key reaches
  // it through the list's parents.
  Select(page, {0, 1});
  page->OnSelectionChanged(page->list());
  page->list()->setFocus();
  // From two selected albums Left leaves one. Share is off for two and on for one, so its state
  // shows that the page recomputed the buttons after the key.
  Key(page->list(), Qt::Key_Left);
  EXPECT_EQ(1u, page->list()->selection().size());
  EXPECT_TRUE(page->share_button()->isEnabled());
}

TEST_F(AlbumListPageTest, RepeatedAddLeavesOneTileAndRemovalLeavesNone) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  // This add comes through the data layer, so the model holds album 2 as well; the calls that
  // follow address the page alone.
  fake()->Raise(&Brindle::DataEventObserver::OnAlbumAdded, Collection(2, "b"));
  ASSERT_EQ(2, page->list()->GetItemCount());
  // The model reports an album it already holds once more.
  page->OnAlbumAdded(Id(2));
  // An import takes another handler than an add, and it too must look for an existing tile before
  // appending.
  page->OnAlbumImported(Id(1));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), Titles(page));
  page->OnAlbumDeleted(Id(2));
  EXPECT_EQ((std::vector<std::string>{"a"}), Titles(page));
  // The id list and the tiles are kept side by side, index for index, so a removal has to shorten
  // both.
  EXPECT_EQ(1u, page->album_ids().size());
  page->OnAlbumDeleted(Id(1));
  EXPECT_EQ(0, page->list()->GetItemCount());
  ASSERT_NE(nullptr, page->empty_tip());
  // An empty own page offers a button in its tip, unlike the shared page in SharedPageFilters.
  EXPECT_NE(nullptr, page->empty_tip()->link_button());
}

TEST_F(AlbumListPageTest, SharedPageFilters) {
  // The owners Ann and Anna are chosen so that one name is the beginning of the other: a filter
  // that compared only the start would list both x and y for Ann.
  scoped_refptr<Protobuf::Collection> from_ann = Collection(3, "x", Protobuf::LINKED_IN);
  from_ann->set_shared_from("Ann");
  scoped_refptr<Protobuf::Collection> from_anna = Collection(5, "y", Protobuf::LINKED_IN);
  from_anna->set_shared_from("Anna");
  LoadAlbums(
      {Collection(1, "own"), from_ann, Collection(4, "q", Protobuf::FROM_QUE_LORA), from_anna});
  SharedAlbumsPage* page = MakePage<SharedAlbumsPage>();
  // Before a command the shared page lists nothing; its tip has no button.
  EXPECT_EQ(0, page->list()->GetItemCount());
  ASSERT_NE(nullptr, page->empty_tip());
  EXPECT_EQ(nullptr, page->empty_tip()->link_button());

  // Each command replaces the previous listing and sets the title mode. The owner rows match the
  // whole name with its case: Ann finds only x, and ann finds nothing yet still switches the title
  // to mode 4.
  struct Case {
    const char* command;
    const wchar_t* owner;
    std::vector<std::string> listed;
    int mode;
  } cases[] = {
      {"friends", nullptr, {"x", "y"}, 3},
      {"quelora", nullptr, {"q"}, 2},
      {"owner", L"Ann", {"x"}, 4},
      {"owner", L"ann", {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    NavigationParams params(c.command);
    // Only the owner rows carry this key; the other commands are sent without it.
    if (c.owner) params.SetString(kOwnerParamKey, c.owner);
    page->SetParams(&params);
    EXPECT_EQ(c.listed, Titles(page));
    EXPECT_EQ(c.mode, page->title_view()->mode());
  }
  // In other-albums mode the refuse button stays disabled and does nothing.
  NavigationParams quelora("quelora");
  page->SetParams(&quelora);
  Select(page, {0});
  page->OnSelectionChanged(page->list());
  EXPECT_FALSE(page->delete_button()->isEnabled());
  // The handler is called directly because a click on a disabled button would never reach it. This
  // shows that the page itself also refuses, not only the button state.
  page->ButtonPressed(page->delete_button());
  EXPECT_EQ(nullptr, TopConfirm());

  // All friends: an album shared later by any friend is appended.
  NavigationParams friends("friends");
  page->SetParams(&friends);
  scoped_refptr<Protobuf::Collection> later = Collection(6, "z", Protobuf::LINKED_IN);
  // Bob owns none of the albums loaded before, so the new tile proves that this mode does not
  // filter by a known owner.
  later->set_shared_from("Bob");
  fake()->Raise(&Brindle::DataEventObserver::OnAlbumAdded, later);
  EXPECT_EQ((std::vector<std::string>{"x", "y", "z"}), Titles(page));
}

TEST_F(AlbumListPageTest, DeleteAndEnterKeys) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  Select(page, {1});
  // Enter with a single album selected opens it. The observer records one navigation, made of the
  // page id and the command.
  Key(page, Qt::Key_Return);
  ASSERT_EQ(1u, navigations_.seen.size());
  EXPECT_EQ("w4k.photos:display", navigations_.seen[0]);

  // The same question is asked twice, cancelled first and accepted second, so the single
  // DeleteAlbum entry at the end can only come from the accepted one.
  Key(page, Qt::Key_Delete);
  ASSERT_TRUE(TopConfirm());
  EXPECT_EQ(UiText(IDS_ALBUMS_DELETE), TopConfirm()->title());
  // The question names the album, on its own line above the text.
  ASSERT_TRUE(TopConfirm()->subject_label());
  EXPECT_EQ(QStringLiteral("“b”"), TopConfirm()->subject_label()->text());
  EXPECT_EQ(UiText(IDS_ALBUMS_DELETE_TEXT), TopConfirm()->label()->text());
  AnswerConfirm(false);
  EXPECT_TRUE(fake()->LogOf("DeleteAlbum").empty());
  Key(page, Qt::Key_Delete);
  AnswerConfirm(true);
  // The fake logs the request without raising OnAlbumDeleted, which is why both tiles are still
  // there afterwards.
  EXPECT_EQ(1u, fake()->LogOf("DeleteAlbum").size());
  // The tile goes when the model reports the deletion.
  EXPECT_EQ(2, page->list()->GetItemCount());
}

TEST_F(AlbumListPageTest, SharedPageRefusesButIgnoresDelete) {
  scoped_refptr<Protobuf::Collection> shared = Collection(3, "x", Protobuf::LINKED_IN);
  LoadAlbums({shared});
  SharedAlbumsPage* page = MakePage<SharedAlbumsPage>();
  NavigationParams friends("friends");
  // Needed before selecting: the shared page lists nothing until it has had a command, so index 0
  // would have no tile.
  page->SetParams(&friends);
  Select(page, {0});
  // On this page the key is ignored even though an album is selected; the same action is reachable
  // through the button alone.
  Key(page, Qt::Key_Delete);
  EXPECT_EQ(nullptr, TopConfirm());
  page->ButtonPressed(page->delete_button());
  ASSERT_TRUE(TopConfirm());
  EXPECT_EQ(UiText(IDS_ALBUMS_REFUSE_TITLE), TopConfirm()->title());
  ASSERT_TRUE(TopConfirm()->subject_label());
  EXPECT_EQ(QStringLiteral("“x”"), TopConfirm()->subject_label()->text());
  // Earlier requests are dropped so that the count after the answer covers only what accepting the
  // refusal sends.
  fake()->ClearLog();
  AnswerConfirm(true);
  EXPECT_EQ(1u, fake()->log().size());
}

TEST_F(AlbumListPageTest, ContextMenusByPlace) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  std::vector<QStringList> menus;
  // The runner takes the place of showing the menu and returns at once, so the test does not wait
  // for input. Its 0 stands for nothing chosen.
  page->set_menu_runner([&](QMenu* menu, const QPoint&) {
    QStringList labels;
    for (QAction* action : menu->actions()) labels << action->text();
    menus.push_back(labels);
    return 0;
  });
  page->RunContextMenu(QPoint(), false);
  page->RunContextMenu(QPoint(), true);
  ASSERT_EQ(2u, menus.size());
  EXPECT_EQ(QStringList{UiText(IDS_ALBUMS_CREATE)}, menus[0]);
  // Six labels match the six commands MenusByPageAndPlace expects for an item of the own page, and
  // rename is the fourth of them.
  EXPECT_EQ(6, menus[1].size());
  EXPECT_EQ(UiText(IDS_ALBUMS_RENAME), menus[1][3]);

  // A right click beside the items opens the menu there.
  menus.clear();
  // The click is sent to the page itself, near the lower right of its 800 x 600 area and far from
  // the single tile.
  QTest::mouseClick(page, Qt::RightButton, Qt::NoModifier, QPoint(700, 500));
  ASSERT_EQ(1u, menus.size());
  EXPECT_EQ(QStringList{UiText(IDS_ALBUMS_CREATE)}, menus[0]);
}

// The menu carries the page's commands and hands back the one chosen, and
// only a command that menu offered.
TEST_F(AlbumListPageTest, OnlyACommandTheMenuOfferedRuns) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  // With an album selected a delete would have something to act on, so the absence of a
  // confirmation below is due to the offer check and not to an empty selection.
  Select(page, {0});
  int chosen = 0;
  std::vector<int> offered;
  // The runner captures chosen by reference, so one runner serves every round. It notes the
  // numbers carried in the actions' data before answering.
  page->set_menu_runner([&](QMenu* menu, const QPoint&) {
    offered.clear();
    for (QAction* action : menu->actions()) offered.push_back(action->data().toInt());
    return chosen;
  });
  // Beside the items only "新建相册" is offered: nothing chosen, a delete or
  // a number of no command runs nothing.
  for (int command : {0, static_cast<int>(ALBUM_MENU_DELETE), 12345}) {
    // Three kinds of answer are tried: zero, a real command this menu does not hold, and a number
    // outside the commands.
    chosen = command;
    page->RunContextMenu(QPoint(), false);
    EXPECT_EQ(std::vector<int>{ALBUM_MENU_CREATE}, offered);
    EXPECT_TRUE(fake()->LogOf("CreateAlbum").empty()) << command;
    EXPECT_FALSE(TopConfirm()) << command;
  }
  // The counterpart of the loop: an offered command goes through the same runner and does run, so
  // the silence before was not a runner being ignored.
  chosen = ALBUM_MENU_CREATE;
  page->RunContextMenu(QPoint(), false);
  EXPECT_EQ(1u, fake()->LogOf("CreateAlbum").size());
}

TEST_F(AlbumListPageTest, CreateOpensTheEditorOnArrivalAndIgnoresASecondCreate) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  // Set before the press because the fake answers the creation with this id, and the page
  // remembers the answer as its pending album.
  fake()->next_album_id = Id(9);
  page->ButtonPressed(page->create_button());
  // The button and this direct call are two ways to the same creation. The first is still waiting
  // for its album, so the second sends nothing and the log stays at one.
  page->CreateAlbum();
  EXPECT_EQ(1u, fake()->LogOf("CreateAlbum").size());
  EXPECT_EQ(Id(9), page->pending_album());
  // The album that arrives has the pending id 9. That match appends the tile at index 1 and opens
  // its name editor.
  fake()->Raise(&Brindle::DataEventObserver::OnAlbumAdded, Collection(9, "新建相册"));
  ASSERT_EQ(2, page->list()->GetItemCount());
  EXPECT_TRUE(page->GetItem(1)->IsRenaming());
  EXPECT_EQ(Id(9), page->rename_album());
  // The next creation is allowed again.
  page->CreateAlbum();
  // The log was not cleared, so two means one request from before the arrival and one from after
  // it.
  EXPECT_EQ(2u, fake()->LogOf("CreateAlbum").size());
}

TEST_F(AlbumListPageTest, RenameFollowsTheAlbumNotTheIndex) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b"), Collection(3, "c")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  Select(page, {2});
  // Index 2 is album 3, and the page must remember the album's id: the deletion below moves it to
  // index 1.
  page->RenameSelectedAlbum();
  QLineEdit* field = page->GetItem(2)->GetEditorTextfield();
  ASSERT_TRUE(field);
  EXPECT_EQ(QStringLiteral("c"), field->selectedText());
  // An album before it goes: the rename follows its album.
  fake()->Raise(&Brindle::DataEventObserver::OnAlbumDeleted, Id(1));
  ASSERT_EQ(2, page->list()->GetItemCount());
  // Looked up again through the new index, so the test does not depend on the earlier pointer.
  field = page->GetItem(1)->GetEditorTextfield();
  ASSERT_TRUE(field);
  field->setText(QStringLiteral("新名字"));
  // Return saves: the editor closes, and the new name has to show in both the tile and the model
  // record of album 3.
  Key(field, Qt::Key_Return);
  EXPECT_FALSE(page->GetItem(1)->IsRenaming());
  EXPECT_EQ(L"新名字", page->GetItem(1)->name());
  EXPECT_EQ(L"新名字", albums()->FindAlbum(Id(3))->name);
  nav_test::RunDeferredDeletes();

  // The album under rename goes: the rename ends unsaved.
  Select(page, {1});
  // The list now holds albums 2 and 3, so index 1 is album 3 again, the one whose deletion is
  // reported next.
  page->RenameSelectedAlbum();
  page->OnAlbumDeleted(Id(3));
  EXPECT_TRUE(page->rename_album().IsUnset());
  // A reload ends it too.
  Select(page, {0});
  page->RenameSelectedAlbum();
  // Makes sure a rename is really under way; without it the check after Reload would pass even if
  // none had begun.
  EXPECT_FALSE(page->rename_album().IsUnset());
  page->Reload();
  EXPECT_TRUE(page->rename_album().IsUnset());
  EXPECT_FALSE(page->GetItem(0)->IsRenaming());
}

TEST_F(AlbumListPageTest, EscapeCancelsAfter100Ms) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  Select(page, {0});
  page->RenameSelectedAlbum();
  QLineEdit* field = page->GetItem(0)->GetEditorTextfield();
  ASSERT_TRUE(field);
  field->setText(QStringLiteral("zzz"));
  // Escape only starts the timer. At 99 ms the editor is still open, and the one further
  // millisecond makes the 100 that close it.
  Key(field, Qt::Key_Escape);
  EXPECT_TRUE(page->GetItem(0)->IsRenaming());
  clock_.Advance(99);
  EXPECT_TRUE(page->GetItem(0)->IsRenaming());
  clock_.Advance(1);
  EXPECT_FALSE(page->GetItem(0)->IsRenaming());
  EXPECT_EQ(L"a", page->GetItem(0)->name());
  // The typed zzz reached neither the tile nor the service, so a cancelled rename costs no
  // request.
  EXPECT_TRUE(fake()->LogOf("RenameAlbum").empty());
}

TEST_F(AlbumListPageTest, PressThenClickOnTheNameOfTheOnlySelectedAlbumRenames) {
  LoadAlbums({Collection(1, "a"), Collection(2, "b")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  // The tiles must have their final places before item->pos() is read for the points below.
  page->list()->FlushLayout();
  AlbumGridItem* item = page->GetItem(0);
  // The handlers take points in the list's coordinates, hence the tile's position plus an offset.
  // Within the tile, (40, 130) lies in the name area, which starts at y 123, and (40, 40) lies on
  // the cover.
  const QPoint on_label = item->pos() + QPoint(40, 130);
  const QPoint on_cover = item->pos() + QPoint(40, 40);
  // Not selected yet: the press selects, nothing is armed.
  page->OnItemPressed(0, on_label);
  EXPECT_TRUE(page->rename_album().IsUnset());
  Select(page, {0});
  // The album is now the only one selected, but a press on the cover still arms nothing.
  page->OnItemPressed(0, on_cover);
  EXPECT_TRUE(page->rename_album().IsUnset());
  page->OnItemPressed(0, on_label);
  EXPECT_EQ(Id(1), page->rename_album());
  // The press only noted the album; the editor opens with the click that follows it.
  page->OnItemClicked(0, on_label);
  EXPECT_TRUE(item->IsRenaming());
}

TEST_F(AlbumListPageTest, HoverButtonsAndExportReachTheController) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  page->list()->FlushLayout();
  page->GetItem(0)->SetHot(true);
  EXPECT_EQ(page->GetItem(0), page->hover_bar()->parentWidget());
  // Nothing is selected here, so the request for files comes from the album under the hover bar.
  page->ButtonPressed(page->hover_add_photo_button());
  ASSERT_EQ(1u, dialogs_.requests.size());
  EXPECT_EQ(FileDialogRequest::OPEN_FILES, dialogs_.requests[0].kind);
  Select(page, {0});
  // Download works on the selection instead, and asks for a folder where the hover button asked
  // for files.
  page->ButtonPressed(page->download_button());
  ASSERT_EQ(2u, dialogs_.requests.size());
  EXPECT_EQ(FileDialogRequest::CHOOSE_FOLDER, dialogs_.requests[1].kind);
  // The bar is never the page's child and outlives the items.
  EXPECT_NE(page, page->hover_bar()->parentWidget());
  // A reload drops the tiles, and Qt deletes a widget's children with it. The bar has to be taken
  // off its tile first, and a null parent shows that it was.
  page->Reload();
  EXPECT_EQ(nullptr, page->hover_bar()->parentWidget());
}

TEST_F(AlbumListPageTest, DeleteAndAddPhotoCommands) {
  LoadAlbums({Collection(1, "a")});
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  NavigationParams remove("delete");
  // The album comes from the parameter, so the command works without any selection on the page.
  remove.SetUniqueID(kAlbumParamKey, Id(1));
  page->SetParams(&remove);
  AnswerConfirm(true);
  EXPECT_EQ(1u, fake()->LogOf("DeleteAlbum").size());
  NavigationParams add("add_photo");
  add.SetUniqueID(kAlbumParamKey, Id(1));
  page->SetParams(&add);
  EXPECT_EQ(1u, dialogs_.requests.size());
  // Without an id nothing happens.
  NavigationParams bare("delete");
  // The earlier box was answered and closed, so a box found here could only have come from this
  // command without an id.
  page->SetParams(&bare);
  EXPECT_EQ(nullptr, TopConfirm());
}

}  // namespace

namespace {

TEST_F(AlbumListPageTest, ScreenshotOfThirtyAlbums) {
  // Called for the request it sends, not for its result: AnswerLast below needs an open request to
  // answer.
  albums()->GetAllAlbumIds(nullptr);
  scoped_refptr<Protobuf::CollectionList> list(new Protobuf::CollectionList);
  // Every fourth album is shared out and every seventh gets a very long name, so the picture shows
  // badges and cut titles; number 28 has both.
  for (int n = 1; n <= 30; ++n) {
    *list->add_collection() =
        *Collection(n, "相册 " + std::to_string(n) + (n % 7 == 0 ? " 一个很长很长的名字" : ""),
                    n % 4 == 0 ? Protobuf::LINKED_OUT : Protobuf::NONE);
  }
  ASSERT_TRUE(fake()->get_all_albums.AnswerLast(list));
  MyAlbumsPage* page = MakePage<MyAlbumsPage>();
  page->list()->FlushLayout();
  ASSERT_EQ(30, page->list()->GetItemCount());
  // Album 2 is selected and album 3 is hot below, which puts both tile states into one picture.
  Select(page, {1});
  page->OnSelectionChanged(page->list());
  page->GetItem(2)->SetHot(true);
  // Only the saving is checked; the picture itself is compared with nothing.
  EXPECT_TRUE(nav_test::SaveArtefact(page, QStringLiteral("own_albums_30")));
}

}  // namespace
