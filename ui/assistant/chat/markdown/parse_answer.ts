// The answer's Markdown as GitHub-flavoured block tokens (tables, task lists, strikethrough,
// bare-address links). The tokens are only read; marked's own HTML output is never used.
import { Lexer, type Token } from 'marked';

export function parseAnswer(text: string): Token[] {
  return Lexer.lex(text, { gfm: true, breaks: false, pedantic: false });
}
