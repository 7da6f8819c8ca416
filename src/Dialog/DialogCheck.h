#pragma once
// The value checks of dialog rows. Each reads its control's text, and on a refusal shows the
// reason under the control for 3000 ms (DialogItem::showTip) and returns false.
#include <string>

class QWidget;
class QLineEdit;

namespace Dialog {

class DialogItem;

// The whole text (blanks at both ends allowed) must be a decimal integer within the int range;
// "12abc", "0x10" and "" are refused. The value is written when the text was a number, also
// when it lies outside [minimum, maximum]. Refusal: "値が不正です" with "(%d - %d)".
bool parseIntegerText(QLineEdit* control, int& value, int minimum, int maximum);
// The same for a number read the way std::stod reads it: its leading number counts ("3abc" is
// 3, "0x10" is 16); no number at the start, one out of the double range, "nan" and "inf" are
// refused. Detail "(%.16lg - %.16lg)".
bool parseNumberText(QLineEdit* control, double& value, double minimum, double maximum);

// Text forms without a control.
bool parseIntegerValue(const std::wstring& text, int& value);
bool parseNumberValue(const std::wstring& text, double& value);

// Characters that cannot stand in file and menu names: \ / : * ? " ' < > | % = , .
bool hasRefusedNameCharacter(const std::wstring& text, bool allowBackslash);
// The name check of a row's value: empty passes; a refused character shows
// "使用できない文字が含まれています" with the list of them.
bool checkNameText(QWidget* control, const std::wstring& value);
// A label folder path: empty passes; a backslash at either end or two in a row shows
// "フォーマットが正しくありません"; any other refused character the name message.
bool checkFolderText(QWidget* control, const std::wstring& value);

// "5", "2.5" (seconds) or "25f" (frames): digits, optionally a fraction or "f".
bool isMoveFrameText(const std::wstring& text);

// Message texts of the checks.
extern const wchar_t* const kInvalidValue;     // 値が不正です
extern const wchar_t* const kRequired;         // 必須項目です
extern const wchar_t* const kRefusedCharacter; // 使用できない文字が含まれています
extern const wchar_t* const kBadFormat;        // フォーマットが正しくありません
extern const wchar_t* const kRefusedNameList;
extern const wchar_t* const kRefusedFolderList;

} // namespace Dialog
