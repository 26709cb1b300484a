// CrashReport: started by a crashed Brindle with the record it wrote. Asks
// whether to send the report; on Yes shows the record (read-only, with a
// copy button and the file's location) to be sent through the feedback
// page. Without a readable record it only says that none was collected.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "brindle/crash_report/crash_report_args.h"
#include "brindle/crash_report/crash_report_texts.h"

namespace {

using crash_report::Texts;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// The format is set before the text, so markup characters in a path appear as typed. The parent
// owns the label.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
  QLabel* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  return label;
}

// Blocks until the dialog is closed. The dialog is on the stack and deletes its child widgets when
// it goes.
void ShowRecord(const QString& path, const QString& record) {
  QDialog dialog;
  dialog.setWindowTitle(Text(Texts::kRecordTitle));
  QVBoxLayout* layout = new QVBoxLayout(&dialog);
  layout->addWidget(PlainLabel(Text(Texts::kRecordHint), &dialog));
  QLabel* location = PlainLabel(Text(Texts::kRecordLocation) + path, &dialog);
  location->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(location);
  QPlainTextEdit* view = new QPlainTextEdit(&dialog);
  view->setReadOnly(true);
  // Long lines keep their shape and scroll sideways instead of being folded.
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setPlainText(record);
  layout->addWidget(view);
  QDialogButtonBox* buttons = new QDialogButtonBox(&dialog);
  // ActionRole leaves the dialog open after a click, so the changed caption can be seen.
  QPushButton* copy = buttons->addButton(Text(Texts::kCopy), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(Text(Texts::kClose), QDialogButtonBox::RejectRole);
  // The lambda holds its own QString, so the clipboard gets the whole record whatever is selected
  // in the view.
  QObject::connect(copy, &QPushButton::clicked, [copy, record]() {
    QApplication::clipboard()->setText(record);
    copy->setText(Text(Texts::kCopied));
  });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(720, 520);
  dialog.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The message boxes' buttons in the program's language.
  QTranslator qt_texts;
  // If the load fails the buttons keep Qt's built-in wording. Installing does not pass ownership,
  // so the translator has to live as long as main.
  if (qt_texts.load(QStringLiteral("qtbase_zh_CN"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt_texts);
  std::vector<std::string> args(argv + 1, argv + argc);
  crash_report::ReportArgs parsed = crash_report::ParseReportArgs(args);
  std::string record;
  // Covers a missing argument as well as a refused or unreadable file; the user sees the same
  // message for each.
  if (!crash_report::LoadRecord(parsed.record_path, &record)) {
    QMessageBox box(QMessageBox::Critical, Text(Texts::kCaption), Text(Texts::kNoRecord),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 0;
  }
  QMessageBox ask(QMessageBox::Question, Text(Texts::kCaption), Text(Texts::kAskToSend),
                  QMessageBox::Yes | QMessageBox::No);
  ask.setTextFormat(Qt::PlainText);
  // Anything but Yes, including closing the box, ends here without showing the record.
  if (ask.exec() != QMessageBox::Yes) return 0;
  // The length is passed explicitly, so a zero byte does not cut the record short. LoadRecord caps
  // it at 4 * 1024 * 1024 = 4194304 bytes, which fits an int.
  ShowRecord(QString::fromStdString(parsed.record_path),
             QString::fromUtf8(record.data(), static_cast<int>(record.size())));
  return 0;
}
