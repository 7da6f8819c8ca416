/*
 * Translates key numbers between Qt and virtual-key codes. Letters and digits pass through
 * unchanged, function keys and keypad digits are shifted by a fixed offset, and the rest is looked
 * up in a table read in both directions. The way back is lossy: several Qt keys share one code,
 * and the keypad origin is not restored. Both directions return 0 for an unknown key.
 */
#include "Window/KeyCode.h"

#include <QKeyEvent>
#include <utility>

namespace Window {
namespace {

struct Pair {
  int qt, vk;
};

// Keys whose code is not the same number on both sides; shifted symbols of a US layout map to
// the key that produces them.
const Pair kTable[] = {
    {Qt::Key_Backspace, 8},      {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},        {Qt::Key_Enter, 13},       {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},       {Qt::Key_Alt, 18},         {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},      {Qt::Key_Escape, 27},      {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},        {Qt::Key_PageDown, 34},    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},          {Qt::Key_Left, 37},        {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},         {Qt::Key_Down, 40},        {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},        {Qt::Key_Delete, 46},      {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},          {Qt::Key_NumLock, 144},    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186},    {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},         {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},        {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},      {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},    {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},    {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},     {Qt::Key_Exclam, '1'},     {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},   {Qt::Key_Dollar, '4'},     {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},  {Qt::Key_Ampersand, '7'},  {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},    {Qt::Key_ParenRight, '0'},
};

// Keys whose code differs on the keypad, consulted before the main table: an asterisk is 106 here
// but '8' (56) there. Enter gives 13 in both.
const Pair kKeypad[] = {{Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},
                        {Qt::Key_Comma, 110},    {Qt::Key_Slash, 111}, {Qt::Key_Enter, 13}};

} // namespace

int virtualKeyFromQt(int key, bool keypad)
{
  // A keypad key found in neither step falls through to the general rules, so an arrow key
  // carrying the keypad flag still gets its code from kTable.
  if (keypad) {
    // Keypad 5 becomes 96 + 5 = 101, whereas the 5 of the main row stays 53.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return 96 + (key - Qt::Key_0);
    for (const Pair& p : kKeypad)
      if (p.qt == key)
        return p.vk;
  }
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return key; // same numbers
  // The Qt function keys are consecutive, so F5 gives 112 + 4 = 116 and F24 gives 135.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return 112 + (key - Qt::Key_F1);
  for (const Pair& p : kTable)
    if (p.qt == key)
      return p.vk;
  return 0;
}

int virtualKeyFromEvent(const QKeyEvent& event)
{
  // Qt reports keypad keys with the same key number as their main-row twins; only the modifier
  // tells them apart.
  return virtualKeyFromQt(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

int qtKeyFromVirtualKey(int vk)
{
  // Digits are answered here, so the shifted symbols that kTable maps to '0' to '9' are never
  // returned: '1' gives Key_1, not Key_Exclam.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    return vk;
  if (vk >= 112 && vk <= 135)
    return Qt::Key_F1 + (vk - 112);
  // 101 gives plain Key_5; a caller that needs a keypad event has to add the keypad modifier
  // itself.
  if (vk >= 96 && vk <= 105)
    return Qt::Key_0 + (vk - 96);
  // The first match wins, so the order of kTable matters: 9 gives Key_Tab rather than Key_Backtab,
  // 13 Key_Return rather than Key_Enter, and 187 Key_Equal rather than Key_Plus. A new alias
  // belongs after the key it stands for.
  for (const Pair& p : kTable)
    if (p.vk == vk)
      return p.qt;
  // The keypad operators end here as well: 107 is only in kKeypad, which this direction does not
  // search.
  return 0;
}

} // namespace Window
