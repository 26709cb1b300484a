/*
 * Drives the contact page and its add, edit and delete dialogs against a fake data layer.
 * KeepContacts supplies a contact list, the page builds its rows from the model, and outgoing
 * requests pile up in the fake, where a test counts them and may answer them late. Much of the
 * checking concerns lifetimes: reloads replace row widgets, and dialogs or the page may vanish
 * before a reply arrives. Replaced rows are deleted through the event queue, so widget counts are
 * meaningful only after FlushDeletes. Tests choose whether a list exists before or after MakePage.
 */
#include "brindle/gui/contact/contact_page.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "brindle/data/gui_data_manager.h"
#include "brindle/data/notification_model.h"
#include "brindle/gui/contact/add_contact_dialog.h"
#include "brindle/gui/contact/contact_dialogs.h"
#include "brindle/gui/contact/contact_list_view.h"
#include "brindle/gui/controls/bitmap_button.h"
#include "brindle/gui/controls/bitmap_check_box.h"
#include "brindle/gui/controls/empty_tip_view.h"
#include "brindle/gui/controls/image_textfield.h"
#include "brindle/shell/program_root.h"
#include "brindle/shell/workflow_controller.h"
#include "core/proto/Protobuf.pb.h"
#include "tests/gui_common/fake_data_layer.h"
#include "tests/gui_common/gui_test.h"
#include "tests/gui_common/scoped_program_config.h"
#include "tests/gui_common/wire_messages.h"

namespace {

// The partner service's account type the add-contact dialog is told of.
const wchar_t kKorvexDomain[] = L"korvex.cn";

using gui_test::ContactList;

class ContactPageTest : public gui_test::FakeDataLayerTest {
 protected:
  void SetUp() override {
    FakeDataLayerTest::SetUp();
    // The user's own id throughout: it is the owner in add requests, and it is refused as a new
    // contact and left out of search results.
    fake()->current_user_id = 7;
  }
  // The page goes first and its deferred deletions run while the fake data layer still exists. The
  // recorded photo requests are dropped after that, and the base class is torn down last.
  void TearDown() override {
    page_.reset();
    FlushDeletes();
    fake()->download_face_photo.Clear();
    FakeDataLayerTest::TearDown();
  }
  // Not part of SetUp, because a page made before any list is kept starts unloaded, while one made
  // afterwards is filled at once. Tests need both orders.
  void MakePage() {
    page_ = std::make_unique<ContactPage>(page_context());
    page_->resize(700, 500);
    page_->show();
    RunPending();
  }
  void FlushDeletes() {
    // Qt holds back deleteLater() objects until control returns to an event loop, and a test body
    // never gets there. Asking for this event type explicitly forces the deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunPending();
  }
  // The rows as "id:memo", in list order.
  std::string Rows() {
    // An empty list gives an empty string. Two contacts give, for example, "5:A 6:B".
    std::string text;
    for (ContactItemView* row : page_->list()->items()) {
      if (!text.empty()) text += " ";
      text += std::to_string(row->contact_id()) + ":" + row->contact()->memo();
    }
    return text;
  }
  // Searches the widget tree rather than the list, so rows dropped from the list but not yet
  // deleted are counted as well. That is how leftover rows are noticed.
  int RowWidgets() { return page_->findChildren<ContactItemView*>().size(); }
  // Writes a picture for people to look at. No test outcome depends on it.
  void SaveRender(QWidget* widget, const char* name) {
    QDir().mkpath(QStringLiteral(BRINDLE_TASKS_ARTEFACT_DIR));
    widget->grab().save(QStringLiteral(BRINDLE_TASKS_ARTEFACT_DIR "/") + name);
  }

  std::unique_ptr<ContactPage> page_;
};

// An empty model accepts every id, the user's own included; after a load the
// own id and listed ids are refused.
TEST_F(ContactPageTest, CanAddContact) {
  MakePage();
  EXPECT_FALSE(page_->loaded());
  EXPECT_TRUE(page_->CanAddContact(7));
  page_->AddContact(9);  // nothing before the first list
  EXPECT_TRUE(fake()->add_new_contact.empty());

  KeepContacts(ContactList({}));
  page_->ReloadContacts();
  // An empty list still counts as loaded. The model holds nothing, though, so the own id is still
  // accepted on the next line.
  EXPECT_TRUE(page_->loaded());
  EXPECT_TRUE(page_->CanAddContact(7));

  KeepContacts(ContactList({{5, "a@x.cn", "A"}}));
  page_->ReloadContacts();
  const struct {
    int64 id;
    bool can;
  } kCases[] = {{7, false}, {5, false}, {6, true}};
  for (const auto& c : kCases) EXPECT_EQ(c.can, page_->CanAddContact(c.id)) << c.id;
}

TEST_F(ContactPageTest, ReloadsShowEachContactOnceAndDeleteOldRows) {
  KeepContacts(ContactList({{5, "a@x.cn", "A"}, {6, "b@x.cn", "B"}}));
  MakePage();
  EXPECT_TRUE(page_->loaded());  // the list was already kept
  EXPECT_EQ("5:A 6:B", Rows());
  EXPECT_EQ(nullptr, page_->empty_tip());
  // Repeats the reload because leftovers would add up: if old rows survived, the count would be 4
  // after the first round instead of 2.
  for (int i = 0; i < 3; ++i) {
    page_->ReloadContacts();
    FlushDeletes();
    EXPECT_EQ("5:A 6:B", Rows());
    EXPECT_EQ(2, RowWidgets());
  }
  SaveRender(page_.get(), "contact_page.png");
}

TEST_F(ContactPageTest, AnAddAnsweredAfterASyncListedItShowsOnce) {
  KeepContacts(ContactList({{5, "a@x.cn", "A"}}));
  MakePage();
  // The request is left unanswered on purpose, so that the list containing contact 8 arrives
  // before the reply to the add.
  page_->AddContact(8);
  ASSERT_EQ(1u, fake()->add_new_contact.size());
  EXPECT_EQ(8, fake()->add_new_contact.arg<0>(0)->contractid());
  EXPECT_EQ(7, fake()->add_new_contact.arg<0>(0)->ownerid());
  KeepContacts(ContactList({{5, "a@x.cn", "A"}, {8, "c@x.cn", "C"}}));
  page_->ReloadContacts();
  // Copies the contact out of a one-entry list, giving the reply an object of its own with the
  // same id as the row already shown.
  scoped_refptr<Protobuf::Contact> added(
      new Protobuf::Contact(ContactList({{8, "c@x.cn", "C"}})->contacts(0)));
  // The late reply must find contact 8 already listed; appending it blindly would show the row
  // twice.
  ASSERT_TRUE(fake()->add_new_contact.AnswerLast(added));
  EXPECT_EQ("5:A 8:C", Rows());
}

TEST_F(ContactPageTest, EmptyListShowsThePlaceholderUnderTheHeader) {
  KeepContacts(ContactList({}));
  MakePage();
  ASSERT_NE(nullptr, page_->empty_tip());
  // The header takes the top 70 pixels, and 500 - 70 leaves 430 for the placeholder.
  EXPECT_EQ(QRect(0, 70, 700, 430), page_->empty_tip()->geometry());
  SaveRender(page_.get(), "contact_page_empty.png");
}

TEST_F(ContactPageTest, RenameSendsOnlyARealChange) {
  KeepContacts(ContactList({{5, "a@x.cn", "Anna"}}));
  MakePage();
  ContactItemView* row = page_->list()->FindItem(5);
  // `sent` is a running total over the cases. "ANNA" differs from "Anna" only in letter case and
  // sends nothing, "Anne" sends the first request, and clearing the name counts as a real change
  // and sends the second.
  const struct {
    const char* typed;
    size_t sent;
    const char* shown;
  } kCases[] = {{"ANNA", 0, "Anna"}, {"Anne", 1, "Anne"}, {"", 2, ""}};
  // The same row pointer serves all the cases, which works only because nothing reloads the page
  // in between. Each case gets a fresh dialog filled with the memo the previous one left.
  for (const auto& c : kCases) {
    EditContactDialog dialog(*page_context().theme(), row);
    dialog.SetContact(row->contact());
    dialog.field()->SetText(QString::fromUtf8(c.typed));
    dialog.ok_button()->click();
    EXPECT_EQ(c.sent, fake()->modify_new_contact.size()) << c.typed;
    EXPECT_EQ(std::string(c.shown), row->contact()->memo());
  }
  EditContactDialog dialog(*page_context().theme(), row);
  dialog.SetContact(row->contact());
  dialog.resize(dialog.sizeHint());
  dialog.field()->line_edit()->setText(QString(25, QChar('x')));
  // Of the 25 characters put in, 20 remain.
  EXPECT_EQ(20, dialog.field()->text().size());
  SaveRender(&dialog, "edit_contact_dialog.png");
}

// A reload replaced the row while the dialog was open: it acts on the new
// row of the same contact, on nothing once the contact is gone.
TEST_F(ContactPageTest, DialogsFollowTheContactAcrossReloads) {
  KeepContacts(ContactList({{5, "a@x.cn", "A"}, {6, "b@x.cn", "B"}}));
  MakePage();
  auto edit =
      std::make_unique<EditContactDialog>(*page_context().theme(), page_->list()->FindItem(5));
  edit->SetContact(page_->list()->FindItem(5)->contact());
  auto remove = std::make_unique<DeleteContactDialog>(*page_context().theme(), QString("?"),
                                                      page_->list()->FindItem(6));
  page_->ReloadContacts();
  // Really destroys the rows the dialogs were opened on. Without it the old widgets would still be
  // alive, and a dialog holding on to a stale row could go unnoticed.
  FlushDeletes();
  edit->field()->SetText("Z");
  edit->ok_button()->click();
  EXPECT_EQ("5:Z 6:B", Rows());
  EXPECT_EQ(1u, fake()->modify_new_contact.size());

  // Contact 6 is missing from this list while its delete dialog is still open, so confirming must
  // neither send a request nor touch the remaining row.
  KeepContacts(ContactList({{5, "a@x.cn", "Z"}}));
  page_->ReloadContacts();
  FlushDeletes();
  remove->ok_button()->click();
  EXPECT_EQ("5:Z", Rows());
  EXPECT_TRUE(fake()->delete_new_contact.empty());
}

TEST_F(ContactPageTest, DeleteDialog) {
  KeepContacts(ContactList({{5, "a@x.cn", "A"}}));
  MakePage();
  {
    DeleteContactDialog dialog(*page_context().theme(), QString::fromUtf8("是否删除当前联系人？"),
                               page_->list()->FindItem(5));
    // The question names the contact on its own line above it.
    dialog.SetSubject(QString::fromUtf8("\"A\""));
    ASSERT_TRUE(dialog.subject_label());
    EXPECT_EQ(QString::fromUtf8("\"A\""), dialog.subject_label()->text());
    EXPECT_EQ(QString::fromUtf8("是否删除当前联系人？"), dialog.message_label()->text());
    // Compares the lower edge of the subject with the top of the message, so the two may touch but
    // not overlap.
    EXPECT_LE(dialog.subject_label()->geometry().bottom(), dialog.message_label()->y());
    // A name too long for the line is shortened, whole in the tooltip.
    const QString long_name = QString(60, QChar('x'));
    dialog.SetSubject(long_name);
    EXPECT_NE(long_name, dialog.subject_label()->text());
    EXPECT_EQ(long_name, dialog.subject_label()->toolTip());
    dialog.SetSubject(QString::fromUtf8("\"A\""));
    dialog.resize(dialog.sizeHint());
    SaveRender(&dialog, "delete_contact_dialog.png");
    // Enter is sent both to the dialog and directly to its OK button. Neither may delete the
    // contact; that takes an actual click.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &enter);
    QCoreApplication::sendEvent(dialog.ok_button(), &enter);
    EXPECT_TRUE(fake()->delete_new_contact.empty());
    EXPECT_EQ("5:A", Rows());
    dialog.ok_button()->click();
  }
  ASSERT_EQ(1u, fake()->delete_new_contact.size());
  EXPECT_EQ(5, fake()->delete_new_contact.arg<0>(0)->contractid());
  // The row disappears without the test answering the request. The placeholder comes back because
  // this was the last contact.
  EXPECT_EQ("", Rows());
  EXPECT_NE(nullptr, page_->empty_tip());
  FlushDeletes();
  // Checked only after the flush, as the removed row's widget may still be waiting for deletion
  // before that.
  EXPECT_EQ(0, RowWidgets());
}

TEST_F(ContactPageTest, FacePhotos) {
  KeepContacts(ContactList({{5, "a@x.cn", "A"}, {6, "b@x.cn", "B"}}));
  MakePage();
  // Building the rows asks for one photo per contact, in list order, so request 0 belongs to
  // contact 5 and request 1 to contact 6.
  ASSERT_EQ(2u, fake()->download_face_photo.size());
  EXPECT_EQ(5, fake()->download_face_photo.arg<0>(0));
  // Taken before any reply, so this is the default picture that failed downloads must leave in
  // place.
  const QImage before = page_->list()->FindItem(5)->face_photo();
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  // Encodes the picture in memory, so the reply carries genuine PNG bytes without needing a file.
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  // Not a picture, or a failed download: the default stays.
  ASSERT_TRUE(fake()->AnswerFacePhoto(0, true, "GIF89a not really"));
  // The bytes are valid this time but the download is reported as failed, so the flag alone must
  // be enough to reject them.
  ASSERT_TRUE(fake()->AnswerFacePhoto(0, false, png.toStdString()));
  EXPECT_EQ(before, page_->list()->FindItem(5)->face_photo());
  ASSERT_TRUE(fake()->AnswerFacePhoto(0, true, png.toStdString()));
  EXPECT_EQ(QSize(8, 8), page_->list()->FindItem(5)->face_photo().size());
  // A photo after the page is gone does nothing.
  page_.reset();
  FlushDeletes();
  // Request 1 was still open when the page was destroyed. The fake can still deliver the reply,
  // which must not reach the deleted row.
  EXPECT_TRUE(fake()->AnswerFacePhoto(1, true, png.toStdString()));
}

TEST_F(ContactPageTest, RowAreasAndSelection) {
  // The points probe the edges of the edit area: x 401 and 449 are inside, 400 and 450 just
  // outside. AreaAt is called without a row, so no page is needed yet.
  const struct {
    QPoint point;
    ContactItemView::Area area;
  } kCases[] = {{{401, 6}, ContactItemView::kAreaEdit},    {{400, 6}, ContactItemView::kAreaNone},
                {{449, 24}, ContactItemView::kAreaEdit},   {{450, 10}, ContactItemView::kAreaNone},
                {{470, 10}, ContactItemView::kAreaDelete}, {{100, 10}, ContactItemView::kAreaNone}};
  for (const auto& c : kCases) EXPECT_EQ(c.area, ContactItemView::AreaAt(c.point)) << c.point.x();

  KeepContacts(ContactList({{5, "a@x.cn", "A"}, {6, "b@x.cn", "B"}}));
  MakePage();
  ContactItemView* a = page_->list()->FindItem(5);
  ContactItemView* b = page_->list()->FindItem(6);
  page_->model()->SelectContact(a->contact());
  a->SetSelected(true);
  // Both rows are marked by hand while the model still has the first contact selected. The model
  // is then told of the second one, and the first row must drop its mark in response.
  b->SetSelected(true);
  page_->model()->SelectContact(b->contact());
  EXPECT_FALSE(a->selected());
  EXPECT_TRUE(b->selected());
}

}  // namespace

namespace {

scoped_refptr<Protobuf::AccountList> Accounts(
    std::initializer_list<std::tuple<int64, const char*, const char*>> specs) {
  scoped_refptr<Protobuf::AccountList> list(new Protobuf::AccountList);
  for (const auto& spec : specs) {
    Protobuf::Account* account = list->add_accounts();
    account->set_user_id(std::get<0>(spec));
    account->set_login_id(std::get<1>(spec));
    account->set_account_type(std::get<2>(spec));
    account->set_nick_name(std::string("n") + std::get<1>(spec));
  }
  return list;
}

// A left click on a tick box, as the mouse makes it.
void Tick(QWidget* box) {
  const QPointF centre(box->width() / 2.0, box->height() / 2.0);
  const QPointF global = box->mapToGlobal(centre);
  // The last button argument is the set held after the event: the left button for the press, none
  // for the release below.
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(box, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(box, &release);
}

TEST_F(ContactPageTest, AddContactDialogSearchesAndAddsTheTickedUsers) {
  scoped_refptr<Protobuf::ContactList> kept = ContactList({{5, "a@x.cn", "A"}});
  // The list helper takes only id, address and memo, so the account type is added here. The search
  // reply repeats this contact with the type written as "EMAIL".
  kept->mutable_contacts(0)->set_accounttype("email");
  KeepContacts(kept);
  MakePage();
  // The dialog works on the page's own model, which is why contacts added through it turn up in
  // the page's rows.
  auto dialog = std::make_unique<AddContactDialog>(*page_context().theme(), page_->shared_model(),
                                                   kKorvexDomain);
  dialog->show();
  dialog->search_button()->click();  // empty word
  EXPECT_TRUE(fake()->search_contacts.empty());
  dialog->field()->SetText("bob");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent to the inner line edit, which is where a user's typing would go. Enter there starts a
  // search just as the button does.
  QCoreApplication::sendEvent(dialog->field()->line_edit(), &enter);
  ASSERT_EQ(1u, fake()->search_contacts.size());
  EXPECT_EQ("bob", fake()->search_contacts.arg<0>(0));
  // The user himself and a listed contact (other letter case, or found by
  // another of his account names) are left out.
  ASSERT_TRUE(fake()->search_contacts.AnswerLast(Accounts({{7, "me@x.cn", "email"},
                                                           {5, "A@X.CN", "EMAIL"},
                                                           {5, "13800000000", "email"},
                                                           {10, "b1@x.cn", "email"},
                                                           {11, "b2@x.cn", "email"},
                                                           {12, "b3@x.cn", "email"}})));
  // Six accounts come back. The user's own entry and both entries with id 5 are dropped, leaving
  // 10, 11 and 12.
  ASSERT_EQ(3u, dialog->list()->rows().size());
  SaveRender(dialog.get(), "add_contact_dialog.png");
  Tick(dialog->list()->rows()[0]->tick_box());
  // Rows 0 and 2 are ids 10 and 12. Leaving 11 unticked between them shows that the ticks decide
  // what is added, not the position in the list.
  Tick(dialog->list()->rows()[2]->tick_box());
  EXPECT_TRUE(dialog->list()->rows()[0]->ticked());
  dialog->ok_button()->click();
  // The test answers neither add request, so the new rows do not wait for a reply.
  EXPECT_EQ("5:A 10:nb1@x.cn 12:nb3@x.cn", Rows());
  EXPECT_EQ(2u, fake()->add_new_contact.size());

  // A new search: fresh rows, none ticked.
  dialog->search_button()->click();
  ASSERT_TRUE(fake()->search_contacts.AnswerLast(Accounts({{13, "c@x.cn", "email"}})));
  ASSERT_EQ(1u, dialog->list()->rows().size());
  EXPECT_FALSE(dialog->list()->rows()[0]->ticked());
  // A reply after the dialog is gone reaches nothing.
  dialog->search_button()->click();
  // Destroys the dialog while its search is still open. The reply below can still be delivered but
  // must not touch the deleted dialog.
  dialog.reset();
  EXPECT_TRUE(fake()->search_contacts.AnswerLast(Accounts({{14, "d@x.cn", "email"}})));
}

TEST_F(ContactPageTest, OkWithoutResultsAddsNothing) {
  KeepContacts(ContactList({}));
  MakePage();
  AddContactDialog dialog(*page_context().theme(), page_->shared_model(), kKorvexDomain);
  // No search has run, so there are no result rows to collect ticks from, and OK must cope with
  // that.
  dialog.ok_button()->click();
  EXPECT_TRUE(fake()->add_new_contact.empty());
}

}  // namespace

namespace {

// A contact list delivered after the page was made reaches it through the
// contacts model: nobody reloads the page.
TEST_F(ContactPageTest, ADeliveredListReachesAPageMadeBefore) {
  MakePage();
  EXPECT_FALSE(page_->loaded());
  KeepContacts(ContactList({{5, "a@x.cn", "A"}}));
  // Nothing is pumped or reloaded by the test in between: the page is already up to date when
  // KeepContacts returns.
  EXPECT_TRUE(page_->loaded());
  EXPECT_EQ("5:A", Rows());
  EXPECT_EQ(nullptr, page_->empty_tip());
}

}  // namespace
