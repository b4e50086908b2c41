/*
 * Keeps one process-wide language state: the current language, the English translator it owns and
 * an optional file that overrides the lookup. SwitchToEnglish installs the translator before it
 * sets current_, and SwitchToItalian removes it. Text and Formatted read the string table in
 * current_, so messages follow a switch even where no translator is involved.
 */
#include "base/gui/Language.h"

#include <QCoreApplication>

#include "platform/qt/QtAppPaths.h"
#include "platform/qt/QtText.h"

namespace zy::ui {

UiLanguage& UiLanguage::Instance() {
  static UiLanguage language;
  return language;
}

QString UiLanguage::EnglishFileName() {
  return QString::fromLatin1(kEnglishModuleBaseName.data(),
                             static_cast<qsizetype>(kEnglishModuleBaseName.size())) +
         QStringLiteral(".qm");
}

bool UiLanguage::SwitchToEnglish() {
  if (IsEnglish()) return true;
  // An empty override falls back to FindResource; an empty result from either returns before
  // current_ changes.
  const QString file = englishFile_.isEmpty() ? FindResource(EnglishFileName()) : englishFile_;
  if (file.isEmpty()) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(file)) return false;
  QCoreApplication::installTranslator(translator.get());
  // translator_ keeps the installed object alive until SwitchToItalian removes it from the
  // application.
  translator_ = std::move(translator);
  current_ = Language::English;
  return true;
}

void UiLanguage::SwitchToItalian() {
  current_ = Language::Italian;
  if (translator_) {
    QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
  }
}

QString UiLanguage::Text(int id) const { return FromCp1252(LoadString(id, current_)); }

QString UiLanguage::Formatted(int id, std::initializer_list<std::string_view> cp1252Args) const {
  return FromCp1252(FormatString(LoadString(id, current_), cp1252Args));
}

}  // namespace zy::ui
