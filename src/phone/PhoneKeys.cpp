/*
 * Turns what the user does into the 16-bit key codes sent to the PBX, pairing keypad and dialled
 * digits with an in-band tone event where one exists. KeypadPress and TypedKey combine ToneEventOf
 * with a code from KeypadKeyCode, CursorKeyCode or the character itself. The number helpers build
 * plain key sequences through AppendDialable after cutting the text at its first NUL. No function
 * keeps state.
 */
#include "phone/PhoneKeys.h"

namespace zy {

namespace {

bool IsDialable(char32_t ch) { return (ch >= '0' && ch <= '9') || ch == '*' || ch == '#'; }

void AppendDialable(std::vector<uint16_t>& keys, std::string_view text) {
  for (const char c : text) {
    // The byte is widened through unsigned char, so a high byte compares as 0x80..0xFF and is
    // rejected.
    if (IsDialable(static_cast<unsigned char>(c))) keys.push_back(static_cast<unsigned char>(c));
  }
}

// Without a NUL, find gives npos and substr(0, npos) keeps the whole text.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::optional<int> ToneEventOf(char32_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<int>(ch - '0');
  if (ch == '*') return 10;
  if (ch == '#') return 11;
  return std::nullopt;
}

std::optional<uint16_t> KeypadKeyCode(char32_t ch) {
  // Indexed by the digit: keypad 0 .. keypad 9.
  static constexpr char kDigitKeys[] = {'.', ',', ':', ';', '[', ']', '{', '}', '(', ')'};
  // For example, '7' indexes kDigitKeys[7] and gives '}'.
  if (ch >= '0' && ch <= '9') return static_cast<uint16_t>(kDigitKeys[ch - '0']);
  if (ch == '*') return static_cast<uint16_t>('!');
  if (ch == '#') return static_cast<uint16_t>('|');
  return std::nullopt;
}

std::optional<KeyPress> KeypadPress(char32_t ch) {
  const auto code = KeypadKeyCode(ch);
  if (!code) return std::nullopt;
  return KeyPress{ToneEventOf(ch), *code};
}

std::optional<uint16_t> CursorKeyCode(char32_t ch) {
  // Lower case folds onto upper case, so 'q' and 'Q' give the same code.
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(0x8010 + (ch - 'A'));
  // This covers space, punctuation, the digits and '@'; for example, '0' (0x30) gives 0x802A +
  // 0x10 = 0x803A.
  if (ch >= 0x20 && ch <= 0x40) return static_cast<uint16_t>(0x802A + (ch - 0x20));
  switch (ch) {
    case '[':
    case ']':
      return 0x804B;
    case '\\':
      return 0x804C;
    case '^':
      return 0x804D;
    case '{':
    case '}':
      return 0x804E;
    case '`':
      return 0x804F;
    default:
      return std::nullopt;
  }
}

std::optional<KeyPress> TypedKey(char32_t ch, bool cursorShown) {
  if (cursorShown) {
    const auto code = CursorKeyCode(ch);
    if (!code) return std::nullopt;
    return KeyPress{std::nullopt, *code};
  }
  if (!IsDialable(ch)) return std::nullopt;
  // The key code is the ASCII digit here, not the keypad code: '5' gives tone 5 and key 0x35,
  // where KeypadPress would give ']'.
  return KeyPress{ToneEventOf(ch), static_cast<uint16_t>(ch)};
}

std::optional<uint16_t> ShortcutKeyCode(uint16_t command) {
  if (command < kShortcutKeyCommandFirst) return std::nullopt;
  // Only the low eleven bits count, so results stay in 0x8000..0x87FF; for example, 0xF805 gives
  // 0x8005.
  return static_cast<uint16_t>(kProgrammableKeyBase + (command & 0x7FF));
}

std::optional<uint16_t> MenuLineKeyCode(int digit) {
  if (digit < 0 || digit > 9) return std::nullopt;
  return KeypadKeyCode(static_cast<char32_t>('0' + digit));
}

std::string DialableCharacters(std::string_view text, size_t max) {
  std::string out;
  for (const char c : text) {
    // The limit is checked before each character, so a max of 0 gives an empty string.
    if (out.size() >= max) break;
    if (IsDialable(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

std::vector<uint16_t> ForwardedNumberKeys(std::string_view text) {
  text = UpToNul(text);
  std::vector<uint16_t> keys;
  // The length is taken before non-dialable characters are dropped, so "12-345" still gets the
  // leading '0'.
  if (text.size() > 5) keys.push_back('0');
  AppendDialable(keys, text);
  return keys;
}

std::vector<uint16_t> CommandLineNumberKeys(std::string_view text) {
  std::vector<uint16_t> keys{'0'};
  AppendDialable(keys, UpToNul(text));
  return keys;
}

std::vector<uint16_t> DialDialogKeys(std::string_view prefix, std::string_view number) {
  std::vector<uint16_t> keys;
  // Nothing is filtered: non-dialable characters of either text are sent too.
  for (const char c : prefix) keys.push_back(static_cast<unsigned char>(c));
  for (const char c : number) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

}  // namespace zy
