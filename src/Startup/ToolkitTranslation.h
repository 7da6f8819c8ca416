#pragma once
// The toolkit's own texts (standard buttons of message boxes, file dialogs) in the interface's
// language: Japanese with the built-in texts, else the language the language file is named for
// (a locale name such as "en" or "ko_KR"), else the user's locale. Qt's translation catalogues
// come from its translations folder (Debian: qt6-translations-l10n); without one the texts stay
// Qt's English.
namespace Startup {

// Loads the catalogue for the current language and installs it, replacing the one before.
void loadToolkitTranslation();
void unloadToolkitTranslation();

} // namespace Startup
