import { decodeEntities } from './entities';

describe('decodeEntities', () => {
  it.each([
    ['a &amp; b', 'a & b'],
    ['&lt;script&gt;', '<script>'],
    ['&#60;&#x3C;&#X3c;', '<<<'],
    ['&amp;lt;', '&lt;'],
    ['&ntilde; &copy; &nbsp;', 'ñ © \u00a0'],
    ['&unknown; & &amp', '&unknown; & &amp'],
    ['&#0;&#xD800;&#x110000;', '\ufffd\ufffd\ufffd'],
    ['&#x1F600;', '😀'],
  ])('%j -> %j', (text, decoded) => {
    expect(decodeEntities(text)).toBe(decoded);
  });
});
