#ifndef BRINDLE_GUI_QT_TRANSLATIONS_H_
#define BRINDLE_GUI_QT_TRANSLATIONS_H_

class QCoreApplication;

// Qt's own texts (the file dialogs, the standard buttons, the text fields'
// context menus) in the program's language: Qt's Simplified Chinese
// catalogue "qtbase_zh_CN" from Qt's translations folder
// (QLibraryInfo::TranslationsPath), installed on |app|, which owns the
// translator. Without the catalogue Qt's texts stay English and a warning is
// logged. Answers whether the catalogue was installed; a second call
// installs nothing more and answers as the first did.
bool InstallQtTranslations(QCoreApplication* app);

#endif  // BRINDLE_GUI_QT_TRANSLATIONS_H_
