/*
 * Matches a text against a glob by walking both in step and recursing for what follows a star. The
 * outcome of an inner call tells the stars outside it whether a later start could still succeed,
 * which cuts off hopeless backtracking. wildmatch reduces the outcomes to yes or no.
 */
#include "project/wildmatch.h"

#include <cctype>
#include <cstring>

namespace kelt::project {
namespace {

// After kNoMatch a star may try one byte further. kAbortAll means that no later start can help, as
// the text ran out or the pattern is malformed. kAbortToStarStar means that a star was stopped by
// a '/', so only a star that may cross slashes can go on.
enum Outcome { kMatch, kNoMatch, kAbortAll, kAbortToStarStar };

using uchar = unsigned char;

bool is_ascii(uchar c) { return c < 0x80; }

bool is_glob_special(uchar c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// Whether `t` belongs to the [:class:] named by the `n` bytes at `s`; `known` is false for a name
// git does not know (the whole pattern then fails).
bool class_matches(const uchar* s, int n, uchar t, bool& known) {
  // The name sits inside the pattern without a terminator, so its length has to agree too.
  auto is = [&](const char* name) { return int(std::strlen(name)) == n && std::memcmp(s, name, n) == 0; };
  known = true;
  if (!is_ascii(t)) {
    known = is("alnum") || is("alpha") || is("blank") || is("cntrl") || is("digit") || is("graph") ||
            is("lower") || is("print") || is("punct") || is("space") || is("upper") || is("xdigit");
    return false;
  }
  if (is("alnum")) return std::isalnum(t);
  if (is("alpha")) return std::isalpha(t);
  if (is("blank")) return t == ' ' || t == '\t';
  if (is("cntrl")) return std::iscntrl(t);
  if (is("digit")) return std::isdigit(t);
  if (is("graph")) return std::isgraph(t);
  if (is("lower")) return std::islower(t);
  if (is("print")) return std::isprint(t);
  if (is("punct")) return std::ispunct(t);
  if (is("space")) return std::isspace(t);
  if (is("upper")) return std::isupper(t);
  if (is("xdigit")) return std::isxdigit(t);
  known = false;
  return false;
}

// A faithful port of git's dowild(), so that patterns mean exactly what they mean to git.
Outcome dowild(const uchar* p, const uchar* text, bool pathname) {
  const uchar* pattern = p;
  for (uchar p_ch; (p_ch = *p) != '\0'; text++, p++) {
    uchar t_ch = *text;
    // Only a star can still match when the text is used up.
    if (t_ch == '\0' && p_ch != '*') return kAbortAll;
    switch (p_ch) {
      case '\\':
        p_ch = *++p;  // an escaped NUL never equals a text byte: that case ends below
        [[fallthrough]];
      default:
        if (t_ch != p_ch) return kNoMatch;
        continue;
      case '?':
        if (pathname && t_ch == '/') return kNoMatch;
        continue;
      case '*': {
        bool match_slash;
        if (*++p == '*') {
          // p is on the second star here, so this is the byte before the first one, or lies before
          // the pattern when the star opens it.
          const uchar* prev_p = p - 2;
          while (*++p == '*') {
          }
          if ((prev_p < pattern || *prev_p == '/') &&
              (*p == '\0' || *p == '/' || (p[0] == '\\' && p[1] == '/'))) {
            if (p[0] == '/' && dowild(p + 1, text, pathname) == kMatch) return kMatch;
            match_slash = true;
          } else {
            // Two stars next to other characters, as in "a**", act like a single one.
            match_slash = !pathname;
          }
        } else {
          match_slash = !pathname;
        }
        if (*p == '\0') {
          if (!match_slash && std::strchr(reinterpret_cast<const char*>(text), '/')) return kNoMatch;
          return kMatch;
        }
        // A single star cannot pass a slash, so the next slash in the text is the only place to go
        // on.
        if (!match_slash && *p == '/') {
          const char* slash = std::strchr(reinterpret_cast<const char*>(text), '/');
          if (!slash) return kNoMatch;
          text = reinterpret_cast<const uchar*>(slash);
          break;  // the loop's increment consumes the slash
        }
        while (true) {
          if (t_ch == '\0') break;
          if (!is_glob_special(*p)) {
            // Skip ahead to the next occurrence of the literal that follows the star.
            p_ch = *p;
            while ((t_ch = *text) != '\0' && (match_slash || t_ch != '/')) {
              if (t_ch == p_ch) break;
              text++;
            }
            // The literal is nowhere in reach: the text ended or, for a single star, a slash came
            // first.
            if (t_ch != p_ch) return match_slash ? kAbortAll : kAbortToStarStar;
          }
          const Outcome matched = dowild(p, text, pathname);
          if (matched != kNoMatch) {
            // A star that crosses slashes ignores kAbortToStarStar and tries the next position.
            if (!match_slash || matched != kAbortToStarStar) return matched;
          } else if (!match_slash && t_ch == '/') {
            return kAbortToStarStar;
          }
          t_ch = *++text;
        }
        return kAbortAll;
      }
      case '[': {
        p_ch = *++p;
        if (p_ch == '^') p_ch = '!';
        const bool negated = p_ch == '!';
        if (negated) p_ch = *++p;
        uchar prev_ch = 0;
        bool matched = false;
        // The body runs before the first test for ']', so a ']' in first place is a member: "[]a]"
        // holds ']' and 'a'.
        do {
          if (!p_ch) return kAbortAll;
          if (p_ch == '\\') {
            p_ch = *++p;
            if (!p_ch) return kAbortAll;
            if (t_ch == p_ch) matched = true;
          } else if (p_ch == '-' && prev_ch && p[1] && p[1] != ']') {
            // In "[a-c]" prev_ch is 'a' and p_ch becomes 'c', so 'b' matches. A '-' in first or
            // last place does not get here and is an ordinary member.
            p_ch = *++p;
            if (p_ch == '\\') {
              p_ch = *++p;
              if (!p_ch) return kAbortAll;
            }
            if (t_ch <= p_ch && t_ch >= prev_ch) matched = true;
            p_ch = 0;  // a range cannot start another range
          } else if (p_ch == '[' && p[1] == ':') {
            const uchar* s = p += 2;
            for (; (p_ch = *p) && p_ch != ']'; p++) {
            }
            if (!p_ch) return kAbortAll;
            // For "[:digit:]" p stops on the ']' six bytes after s, which makes n 5.
            const int n = int(p - s - 1);
            if (n < 0 || p[-1] != ':') {
              // No ":]": the '[' is an ordinary member of the set.
              p = s - 2;
              p_ch = '[';
              if (t_ch == p_ch) matched = true;
              // Jumps to the loop condition, so the scan resumes at the ':' after the bracket.
              continue;
            }
            bool known;
            if (class_matches(s, n, t_ch, known)) matched = true;
            if (!known) return kAbortAll;
            // As after a range, a class cannot be the start of a range.
            p_ch = 0;
          } else if (t_ch == p_ch) {
            matched = true;
          }
        } while (prev_ch = p_ch, (p_ch = *++p) != ']');
        // In pathname mode even a negated set such as "[!a]" refuses a slash.
        if (matched == negated || (pathname && t_ch == '/')) return kNoMatch;
        continue;
      }
    }
  }
  return *text ? kNoMatch : kMatch;
}

}  // namespace

bool wildmatch(const char* pattern, const char* text, bool pathname) {
  return dowild(reinterpret_cast<const uchar*>(pattern), reinterpret_cast<const uchar*>(text), pathname) == kMatch;
}

}  // namespace kelt::project
