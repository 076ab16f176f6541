// Qt's own texts in the program's language: the standard buttons of message boxes and dialogs
// ("Sì", "No", "Annulla"), the edits' context menus. The program's texts are Italian whatever
// the user's locale, so Qt's are loaded for Italian too.
#pragma once

class QLocale;

// Installs Qt's translations for locale from Qt's translation folder (QLibraryInfo), once per
// process; a second call does nothing and returns what the first did. False, Qt's English left
// in place, when there are none for the locale (the package of Qt's translations is missing).
// UI thread, with the QApplication made.
bool LoadQtTranslations(const QLocale& locale);
