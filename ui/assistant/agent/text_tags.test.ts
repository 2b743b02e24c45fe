import { describe, expect, it } from 'vitest';
import { extractTextTagCall } from './text_tags';

const id = () => 'call_x1';

describe('extractTextTagCall', () => {
  it.each([
    ['only the tag', '<tool name="read_file">{"path":"/p/a.ts"}</tool>', 'read_file', '{"path":"/p/a.ts"}', ''],
    ['text around, white space inside', 'Voy a leerlo.\n<tool name="read_file">\n  {"path": "/p/a.ts"}\n</tool>\nLuego sigo.', 'read_file', '{"path": "/p/a.ts"}', 'Voy a leerlo.\n\nLuego sigo.'],
    ['any case, several blanks', '<TOOL   name="list_directory">{"path":"/p"}</Tool>', 'list_directory', '{"path":"/p"}', ''],
    ['the first of two tags, shortest body', 'a <tool name="x">{}</tool> b <tool name="y">{}</tool>', 'x', '{}', 'a  b <tool name="y">{}</tool>'],
  ])('%s', (_case, answer, name, args, rest) => {
    expect(extractTextTagCall(answer, id)).toEqual({
      call: { id: 'call_x1', type: 'function', function: { name, arguments: args } },
      remainingText: rest,
    });
  });

  it.each([
    ['no tag', 'Sólo texto'],
    ['a body that is not JSON', '<tool name="read_file">path=/p/a.ts</tool>'],
    ['no closing tag', '<tool name="read_file">{"path":"/p"}'],
    ['no blank before name', '<toolname="read_file">{}</tool>'],
    ['name without quotes', '<tool name=read_file>{}</tool>'],
  ])('%s → no call', (_case, answer) => {
    expect(extractTextTagCall(answer, id)).toBeNull();
  });

  it('makes ids of "call_" and base-36 characters by default', () => {
    expect(extractTextTagCall('<tool name="x">{}</tool>')?.call.id).toMatch(/^call_[0-9a-z]+$/);
  });
});
