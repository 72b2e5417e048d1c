// SPDX-License-Identifier: GPL-3.0-or-later
#include "zelvano/ui/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace zelvano::ui {
namespace {

// Qt's locale for an interface language. Translit is Russian in Latin letters, which Qt's
// Cyrillic texts would not match, so it keeps Qt's English like English does.
const char* QtLocaleName(resources::LanguageId language) {
    switch (language) {
    case resources::kLanguageRussian:
        return "ru";
    case resources::kLanguageBelarusian:
        return "be";
    default:
        return nullptr;
    }
}

} // namespace

ToolkitTranslation::~ToolkitTranslation() {
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
}

bool ToolkitTranslation::Apply(resources::LanguageId language) {
    if (applied_ == language)
        return installed_;
    applied_ = language;
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
        installed_ = false;
    }
    const char* name = QtLocaleName(language);
    if (name == nullptr)
        return false;
    if (!translator_.load(QLocale(QString::fromLatin1(name)), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

} // namespace zelvano::ui
