/*
 * Holds the settings dialogs, which share one pattern: show() adds rows filled from the caller's
 * values, runs create(), and writes the rows back only after it succeeds, so a cancelled dialog
 * changes nothing. List settings are mostly stored as the index of the chosen entry, while some
 * dialogs translate between index and text. LogSettingDialog::editLogger also connects its dialog
 * to the running logger, and BackupDialog can ask a further question before it accepts.
 */
#include "Dialog/SettingDialogs.h"

#include <algorithm>
#include <mutex>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemNumber.h"
#include "Dialog/DialogItemStatic.h"
#include "Dialog/DialogItemText.h"
#include "Dialog/FileDialog.h"
#include "Dialog/MessageBox.h"
#include "System/Logger.h"

namespace Dialog {

const wchar_t* const kLowerBackupQuestion =
    L"バックアップファイルの最大数を超える古いバックアップファイルは削除されます\n変更しますか？";

namespace {

// The position of a choice is the value the callers store, so reordering or inserting choices
// changes the meaning of settings already saved.
DialogItemListBox& listRow(DialogTemplate& d, const wchar_t* label, int index,
                           std::initializer_list<const wchar_t*> choices)
{
  DialogItemListBox& row = d.addListBox(label, index);
  for (const wchar_t* c : choices)
    row.addItem(c);
  return row;
}

} // namespace

bool GeneralSettingDialog::show(Values& v)
{
  auto& range = listRow(*this, L"フレーム移動時の範囲選択", v.moveFrameSelectRangeMode,
                        {L"しない", L"Shiftキーを押しながらフレーム移動した時"});
  auto& enter =
      listRow(*this, L"ダイアログをEnterキーで決定", v.enableEnterSubmit, {L"決定ボタンが無い時のみ", L"する"});
  auto& alt = listRow(*this, L"Alt+左クリックドラックで右クリックドラック操作", v.altLeftClickToRightClick,
                      {L"しない", L"する"});
  static const wchar_t* const kMoves[4] = {L"カスタムフレーム移動A", L"カスタムフレーム移動B", L"カスタムフレーム移動C",
                                           L"カスタムフレーム移動D"};
  // Kept in the order of v.customMoveFrame, so that entry i is written back to the field it came
  // from.
  DialogItemMoveFrameText* moves[4];
  for (int i = 0; i < 4; ++i)
    moves[i] = &addMoveFrameText(kMoves[i], v.customMoveFrame[i]);
  addStatic(L"移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
  if (!create(0, mainWindow()))
    return false;
  v.moveFrameSelectRangeMode = range.index;
  v.enableEnterSubmit = enter.index;
  v.altLeftClickToRightClick = alt.index;
  for (int i = 0; i < 4; ++i)
    v.customMoveFrame[i] = moves[i]->value;
  return true;
}

bool CacheSizeDialog::show(Values& v, int memory)
{
  // Without a usable memory figure 16384 serves as the upper limit. It bounds the image, audio,
  // waveform and model rows; the other three have fixed limits.
  if (memory <= 0)
    memory = 16384;
  auto& image = addInteger(L"画像キャッシュサイズ [MB]", v.imageCacheSize, 100, memory);
  auto& audio = addInteger(L"音声キャッシュサイズ [MB]", v.audioCacheSize, 10, memory);
  auto& waveform = addInteger(L"音声波形キャッシュサイズ [MB]", v.waveformCacheSize, 10, memory);
  auto& model = addInteger(L"モデルデータキャッシュサイズ [MB]", v.modelCacheSize, 10, memory);
  auto& vram = addInteger(L"VRAMデータキャッシュサイズ [MB]", v.vramCacheSize, 0, 65536);
  auto& files = addInteger(L"ファイルハンドルキャッシュ数", v.fileHandleMax, 5, 200);
  auto& buffer = addInteger(L"プレビュー再生のバッファリング時間 [ms]", v.bufferTime, 100, 30000);
  if (!create(0, mainWindow()))
    return false;
  v.imageCacheSize = image.value;
  v.audioCacheSize = audio.value;
  v.waveformCacheSize = waveform.value;
  v.modelCacheSize = model.value;
  v.vramCacheSize = vram.value;
  v.fileHandleMax = files.value;
  v.bufferTime = buffer.value;
  return true;
}

bool OutputFileSettingDialog::show(Values& v, const std::vector<std::wstring>& conversions)
{
  // The button is wired through a button entry without caption whose command id it carries.
  DialogItemFile* file = nullptr;
  // The button comes first because the file row needs its id. The lambda therefore captures the
  // pointer by reference: it is still null here, is set just below, and lives on this stack frame
  // while create() runs.
  const int id = addButton(std::nullopt, [&file] {
    // Starts from the text in the field, so a path typed but not yet submitted is what the file
    // dialog is given.
    std::wstring path = file->edit() ? file->edit()->text().toStdWString() : file->value;
    if (showOpenFileDialog(path, kFilterWav)) {
      file->value = path;
      file->update();
    }
  });
  file =
      &addItem(std::make_unique<DialogItemFile>(L"ファイル出力完了時のサウンド", v.completeSoundFile, L"ファイル", id));
  addMargin(2);
  const auto it = std::find(conversions.begin(), conversions.end(), v.yuvColorSpace);
  // Entry 0 is the automatic choice, so conversions are shifted by one: the second of them, at
  // position 1, is entry 2. An empty or unknown name falls back to entry 0.
  const int current = v.yuvColorSpace.empty() || it == conversions.end() ? 0 : int(it - conversions.begin()) + 1;
  auto& space = addListBox(L"YUV色空間", current).addItem(L"自動");
  for (const std::wstring& c : conversions)
    space.addItem(c);
  auto& range = listRow(*this, L"YUVレンジ", v.yuvColorRange, {L"Limited", L"Full"});
  addStatic(L"ファイル出力時にYUVが利用される場合の設定です");
  if (!create(0, mainWindow()))
    return false;
  v.completeSoundFile = file->value;
  // Undoes the shift, entry 2 giving conversions[1]. Entry 0, or an index beyond the list, stores
  // an empty name.
  v.yuvColorSpace = space.index > 0 && size_t(space.index) <= conversions.size() ? conversions[size_t(space.index - 1)]
                                                                                 : std::wstring();
  v.yuvColorRange = range.index;
  return true;
}

bool LanguageDialog::show(std::wstring& language, const std::vector<std::wstring>& languages)
{
  auto& row = addListBox(L"言語", 0);
  for (const std::wstring& l : languages)
    row.addItem(l);
  // Comes after the loop, as the entries must exist before one can be selected by its text.
  row.selectText(language);
  buttonMode = 1;
  if (!create(0, mainWindow()))
    return false;
  // An index outside the list counts as "Default", and "Default" is stored as an empty string, so
  // callers never receive that word.
  const std::wstring chosen =
      row.index >= 0 && size_t(row.index) < languages.size() ? languages[size_t(row.index)] : L"Default";
  language = chosen == L"Default" ? std::wstring() : chosen;
  return true;
}

bool LogSettingDialog::show(Values& v)
{
  // The index is stored as the level itself: NONE is 0, VERBOSE 1, INFO 2, WARN 3 and ERROR 4. All
  // three lists rely on this order.
  const std::initializer_list<const wchar_t*> levels = {L"NONE", L"VERBOSE", L"INFO", L"WARN", L"ERROR"};
  auto& view = listRow(*this, L"ログウィンドウの表示対象レベル", v.viewLogLevel, levels);
  auto& file = listRow(*this, L"ログファイルの記録対象レベル", v.fileLogLevel, levels);
  auto& debugger = listRow(*this, L"OutputDebugStringの出力対象レベル", v.debuggerLogLevel, levels);
  auto& lines = addInteger(L"ログウィンドウの最大行数", v.maxViewLine, 1, 10000);
  auto& files = addInteger(L"ログファイルの最大ファイル数", v.maxFileNum, 1, 100);
  if (!create(0, mainWindow()))
    return false;
  v.viewLogLevel = view.index;
  v.fileLogLevel = file.index;
  v.debuggerLogLevel = debugger.index;
  v.maxViewLine = lines.value;
  v.maxFileNum = files.value;
  return true;
}

// Edits a copy of the logger's settings and does nothing when there is no logger. The lock is
// taken after the dialog has closed; held while it is open, it would stall each thread that writes
// a line until the user answers.
void LogSettingDialog::editLogger()
{
  System::Logger* logger = System::Logger::Get();
  if (!logger)
    return;
  Values v{logger->ViewLogLevel, logger->FileLogLevel, logger->DebuggerLogLevel, logger->MaxViewLine,
           logger->MaxFileNum};
  if (!LogSettingDialog(L"ログの設定").show(v))
    return;
  // Lines are written on any thread, which reads these under the logger's lock.
  std::lock_guard<std::mutex> lock(logger->getMutex());
  logger->ViewLogLevel = v.viewLogLevel;
  logger->FileLogLevel = v.fileLogLevel;
  logger->DebuggerLogLevel = v.debuggerLogLevel;
  logger->MaxViewLine = v.maxViewLine;
  logger->MaxFileNum = v.maxFileNum;
}

// The size is limited to 8..10000 in both directions, while the two axis rows are carried as text
// and get no range here.
bool GridDialog::show(Values& v)
{
  auto& width = addInteger(L"横幅", v.width, 8, 10000);
  auto& height = addInteger(L"縦幅", v.height, 8, 10000);
  auto& x = addLabeledText(L"任意X軸", v.axesX);
  auto& y = addLabeledText(L"任意Y軸", v.axesY);
  if (!create(0, mainWindow()))
    return false;
  v.width = width.value;
  v.height = height.value;
  v.axesX = x.value;
  v.axesY = y.value;
  return true;
}

// The caller passes and receives the format names, not indices, and supplies the owner window
// itself.
bool AviFileSaveDialog::show(QWidget* owner, std::wstring& video, std::wstring& audio)
{
  auto& v = listRow(*this, L"Video", 0, {L"RGB24bit", L"RGBA32bit", L"YUY2"}).selectText(video);
  auto& a = listRow(*this, L"Audio", 0, {L"PCM16bit", L"PCM(float)32bit"}).selectText(audio);
  if (!create(0, owner))
    return false;
  // The clamp keeps the lookup inside the list when nothing is selected: index -1 becomes 0 and
  // gives the first format.
  video = v.choices[size_t(std::clamp(v.index, 0, int(v.choices.size()) - 1))];
  audio = a.choices[size_t(std::clamp(a.index, 0, int(a.choices.size()) - 1))];
  return true;
}

bool BackupDialog::show(Values& v, int backupCount)
{
  auto& resume = listRow(*this, L"編集レジューム", v.editResume, {L"無効", L"有効"});
  auto& backup = listRow(*this, L"自動バックアップ", v.autoBackup, {L"無効", L"有効"});
  auto& interval = addInteger(L"バックアップの間隔(分)", v.autoBackupInterval, 1, 1000);
  auto& fileMax = addInteger(L"バックアップファイルの最大数", v.autoBackupFileMax, 1, 100);
  auto& historyMax = addInteger(L"ファイル履歴の最大数", v.historyFileMax, 1, 100);
  // The rows are added once, outside the loop, so each new create() works on the same ones.
  for (;;) {
    if (!create(0, mainWindow()))
      return false;
    // A lower maximum deletes the oldest backups beyond it: asked first; Cancel shows the dialog
    // again with the values as typed.
    if (fileMax.value < v.autoBackupFileMax && fileMax.value < backupCount && !showConfirm(kLowerBackupQuestion))
      continue;
    break;
  }
  v.editResume = resume.index;
  v.autoBackup = backup.index;
  v.autoBackupInterval = interval.value;
  v.autoBackupFileMax = fileMax.value;
  v.historyFileMax = historyMax.value;
  return true;
}

// The chosen entry's index is the mode itself, 0 for the first and 1 for the second.
bool DislpaySettingDialog::show(int& highDpiMode)
{
  auto& mode = listRow(*this, L"高DPI表示", highDpiMode, {L"固定サイズ表示", L"拡大サイズ表示"});
  addStatic(L"アプリケーションの再起動後に反映されます");
  if (!create(0, mainWindow()))
    return false;
  highDpiMode = mode.index;
  return true;
}

} // namespace Dialog
