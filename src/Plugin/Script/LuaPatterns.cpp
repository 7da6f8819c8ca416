/*
 * Backtracking matcher for Lua patterns, with find, match, gmatch and gsub built on it. A pattern
 * search keeps a MatchState on the C stack and calls doMatch for a start position; doMatch walks
 * the pattern through doMatchItems and recurses where the rest of the pattern has to be tried
 * before a choice is settled. A match is returned as the pointer past its last byte, a failure as
 * nullptr, and captures stay in the MatchState until they are pushed on the Lua stack. Work is
 * counted by step, which looks at the run limit at intervals. gsub also gathers its result in a
 * Builder, ended by finish.
 */
#include "Plugin/Script/LuaPatterns.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "Plugin/Script/LuaBase.h"
#include "Plugin/Script/LuaFunctions.h"

// Everything here runs inside Lua calls that can raise (longjmp): plain data only, no object
// with a destructor is alive across a call into the library.
namespace Plugin {
namespace {

constexpr int kMaxCaptures = 32;
// Both marks are negative, so neither can be taken for a real length; matchCapture relies on this
// to spot a position capture.
constexpr std::ptrdiff_t kCapUnfinished = -1;
constexpr std::ptrdiff_t kCapPosition = -2;
// Bounds the C stack: nested doMatch calls past this depth raise an error instead of overflowing
// it.
constexpr int kMaxRecursion = 200;
// Steps between two looks at the clock.
constexpr unsigned kStepsPerCheck = 1u << 12;
constexpr const char* kSpecials = "^$*+?.([%-";

// The subject is bounded by srcInit and srcEnd, so a zero byte in it is ordinary data. The pattern
// carries no length and ends at its first '\0'.
struct MatchState {
  const LuaModule* m;
  lua_State* L;
  const char* srcInit;
  const char* srcEnd;
  // Captures opened so far, finished or not; entries from this index on are stale.
  int level;
  int depth;
  // Not reset between the start positions of one call, so many short attempts still add up to a
  // clock check.
  unsigned steps;
  struct {
    const char* init;
    std::ptrdiff_t len;
  } capture[kMaxCaptures];
};

// Comparing quotients catches a count that jumps over the mark: from 4090 with count 10 the sum is
// 4100, the quotient goes from 0 to 1 and the limit is checked.
void step(MatchState* ms, unsigned count = 1)
{
  const unsigned before = ms->steps;
  ms->steps += count;
  if (ms->steps / kStepsPerCheck != before / kStepsPerCheck)
    LuaBase::checkRunLimit(*ms->m, ms->L);
}

[[noreturn]] void fail(MatchState* ms, const char* message)
{
  // Goes through "%s" because some messages contain a '%' themselves, which would be read as a
  // format.
  ms->m->luaL_error(ms->L, "%s", message);
  __builtin_unreachable();
}

// The cctype functions accept only unsigned char values and EOF, while a plain char above 127 may
// be negative.
unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

// Returns the position just past one single-character item, which is where a repetition sign may
// stand.
const char* classEnd(MatchState* ms, const char* p)
{
  switch (*p++) {
  case '%':
    if (*p == '\0')
      fail(ms, "malformed pattern (ends with '%')");
    return p + 1;
  case '[':
    if (*p == '^')
      p++;
    // The body runs once before ']' is tested, so a ']' right after '[' or '[^' belongs to the
    // set: "[]a]" is closed by its second ']'. An escaped "%]" is skipped as a pair and does not
    // close it either.
    do {
      if (*p == '\0')
        fail(ms, "malformed pattern (missing ']')");
      if (*(p++) == '%' && *p != '\0')
        p++;
    } while (*p != ']');
    return p + 1;
  default:
    return p;
  }
}

// The lower-case letter picks the test and an upper-case one negates it, so %D accepts what %d
// refuses. Any other character stands for itself, which is how "%." matches just a dot.
bool matchClass(int c, int cl)
{
  bool res;
  switch (std::tolower(cl)) {
  case 'a':
    res = std::isalpha(c);
    break;
  case 'c':
    res = std::iscntrl(c);
    break;
  case 'd':
    res = std::isdigit(c);
    break;
  case 'l':
    res = std::islower(c);
    break;
  case 'p':
    res = std::ispunct(c);
    break;
  case 's':
    res = std::isspace(c);
    break;
  case 'u':
    res = std::isupper(c);
    break;
  case 'w':
    res = std::isalnum(c);
    break;
  case 'x':
    res = std::isxdigit(c);
    break;
  case 'z':
    res = c == 0;
    break;
  default:
    return cl == c;
  }
  return std::isupper(cl) ? !res : res;
}

// p at '[', ec at the closing ']'.
bool matchBracketClass(int c, const char* p, const char* ec)
{
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == '%') {
      p++;
      if (matchClass(c, uchar(*p)))
        return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      // For "a-z" p moves onto 'z' and the low end is read two bytes back. In "[a-]" nothing lies
      // between '-' and the closing bracket, so this branch is not taken and both characters are
      // literal.
      p += 2;
      if (uchar(*(p - 2)) <= c && c <= uchar(*p))
        return sig;
    } else if (uchar(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool singleMatch(int c, const char* p, const char* ep)
{
  switch (*p) {
  case '.':
    return true;
  case '%':
    return matchClass(c, uchar(*(p + 1)));
  case '[':
    return matchBracketClass(c, p, ep - 1);
  default:
    return uchar(*p) == c;
  }
}

const char* doMatch(MatchState* ms, const char* s, const char* p);

// p points at the two delimiters after "%b".
const char* matchBalance(MatchState* ms, const char* s, const char* p)
{
  if (*p == '\0' || *(p + 1) == '\0')
    fail(ms, "unbalanced pattern");
  if (s >= ms->srcEnd || *s != *p)
    return nullptr;
  const char b = *p;
  const char e = *(p + 1);
  int open = 1;
  while (++s < ms->srcEnd) {
    step(ms);
    // The closing byte is tested first, so with equal delimiters the next one ends the match. For
    // "%b()" on "(a(b))c" open goes 1, 2, 1, 0 and the result points at 'c'.
    if (*s == e) {
      if (--open == 0)
        return s + 1;
    } else if (*s == b) {
      open++;
    }
  }
  return nullptr;
}

// Greedy repetition: takes as many characters as fit, then gives them back one by one until the
// rest of the pattern, after the sign at ep, matches. i may fall to 0, no repetition at all; for
// '+' the caller has already consumed the required one.
const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
  std::ptrdiff_t i = 0;
  while (s + i < ms->srcEnd && singleMatch(uchar(*(s + i)), p, ep)) {
    i++;
    step(ms);
  }
  while (i >= 0) {
    if (const char* res = doMatch(ms, s + i, ep + 1))
      return res;
    i--;
  }
  return nullptr;
}

// Shortest repetition first: the rest of the pattern is tried before each further character is
// taken.
const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
  for (;;) {
    if (const char* res = doMatch(ms, s, ep + 1))
      return res;
    if (s < ms->srcEnd && singleMatch(uchar(*s), p, ep))
      s++;
    else
      return nullptr;
  }
}

const char* startCapture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what)
{
  const int level = ms->level;
  if (level >= kMaxCaptures)
    fail(ms, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* res = doMatch(ms, s, p);
  // Undone on failure, so that the caller's next alternative numbers its captures from the same
  // level.
  if (!res)
    ms->level--;
  return res;
}

const char* endCapture(MatchState* ms, const char* s, const char* p)
{
  int l = ms->level - 1;
  // Searching downwards closes the innermost open capture: in "((a)b)" the first ')' ends capture
  // 2 and the second ends capture 1.
  for (; l >= 0; l--)
    if (ms->capture[l].len == kCapUnfinished)
      break;
  if (l < 0)
    fail(ms, "invalid pattern capture");
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = doMatch(ms, s, p);
  // Reopened, because another alternative may reach this ')' again with a different end.
  if (!res)
    ms->capture[l].len = kCapUnfinished;
  return res;
}

const char* matchCapture(MatchState* ms, const char* s, int digit)
{
  // "%1" is index 0; "%0" gives -1 and is refused, as is a capture that is still open.
  const int l = digit - '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
    fail(ms, "invalid capture index");
  const std::ptrdiff_t len = ms->capture[l].len;
  if (len < 0)
    return nullptr; // a position capture matches nothing
  // A long comparison counts as work: 1 MiB adds 4096 steps, enough for a check by itself.
  step(ms, unsigned(len / 256));
  if (ms->srcEnd - s >= len && std::memcmp(ms->capture[l].init, s, std::size_t(len)) == 0)
    return s + len;
  return nullptr;
}

// Items without a choice advance s and p inside the loop, so a long literal pattern needs one
// recursion level. Captures and repetitions hand the rest of the pattern to doMatch, because they
// must be able to take their step back.
const char* doMatchItems(MatchState* ms, const char* s, const char* p)
{
  for (;;) {
    step(ms);
    switch (*p) {
    case '(':
      if (*(p + 1) == ')')
        return startCapture(ms, s, p + 2, kCapPosition);
      return startCapture(ms, s, p + 1, kCapUnfinished);
    case ')':
      return endCapture(ms, s, p + 1);
    case '\0':
      return s;
    case '$':
      // An anchor only as the last pattern byte; elsewhere '$' falls through to the
      // single-character code and matches itself.
      if (*(p + 1) == '\0')
        return s == ms->srcEnd ? s : nullptr;
      break;
    case '%':
      if (*(p + 1) == 'b') {
        s = matchBalance(ms, s, p + 2);
        if (!s)
          return nullptr;
        p += 4;
        continue;
      }
      if (*(p + 1) == 'f') {
        p += 2;
        if (*p != '[')
          fail(ms, "missing '[' after '%f' in pattern");
        const char* ep = classEnd(ms, p);
        // Beyond either end of the subject the neighbour counts as '\0'. The test consumes
        // nothing: "%f[%a]" on "1The" succeeds before 'T', since '1' is outside the set and 'T'
        // inside.
        const char previous = s == ms->srcInit ? '\0' : *(s - 1);
        const char current = s < ms->srcEnd ? *s : '\0';
        if (matchBracketClass(uchar(previous), p, ep - 1) || !matchBracketClass(uchar(current), p, ep - 1))
          return nullptr;
        p = ep;
        continue;
      }
      if (std::isdigit(uchar(*(p + 1)))) {
        s = matchCapture(ms, s, uchar(*(p + 1)));
        if (!s)
          return nullptr;
        p += 2;
        continue;
      }
      break;
    default:
      break;
    }
    // A single-character item with its repetition.
    const char* ep = classEnd(ms, p);
    const bool m = s < ms->srcEnd && singleMatch(uchar(*s), p, ep);
    switch (*ep) {
    case '?':
      // Tries with the character first; if the rest then fails, the loop goes on with s unchanged,
      // as if the item were absent.
      if (m)
        if (const char* res = doMatch(ms, s + 1, ep + 1))
          return res;
      p = ep + 1;
      continue;
    case '*':
      return maxExpand(ms, s, p, ep);
    case '+':
      return m ? maxExpand(ms, s + 1, p, ep) : nullptr;
    case '-':
      return minExpand(ms, s, p, ep);
    default:
      if (!m)
        return nullptr;
      s++;
      p = ep;
      continue;
    }
  }
}

const char* doMatch(MatchState* ms, const char* s, const char* p)
{
  // Counts nested calls, not calls in total, hence the decrement on return. An error skips the
  // decrement, but it abandons the whole MatchState too.
  if (++ms->depth > kMaxRecursion)
    fail(ms, "pattern too complex");
  const char* res = doMatchItems(ms, s, p);
  ms->depth--;
  return res;
}

void pushOneCapture(MatchState* ms, int i, const char* s, const char* e)
{
  const LuaModule& m = *ms->m;
  // Without captures, index 0 means the whole match from s to e, so "%1" in a replacement also
  // works for a pattern that has no parentheses.
  if (i >= ms->level) {
    if (i != 0)
      fail(ms, "invalid capture index");
    m.lua_pushlstring(ms->L, s, std::size_t(e - s));
    return;
  }
  const std::ptrdiff_t l = ms->capture[i].len;
  // Reached by a pattern such as "(a", which ends while its capture is open.
  if (l == kCapUnfinished)
    fail(ms, "unfinished capture");
  if (l == kCapPosition)
    m.lua_pushinteger(ms->L, lua_Integer(ms->capture[i].init - ms->srcInit + 1));
  else
    m.lua_pushlstring(ms->L, ms->capture[i].init, std::size_t(l));
}

int pushCaptures(MatchState* ms, const char* s, const char* e)
{
  // find passes a null s, so a pattern without captures adds nothing to its two positions; with a
  // real s the whole match is the single result.
  const int levels = ms->level == 0 && s ? 1 : ms->level;
  if (!ms->m->lua_checkstack(ms->L, levels))
    fail(ms, "too many captures");
  for (int i = 0; i < levels; i++)
    pushOneCapture(ms, i, s, e);
  return levels;
}

void startState(MatchState* ms, const LuaModule& m, lua_State* L, const char* s, std::size_t length)
{
  ms->m = &m;
  ms->L = L;
  ms->srcInit = s;
  ms->srcEnd = s + length;
  ms->level = 0;
  ms->depth = 0;
  ms->steps = 0;
}

int findOrMatch(lua_State* L, bool find)
{
  const LuaModule& m = LuaFunctions::api();
  std::size_t length = 0;
  std::size_t patternLength = 0;
  const char* s = m.luaL_checklstring(L, 1, &length);
  const char* p = m.luaL_checklstring(L, 2, &patternLength);
  lua_Integer init = m.luaL_optinteger(L, 3, 1);
  // Negative positions count from the end: for length 5, -1 becomes 5 and then offset 4, the last
  // byte. Values before the start become 0, and values past the end become length, where an empty
  // match is still possible.
  if (init < 0)
    init += lua_Integer(length) + 1;
  init = init < 1 ? 0 : init - 1;
  if (std::size_t(init) > length)
    init = lua_Integer(length);
  if (find && (m.lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
    // memmem is linear in both lengths.
    const void* found = patternLength == 0 ? s + init : memmem(s + init, length - std::size_t(init), p, patternLength);
    if (found) {
      const char* at = static_cast<const char*>(found);
      m.lua_pushinteger(L, lua_Integer(at - s + 1));
      // The end is inclusive and 1-based, so an empty pattern found at offset 0 gives 1 and 0.
      m.lua_pushinteger(L, lua_Integer(at - s + lua_Integer(patternLength)));
      return 2;
    }
  } else {
    MatchState ms;
    startState(&ms, m, L, s, length);
    const bool anchor = *p == '^';
    if (anchor)
      p++;
    const char* s1 = s + init;
    // The post-increment test also allows an attempt at srcEnd itself, where patterns such as "a*"
    // or "$" can match. An anchored pattern gets one attempt.
    do {
      ms.level = 0;
      ms.depth = 0;
      step(&ms);
      if (const char* res = doMatch(&ms, s1, p)) {
        if (find) {
          m.lua_pushinteger(L, lua_Integer(s1 - s + 1));
          m.lua_pushinteger(L, lua_Integer(res - s));
          return pushCaptures(&ms, nullptr, nullptr) + 2;
        }
        return pushCaptures(&ms, s1, res);
      }
    } while (s1++ < ms.srcEnd && !anchor);
  }
  m.lua_pushnil(L);
  return 1;
}

int stringFind(lua_State* L) { return findOrMatch(L, true); }
int stringMatch(lua_State* L) { return findOrMatch(L, false); }

// Iterator behind gmatch. Its upvalues are the subject, the pattern and the offset where the next
// search starts. A leading '^' is not stripped here, so it matches a literal '^'.
int gmatchNext(lua_State* L)
{
  const LuaModule& m = LuaFunctions::api();
  std::size_t length = 0;
  const char* s = m.lua_tolstring(L, lua_upvalueindex(1), &length);
  const char* p = m.lua_tolstring(L, lua_upvalueindex(2), nullptr);
  MatchState ms;
  startState(&ms, m, L, s, length);
  for (const char* src = s + std::size_t(m.lua_tointeger(L, lua_upvalueindex(3))); src <= ms.srcEnd; src++) {
    ms.level = 0;
    ms.depth = 0;
    step(&ms);
    if (const char* e = doMatch(&ms, src, p)) {
      lua_Integer next = e - s;
      if (e == src)
        next++; // an empty match moves on by one
      m.lua_pushinteger(L, next);
      // After an empty match at the very end the stored offset is length + 1, so the next call
      // skips the loop and returns nothing, which ends the iteration.
      m.lua_replace(L, lua_upvalueindex(3));
      return pushCaptures(&ms, src, e);
    }
  }
  return 0;
}

int stringGmatch(lua_State* L)
{
  const LuaModule& m = LuaFunctions::api();
  m.luaL_checklstring(L, 1, nullptr);
  m.luaL_checklstring(L, 2, nullptr);
  // Drops extra arguments, so that the subject, the pattern and the 0 pushed next are exactly the
  // three upvalues.
  m.lua_settop(L, 2);
  m.lua_pushinteger(L, 0);
  m.lua_pushcclosure(L, gmatchNext, 3);
  return 1;
}

// The result of gsub, built on the Lua stack: characters gather in a small block, finished
// pieces lie on the stack and are joined the way the auxiliary library's buffer does it (a
// piece is merged into the one below while that one is not longer), so each byte is copied a
// few times only. All memory is the state's own.
struct Builder {
  const LuaModule* m;
  lua_State* L;
  // Number of finished pieces on the Lua stack; the lowest one holds the start of the result.
  int pieces;
  std::size_t used;
  char block[1024];
};

void mergePieces(Builder* b)
{
  const LuaModule& m = *b->m;
  while (b->pieces > 1) {
    std::size_t top = 0;
    m.lua_tolstring(b->L, -1, &top);
    int take = 1;
    do {
      std::size_t below = 0;
      m.lua_tolstring(b->L, -(take + 1), &below);
      // With pieces of 4000, 500 and 900 bytes, 900 exceeds 500 and the sum 1400 does not exceed
      // 4000, so the top two are joined. The count test keeps at most nine pieces, which bounds
      // the stack slots in use.
      if (b->pieces - take + 1 >= 10 || top > below) {
        top += below;
        take++;
      } else {
        break;
      }
    } while (take < b->pieces);
    if (take == 1)
      return;
    m.lua_concat(b->L, take);
    b->pieces = b->pieces - take + 1;
  }
}

void flushBlock(Builder* b)
{
  if (b->used == 0)
    return;
  if (!b->m->lua_checkstack(b->L, 2))
    b->m->luaL_error(b->L, "string too large");
  b->m->lua_pushlstring(b->L, b->block, b->used);
  b->used = 0;
  b->pieces++;
  mergePieces(b);
}

void addBytes(Builder* b, const char* s, std::size_t n)
{
  // A large run skips the block. The block is flushed first, because its bytes come earlier in the
  // result.
  if (n > sizeof b->block / 2) {
    flushBlock(b);
    b->m->lua_pushlstring(b->L, s, n);
    b->pieces++;
    mergePieces(b);
    return;
  }
  if (b->used + n > sizeof b->block)
    flushBlock(b);
  std::memcpy(b->block + b->used, s, n);
  b->used += n;
}

// Takes the string or number on top of the stack as the next piece.
void addTop(Builder* b)
{
  std::size_t n = 0;
  const char* s = b->m->lua_tolstring(b->L, -1, &n);
  if (n <= sizeof b->block / 2) {
    addBytes(b, s, n);
    b->m->pop(b->L, 1);
    return;
  }
  // The value is already on the stack, so the older block bytes are pushed and then moved beneath
  // it to keep the order.
  if (b->used > 0) {
    b->m->lua_pushlstring(b->L, b->block, b->used);
    b->m->lua_insert(b->L, -2);
    b->used = 0;
    b->pieces++;
  }
  b->pieces++;
  mergePieces(b);
}

void finish(Builder* b)
{
  flushBlock(b);
  // With no pieces lua_concat pushes an empty string, so there is one result in either case.
  b->m->lua_concat(b->L, b->pieces);
}

void addReplacementText(MatchState* ms, Builder* b, const char* s, const char* e)
{
  const LuaModule& m = *ms->m;
  std::size_t length = 0;
  const char* text = m.lua_tolstring(ms->L, 3, &length);
  for (std::size_t i = 0; i < length; i++) {
    if (text[i] != '%') {
      addBytes(b, text + i, 1);
      continue;
    }
    i++;
    if (!std::isdigit(uchar(text[i]))) {
      addBytes(b, text + i, 1);
    } else if (text[i] == '0') {
      addBytes(b, s, std::size_t(e - s));
    } else {
      pushOneCapture(ms, text[i] - '1', s, e);
      addTop(b);
    }
  }
}

// type is that of argument 3. A function receives all captures, a table is indexed with the first
// one, and either way a pattern without captures supplies the whole match.
void addReplacement(MatchState* ms, Builder* b, const char* s, const char* e, int type)
{
  const LuaModule& m = *ms->m;
  lua_State* L = ms->L;
  if (type == LUA_TNUMBER || type == LUA_TSTRING)
    return addReplacementText(ms, b, s, e);
  // The call or the lookup lands on top of the finished pieces.
  flushBlock(b);
  if (type == LUA_TFUNCTION) {
    m.lua_pushvalue(L, 3);
    const int n = pushCaptures(ms, s, e);
    m.lua_call(L, n, 1);
  } else {
    pushOneCapture(ms, 0, s, e);
    m.lua_gettable(L, 3);
  }
  // nil or false keeps the matched text unchanged. Numbers pass the next test, since lua_isstring
  // accepts them.
  if (!m.lua_toboolean(L, -1)) {
    m.pop(L, 1);
    m.lua_pushlstring(L, s, std::size_t(e - s));
  } else if (!m.lua_isstring(L, -1)) {
    m.luaL_error(L, "invalid replacement value (a %s)", m.lua_typename(L, m.lua_type(L, -1)));
  }
  addTop(b);
}

int stringGsub(lua_State* L)
{
  const LuaModule& m = LuaFunctions::api();
  std::size_t length = 0;
  const char* src = m.luaL_checklstring(L, 1, &length);
  const char* p = m.luaL_checklstring(L, 2, nullptr);
  const int type = m.lua_type(L, 3);
  // The default of length + 1 allows one match at each offset, the end included.
  const lua_Integer maxCount = m.luaL_optinteger(L, 4, lua_Integer(length) + 1);
  if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TFUNCTION && type != LUA_TTABLE)
    m.luaL_argerror(L, 3, "string/function/table expected");
  // Fixes the layout: the replacement stays at index 3 and the builder's pieces start at index 5.
  m.lua_settop(L, 4);
  const bool anchor = *p == '^';
  if (anchor)
    p++;
  MatchState ms;
  startState(&ms, m, L, src, length);
  Builder b;
  b.m = &m;
  b.L = L;
  b.pieces = 0;
  b.used = 0;
  lua_Integer count = 0;
  while (count < maxCount) {
    ms.level = 0;
    ms.depth = 0;
    step(&ms);
    const char* e = doMatch(&ms, src, p);
    if (e) {
      count++;
      addReplacement(&ms, &b, src, e, type);
    }
    // An empty match copies one subject byte to move on, or ends the loop at srcEnd. For "abc"
    // with "%w*" and "x", the first match takes all three bytes, an empty one follows at the end,
    // and the result is "xx" with count 2.
    if (e && e > src)
      src = e;
    else if (src < ms.srcEnd)
      addBytes(&b, src++, 1);
    else
      break;
    if (anchor)
      break;
  }
  // Copies what is left after the count limit or an anchored attempt.
  addBytes(&b, src, std::size_t(ms.srcEnd - src));
  finish(&b);
  m.lua_pushinteger(L, count);
  return 2;
}

} // namespace

void installBoundedPatterns(const LuaModule& module, lua_State* L)
{
  const struct {
    const char* name;
    lua_CFunction function;
  } functions[] = {{"find", stringFind}, {"match", stringMatch}, {"gmatch", stringGmatch}, {"gsub", stringGsub}};
  module.lua_getfield(L, LUA_GLOBALSINDEX, "string");
  for (const auto& f : functions) {
    module.lua_pushcclosure(L, f.function, 0);
    module.lua_setfield(L, -2, f.name);
  }
  module.lua_getfield(L, -1, "gfind");
  const bool hasGfind = module.lua_type(L, -1) != LUA_TNIL;
  module.pop(L, 1);
  // Runs after the loop, so the "gmatch" fetched here is already the new function.
  if (hasGfind) {
    module.lua_getfield(L, -1, "gmatch");
    module.lua_setfield(L, -2, "gfind");
  }
  module.pop(L, 1);
}

} // namespace Plugin
