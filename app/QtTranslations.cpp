// Qt's translations of its base module ("qtbase_<language>.qm") from Qt's own translation
// folder, installed on the application for the rest of the process.
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtTranslations(const QLocale& locale) {
    static int loaded = -1;
    if (loaded >= 0) {
        return loaded == 1;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return false;
    }
    // Owned by the application: a translator must outlive every text it translates.
    auto* translator = new QTranslator(application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        loaded = 0;
        return false;
    }
    loaded = 1;
    return true;
}
