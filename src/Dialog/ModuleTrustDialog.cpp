/*
 * Asks whether a plug-in or script may be used, in a dialog built row by row from a
 * DialogTemplate, and returns the result of its create(). installMode changes the wording alone;
 * the rows and their order stay the same. The install function gives this question to
 * Plugin::ModuleService as its callback, and the remove function takes it back.
 */
#include "Dialog/ModuleTrustDialog.h"

#include <QApplication>
#include <QStyle>

#include "Dialog/DialogItemStatic.h"
#include "Dialog/DialogTemplate.h"
#include "Plugin/Host/ModuleService.h"

namespace Dialog {

bool showModuleTrustDialog(bool installMode, const std::wstring& key)
{
  DialogTemplate dialog(installMode ? L"プラグイン・スクリプトのインストール" : L"スクリプト・プラグインの追加");
  dialog.buttonMode = 3;
  DialogItemStatic& head =
      dialog.addStatic(installMode ? L"下記のプラグインまたはスクリプトのファイルをインストールします"
                                   : L"下記のプラグインまたはスクリプトのファイルが追加されています");
  if (QApplication::style()) {
    head.icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
  }
  dialog.addMargin(4);
  dialog.addStatic(key).framed = true;
  dialog.addMargin(8);
  dialog.addStatic(L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります");
  dialog.addStatic(L"信頼できる開発元から提供されていることを確認して使用してください");
  dialog.addMargin(4);
  dialog.addStatic(installMode ? L"※インストール後にアプリケーションを再起動します"
                               : L"※使用しない場合はファイルを削除してください");
  dialog.addMargin(8);
  dialog.addConfirmButton(installMode ? L"インストールしない" : L"使用しない");
  return dialog.create();
}

void installModuleTrustDialog() { Plugin::ModuleService::setTrustDialog(showModuleTrustDialog); }
// Passes an empty value, so the service no longer refers to showModuleTrustDialog.
void removeModuleTrustDialog() { Plugin::ModuleService::setTrustDialog({}); }

} // namespace Dialog
